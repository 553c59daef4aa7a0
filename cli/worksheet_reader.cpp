#include "worksheet_reader.h"

#include <cstring>

namespace xnv2wk1 {
namespace {

enum : uint16_t {
  BOF = 0x00,
  END_OF_FILE = 0x01,
  RANGE = 0x06,
  COLW1 = 0x08,
  BLANK = 0x0C,
  INTEGER = 0x0D,
  NUMBER = 0x0E,
  LABEL = 0x0F,
  FORMULA = 0x10,
  FOOTER = 0x25,
  HEADER = 0x26,
  MARGINS = 0x28,
};

std::string page_text(std::string_view body) {
  const std::size_t end = body.find('\0');
  return std::string(body.substr(0, end));
}

}  // namespace

uint16_t u16_at(std::string_view body, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(body[at]) |
                               (static_cast<uint8_t>(body[at + 1]) << 8));
}

double f64_at(std::string_view body, std::size_t at) {
  uint64_t bits = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    bits |= static_cast<uint64_t>(static_cast<uint8_t>(body[at + i])) << (8 * i);
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

const char* record_name(uint16_t type) {
  switch (type) {
    case 0x00:
      return "BOF";
    case 0x01:
      return "EOF";
    case 0x02:
      return "CALCMODE";
    case 0x03:
      return "CALCORDER";
    case 0x04:
      return "SPLIT";
    case 0x05:
      return "SYNC";
    case 0x06:
      return "RANGE";
    case 0x07:
      return "WINDOW1";
    case 0x08:
      return "COLW1";
    case 0x09:
      return "WINTWO";
    case 0x0A:
      return "COLW2";
    case 0x0B:
      return "NAME";
    case 0x0C:
      return "BLANK";
    case 0x0D:
      return "INTEGER";
    case 0x0E:
      return "NUMBER";
    case 0x0F:
      return "LABEL";
    case 0x10:
      return "FORMULA";
    case 0x18:
      return "TABLE";
    case 0x19:
      return "ORANGE";
    case 0x1A:
      return "PRANGE";
    case 0x1B:
      return "SRANGE";
    case 0x1C:
      return "FRANGE";
    case 0x1D:
      return "KRANGE1";
    case 0x20:
      return "HRANGE";
    case 0x23:
      return "KRANGE2";
    case 0x24:
      return "PROTEC";
    case 0x25:
      return "FOOTER";
    case 0x26:
      return "HEADER";
    case 0x27:
      return "SETUP";
    case 0x28:
      return "MARGINS";
    case 0x29:
      return "LABELFMT";
    case 0x2A:
      return "TITLES";
    case 0x2D:
      return "GRAPH";
    case 0x2E:
      return "NGRAPH";
    case 0x2F:
      return "CALCCOUNT";
    case 0x30:
      return "UNFORMATTED";
    case 0x31:
      return "CURSORW12";
    case 0x32:
      return "WINDOW";
    case 0x33:
      return "STRING";
    case 0x37:
      return "PASSWORD";
    case 0x38:
      return "LOCKED";
    case 0x3C:
      return "QUERY";
    case 0x3D:
      return "QUERYNAME";
    case 0x3E:
      return "PRINT";
    case 0x3F:
      return "PRINTNAME";
    case 0x40:
      return "GRAPH2";
    case 0x41:
      return "GRAPHNAME";
    case 0x42:
      return "ZOOM";
    case 0x43:
      return "SYMSPLIT";
    case 0x44:
      return "NSROWS";
    case 0x45:
      return "NSCOLS";
    case 0x46:
      return "RULER";
    case 0x47:
      return "NNAME";
    case 0x48:
      return "ACOMM";
    case 0x49:
      return "AMACRO";
    case 0x4A:
      return "PARSE";
    default:
      return nullptr;
  }
}

std::size_t minimum_body(uint16_t type) {
  switch (type) {
    case BOF:
      return 2;
    case RANGE:
      return 8;
    case COLW1:
      return 3;
    case BLANK:
      return 5;
    case INTEGER:
      return 7;
    case NUMBER:
      return 13;
    case LABEL:
      return 5;
    case FORMULA:
      return 15;
    case MARGINS:
      return 10;
    default:
      return 0;
  }
}

bool is_used_type(uint16_t type) {
  switch (type) {
    case BOF:
    case END_OF_FILE:
    case RANGE:
    case COLW1:
    case BLANK:
    case INTEGER:
    case NUMBER:
    case LABEL:
    case FORMULA:
    case FOOTER:
    case HEADER:
    case MARGINS:
      return true;
    default:
      return false;
  }
}

RecordWalk walk_records(std::string_view file) {
  RecordWalk walk;
  std::size_t at = 0;
  while (true) {
    if (file.empty()) {
      walk.problem = "the file is empty: no worksheet";
      break;
    }
    if (at == file.size()) {
      walk.problem = "the file ends without an EOF record; it may be cut short";
      break;
    }
    if (file.size() - at < 4) {
      walk.problem = "the file ends inside the record at offset " + std::to_string(at);
      break;
    }
    RawRecord r;
    r.offset = at;
    r.type = u16_at(file, at);
    const uint16_t length = u16_at(file, at + 2);
    if (walk.records.empty() && (r.type != BOF || length < 2)) {
      walk.problem = "not a Lotus 1-2-3 worksheet: it does not begin with a BOF record";
      break;
    }
    if (file.size() - at - 4 < length) {
      walk.problem = "the file ends inside the record at offset " + std::to_string(at) +
                     " (it should hold " + std::to_string(length) + " more bytes)";
      break;
    }
    r.body = file.substr(at + 4, length);
    walk.records.push_back(r);
    at += 4 + length;
    if (r.type == END_OF_FILE) {
      const std::string_view rest = file.substr(at);
      walk.trailing = rest.size() - (!rest.empty() && rest[0] == '\x1a' ? 1 : 0);
      break;
    }
  }
  return walk;
}

std::optional<Cell> cell_of(const RawRecord& r) {
  Cell c;
  switch (r.type) {
    case BLANK:
      c.kind = Cell::Kind::blank;
      break;
    case INTEGER:
      c.kind = Cell::Kind::integer;
      break;
    case NUMBER:
      c.kind = Cell::Kind::number;
      break;
    case LABEL:
      c.kind = Cell::Kind::label;
      break;
    case FORMULA:
      c.kind = Cell::Kind::formula;
      break;
    default:
      return std::nullopt;
  }
  if (r.body.size() < minimum_body(r.type)) return std::nullopt;
  c.format = static_cast<uint8_t>(r.body[0]);
  c.column = u16_at(r.body, 1);
  c.row = u16_at(r.body, 3);
  switch (c.kind) {
    case Cell::Kind::integer:
      c.value = static_cast<int16_t>(u16_at(r.body, 5));
      break;
    case Cell::Kind::number:
    case Cell::Kind::formula:
      c.value = f64_at(r.body, 5);
      break;
    case Cell::Kind::label: {
      std::string_view text = r.body.substr(5);
      text = text.substr(0, text.find('\0'));
      if (!text.empty() && std::string_view("'\"^\\|").find(text[0]) != std::string_view::npos) {
        c.prefix = text[0];
        text.remove_prefix(1);
      }
      c.text = std::string(text);
      break;
    }
    case Cell::Kind::blank:
      break;
  }
  return c;
}

std::string column_letters(uint16_t column) {
  std::string letters;
  unsigned n = column;
  do {
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n = n / 26;
  } while (n-- > 0);
  return letters;
}

Worksheet read_worksheet(std::string_view file) {
  Worksheet ws;
  const RecordWalk walk = walk_records(file);
  ws.problem = walk.problem;
  ws.is_worksheet = !walk.records.empty();
  for (const RawRecord& r : walk.records) {
    const char* name = record_name(r.type);
    if (!is_used_type(r.type)) {
      ++ws.skipped[r.type];
      continue;
    }
    if (r.body.size() < minimum_body(r.type)) {
      ws.malformed.push_back(std::string(name) + " record at offset " + std::to_string(r.offset) +
                             " holds " + std::to_string(r.body.size()) + " bytes, fewer than " +
                             std::to_string(minimum_body(r.type)));
      continue;
    }
    switch (r.type) {
      case BOF:
        ws.version = u16_at(r.body, 0);
        break;
      case COLW1:
        ws.widths[u16_at(r.body, 0)] = static_cast<uint8_t>(r.body[2]);
        break;
      case MARGINS: {
        std::array<int16_t, 5> m{};
        for (std::size_t i = 0; i < 5; ++i) m[i] = static_cast<int16_t>(u16_at(r.body, 2 * i));
        ws.margins = m;
        break;
      }
      case FOOTER:
        ws.footer = page_text(r.body);
        break;
      case HEADER:
        ws.header = page_text(r.body);
        break;
      default:
        if (auto c = cell_of(r)) {
          if (c->kind != Cell::Kind::blank) ws.cells.push_back(std::move(*c));
        }
        break;
    }
  }
  return ws;
}

}  // namespace xnv2wk1
