#include "toolkit/reader/cell_export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "toolkit/reader/record_kinds.h"
#include "toolkit/reader/row_spill.h"

namespace zrz::reader {
namespace {

// Output gathered and handed to the host's write function in blocks.
class Sink {
 public:
  Sink(WriteFunction write, void* user_data) : write_(write), user_data_(user_data) {}

  std::string& buffer() { return buffer_; }
  // Hands the buffer over once it holds a block; false when a write failed.
  bool spill() { return buffer_.size() < BLOCK || flush(); }
  bool flush() {
    if (!failed_ && !buffer_.empty() && write_(user_data_, buffer_.data(), buffer_.size()) != 0) {
      failed_ = true;
    }
    buffer_.clear();
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t BLOCK = 1 << 16;
  WriteFunction write_;
  void* user_data_;
  std::string buffer_;
  bool failed_ = false;
};

// The length of the UTF-8 character at s[i], or 0 when the bytes there are
// none (a stray continuation byte, an overlong form, a surrogate, a code
// past U+10FFFF, a character cut short).
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b = at(i);
  std::size_t n = 0;
  uint8_t low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return n;
}

const char* type_name(const zrz_cell& c) {
  switch (c.type) {
    case ZRZ_CELL_LABEL:
      return "label";
    case ZRZ_CELL_FORMULA:
      return "formula";
    case ZRZ_CELL_BLANK:
      return "blank";
    default:
      return "number";
  }
}

const char* alignment_name(char prefix) {
  switch (prefix) {
    case '"':
      return "right";
    case '^':
      return "centred";
    case '\\':
      return "repeated";
    default:
      return "left";
  }
}

// One cell's object.
void append_json_line(std::string& o, const zrz_cell& c, const std::string& file) {
  o += '{';
  if (!file.empty()) {
    o += "\"file\":";
    append_json_string(o, file);
    o += ',';
  }
  char digits[16];
  o += "\"row\":";
  o.append(digits, std::to_chars(digits, digits + sizeof digits, c.row).ptr);
  o += ",\"col\":";
  o.append(digits, std::to_chars(digits, digits + sizeof digits, c.column).ptr);
  o += ",\"cell\":\"";
  o += c.name;
  o += "\",\"type\":\"";
  o += type_name(c);
  o += "\",\"value\":";
  switch (c.value_type) {
    case ZRZ_VALUE_NUMBER:
      o += c.number_text;
      break;
    case ZRZ_VALUE_TEXT:
      append_json_string(o, std::string_view(c.text, c.text_length));
      break;
    case ZRZ_VALUE_ERR:
      o += "\"ERR\",\"error\":true";
      break;
    case ZRZ_VALUE_NA:
      o += "\"NA\",\"error\":true";
      break;
    default:
      o += "null";
      break;
  }
  o += ",\"text\":";
  append_json_string(o, c.display);
  o += ",\"format\":";
  append_json_string(o, c.type == ZRZ_CELL_LABEL ? "label" : c.format_name);
  if (c.type == ZRZ_CELL_LABEL) {
    o += ",\"align\":\"";
    o += alignment_name(c.alignment);
    o += '"';
  }
  if (c.type == ZRZ_CELL_FORMULA) {
    o += ",\"formula\":";
    append_json_string(o, c.formula);
    if (!c.formula_complete) o += ",\"formula_complete\":false";
  }
  if (c.date[0] != '\0') {
    o += ",\"date\":";
    append_json_string(o, c.date);
  }
  o += "}\n";
}

// A field quoted as CSV quotes it: in double quotes, doubled inside, when
// it holds the separator, a quote or a line break.
void append_field(std::string& out, std::string_view field, char separator) {
  bool plain = true;
  for (const char c : field) {
    if (c == separator || c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The value of a cell as CSV and TSV show it.
std::string_view field_of(const zrz_cell& c, const ExportSettings& s) {
  if (c.type == ZRZ_CELL_FORMULA && s.formula_text && c.formula[0] != '\0') return c.formula;
  switch (c.value_type) {
    case ZRZ_VALUE_TEXT:
      return {c.text, c.text_length};
    case ZRZ_VALUE_NUMBER:
      if (!s.date_serials && c.date[0] != '\0') return c.date;
      return c.number_text;
    case ZRZ_VALUE_ERR:
      return "ERR";
    case ZRZ_VALUE_NA:
      return "NA";
    default:
      return {};
  }
}

zrz_error json_lines(SheetReader& reader, const ExportSettings& settings, Sink& sink) {
  const zrz_cell* c = nullptr;
  zrz_error e;
  while ((e = reader.next(c)) == ZRZ_OK && c != nullptr) {
    append_json_line(sink.buffer(), *c, settings.file);
    if (!sink.spill()) return ZRZ_ERROR_WRITE_FAILED;
  }
  return e;
}

// The cells' extent and order, from the record heads and the cells'
// positions alone, as far as the reader reads: up to EOF, a second BOF, a
// record too short for its fields, a column past IV, a formula shorter
// than it says, or the end of the bytes.
struct Extent {
  unsigned columns = 0;  // the last column holding a value, plus one
  bool ordered = true;   // rows never go back
};

Extent extent_of(RecordSource& source) {
  Extent e;
  Record r;
  if (source.next(r) != Pull::record) return e;  // BOF, read by the reader
  // Microsoft Works for Windows: a cell's column is its first byte, its row
  // after a sheet byte.
  const bool works = r.type == WORKS_BOF;
  unsigned last_row = 0;
  bool any = false;
  while (source.next(r) == Pull::record && r.type != END_OF_FILE && r.type != BOF &&
         r.length >= minimum_body(r.type)) {
    if (r.type < BLANK || r.type > FORMULA) continue;
    if (works && r.length < (r.type == LABEL || r.type == BLANK ? 6u
                             : r.type == INTEGER                ? 8u
                                                                : 14u)) {
      break;
    }
    const uint16_t column = works ? r.body[0] : u16_at(r.body + 1);
    if (column > 255) break;
    if (!works && r.type == FORMULA && std::size_t{u16_at(r.body + 13)} > r.length - 15u) break;
    if (r.type == BLANK) continue;
    const uint16_t row = works ? u16_at(r.body + 2) : u16_at(r.body + 3);
    e.columns = std::max(e.columns, column + 1U);
    if (any && row < last_row) e.ordered = false;
    last_row = row;
    any = true;
  }
  return e;
}

// Rows in order, each written once the next begins: one row's fields held.
zrz_error stream_rows(SheetReader& reader, unsigned columns, char separator,
                      const ExportSettings& settings, Sink& sink) {
  std::vector<std::string> fields(columns);
  const auto write_row = [&](bool empty) {
    std::string& line = sink.buffer();
    for (unsigned col = 0; col < columns; ++col) {
      if (col > 0) line += separator;
      if (empty) continue;
      append_field(line, fields[col], separator);
      fields[col].clear();
    }
    line += '\n';
    return sink.spill();
  };
  const zrz_cell* c = nullptr;
  zrz_error e;
  unsigned pending = 0;  // the row whose fields are held
  bool holding = false;
  while ((e = reader.next(c)) == ZRZ_OK && c != nullptr) {
    if (c->type == ZRZ_CELL_BLANK) continue;
    if (!holding || c->row > pending) {
      if (holding && !write_row(false)) return ZRZ_ERROR_WRITE_FAILED;
      for (unsigned r = holding ? pending + 1 : 0; r < c->row; ++r) {
        if (!write_row(true)) return ZRZ_ERROR_WRITE_FAILED;
      }
      pending = c->row;
      holding = true;
    }
    if (c->column >= columns) {  // not met: the first pass saw every cell
      columns = c->column + 1U;
      fields.resize(columns);
    }
    fields[c->column].assign(field_of(*c, settings));
  }
  if (holding && !write_row(false)) return ZRZ_ERROR_WRITE_FAILED;
  return e;
}

// CSV and TSV: the rectangle from A1 to the last row and column holding a
// value. Rows in order stream out one at a time, others are gathered.
zrz_error table(SheetReader& reader, RecordSource* rescan, const ExportSettings& settings,
                Sink& sink) {
  const char separator = settings.view == ZRZ_EXPORT_TSV ? '\t' : ',';
  unsigned columns = 0;
  bool ordered = false;
  bool known = false;  // columns and ordered hold for the whole worksheet
  if (rescan != nullptr) {
    const Extent e = extent_of(*rescan);
    columns = e.columns;
    ordered = e.ordered;
    known = true;
  }
  if (known && ordered) return stream_rows(reader, columns, separator, settings, sink);
  // Rows out of order, or of a source that cannot be read twice: gathered
  // in bounded memory (a temporary file past the bound), written at the end.
  RowSpill spill;
  const zrz_cell* c = nullptr;
  zrz_error e;
  while ((e = reader.next(c)) == ZRZ_OK && c != nullptr) {
    if (c->type == ZRZ_CELL_BLANK) continue;
    if (!known) columns = std::max(columns, c->column + 1U);
    if (!spill.add(c->row, c->column, field_of(*c, settings))) return ZRZ_ERROR_NO_MEMORY;
  }
  bool written = true;
  const bool read_back = spill.give_rows([&](uint32_t, const std::vector<RowSpill::Field>& fields) {
    std::string& line = sink.buffer();
    std::size_t i = 0;
    for (unsigned col = 0; col < columns; ++col) {
      if (col > 0) line += separator;
      if (i < fields.size() && fields[i].column == col)
        append_field(line, fields[i++].text, separator);
    }
    line += '\n';
    written = sink.spill();
    return written;
  });
  if (!written) return ZRZ_ERROR_WRITE_FAILED;
  if (!read_back) return ZRZ_ERROR_NO_MEMORY;
  return e;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t n = utf8_length(s, i);
      if (n != 0) {
        i += n;
        continue;
      }
    }
    out.append(s.data() + run, i - run);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        // A control character, or a byte of no UTF-8 character: the latter
        // as a lone low surrogate, U+DC80 to U+DCFF.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", c < 0x80 ? c : 0xDC00U + c);
        out += hex;
      }
    }
    ++i;
    run = i;
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

zrz_error export_cells(SheetReader& reader, RecordSource* rescan, const ExportSettings& settings,
                       WriteFunction write, void* user_data) {
  Sink sink(write, user_data);
  // Only the texts the view writes are made.
  SheetReader::Views views;
  views.fitted = false;
  if (settings.view != ZRZ_EXPORT_JSON_LINES) {
    views.name = false;
    views.display = false;
    views.formula = settings.formula_text;
  }
  reader.set_views(views);
  const zrz_error e = settings.view == ZRZ_EXPORT_JSON_LINES
                          ? json_lines(reader, settings, sink)
                          : table(reader, rescan, settings, sink);
  if (e == ZRZ_ERROR_WRITE_FAILED || !sink.flush()) return ZRZ_ERROR_WRITE_FAILED;
  return e;
}

}  // namespace zrz::reader
