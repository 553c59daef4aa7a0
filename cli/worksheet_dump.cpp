#include "worksheet_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>

#include "core/number_text.h"
#include "exit_status.h"
#include "messages.h"
#include "utf8.h"

namespace xnv2wk1 {
namespace {

constexpr std::size_t DEFAULT_WIDTH = 9;

// ---- text ------------------------------------------------------------------

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    const int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = n == 0 ? b : b & (0x3F >> n);
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(n) && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3FU);
    }
    out += c;
    i += k;
  }
  return out;
}

std::string utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string column_letters(unsigned column) {
  std::string letters;
  unsigned n = column;
  do {
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n = n / 26;
  } while (n-- > 0);
  return letters;
}

// The shortest text that reads back as exactly value.
std::string exact_number(double value) {
  char text[64];
  return std::string(text, zrz::number_text::write_shortest(text, text + sizeof text, value));
}

// A formatted number with the decimal point and the thousands separator
// exchanged when the settings ask for a decimal comma.
std::string localised(std::string text, const DumpSettings& s) {
  if (!s.decimal_comma) return text;
  for (char& c : text) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  return text;
}

bool has_text_value(const zrz_cell& c) { return c.value_type == ZRZ_VALUE_TEXT; }

std::string quoted(const std::string& field, char separator) {
  const char specials[] = {separator, '"', '\r', '\n', '\0'};
  if (field.find_first_of(specials) == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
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
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", c);
        out += hex;
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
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

// The value of a cell as CSV and TSV show it.
std::string field_of(const zrz_cell& c, const DumpSettings& s) {
  if (c.type == ZRZ_CELL_FORMULA && s.formula_text && c.formula[0] != '\0') return c.formula;
  switch (c.value_type) {
    case ZRZ_VALUE_TEXT:
      return c.text;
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

// ---- sources --------------------------------------------------------------

struct Memory {
  std::string bytes;
  std::size_t at = 0;
};

int64_t read_memory(void* user, void* buffer, std::size_t size) {
  auto* m = static_cast<Memory*>(user);
  const std::size_t n = std::min(size, m->bytes.size() - m->at);
  std::memcpy(buffer, m->bytes.data() + m->at, n);
  m->at += n;
  return static_cast<int64_t>(n);
}

struct ReaderCloser {
  void operator()(zrz_reader* r) const { zrz_reader_close(r); }
};
using Reader = std::unique_ptr<zrz_reader, ReaderCloser>;

// One file being shown: where its bytes come from, and how it opens.
class Source {
 public:
  Source(std::string path, const DumpSettings& s) : path_(std::move(path)), settings_(s) {}

  // Reads standard input into memory (it cannot be read twice otherwise);
  // false with a message when it fails.
  bool prepare(std::string& problem, int& status) {
    if (path_ != "-") {
      struct stat st {};
      if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        problem = "is a folder, not a worksheet";
        status = EXIT_OPEN_FAILED;
        return false;
      }
      return true;
    }
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = std::string("cannot read the worksheet: ") + std::strerror(errno);
        status = EXIT_OPEN_FAILED;
        return false;
      }
      if (n == 0) break;
      memory_.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  zrz_error open(Reader& reader) {
    zrz_reader_options o;
    zrz_reader_options_init(&o);
    o.charset = settings_.charset;
    o.currency = settings_.currency.c_str();
    zrz_reader* r = nullptr;
    zrz_error e;
    if (path_ == "-") {
      memory_.at = 0;
      e = zrz_reader_open_function(read_memory, &memory_, &o, &r);
    } else {
      errno = 0;
      e = zrz_reader_open(path_.c_str(), &o, &r);
      open_errno_ = errno;
    }
    reader.reset(r);
    return e;
  }

  int open_errno() const { return open_errno_; }

 private:
  std::string path_;
  const DumpSettings& settings_;
  Memory memory_;
  int open_errno_ = 0;
};

// ---- views ----------------------------------------------------------------

struct GridCell {
  unsigned row = 0, column = 0;
  bool text_like = false;  // labels and string results: aligned by prefix
  char prefix = 0;
  std::u32string text;    // as shown in full
  std::u32string fitted;  // a number at its column's width
};

void put(std::u32string& line, std::size_t at, const std::u32string& text) {
  if (line.size() < at + text.size()) line.resize(at + text.size(), U' ');
  std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string page_line(const char* what, const char* text) {
  return std::string(what) + ": " + text + "\n";
}

std::string render_grid(const std::vector<GridCell>& cells, const zrz_reader* reader,
                        const DumpSettings& s) {
  const zrz_sheet_facts* f = zrz_reader_facts(reader);
  std::string out;
  if (f->header[0] != '\0') out += page_line("Header", f->header);
  if (cells.empty()) {
    out += "(no cells)\n";
    if (f->footer[0] != '\0') out += page_line("Footer", f->footer);
    return out;
  }
  unsigned max_row = 0, max_column = 0;
  std::map<unsigned, std::map<unsigned, const GridCell*>> rows;
  for (const GridCell& c : cells) {
    rows[c.row][c.column] = &c;
    max_row = std::max(max_row, c.row);
    max_column = std::max(max_column, c.column);
  }
  std::vector<std::size_t> width(max_column + 1, DEFAULT_WIDTH);
  for (unsigned c = 0; c <= max_column; ++c) {
    const uint8_t w = zrz_reader_column_width(reader, static_cast<uint16_t>(c));
    if (w != 0) width[c] = w;
  }
  if (s.fit) {
    for (const GridCell& c : cells) width[c.column] = std::max(width[c.column], c.text.size() + 1);
  }
  std::vector<std::size_t> start(width.size() + 1, 0);
  for (std::size_t i = 0; i < width.size(); ++i) start[i + 1] = start[i] + width[i];

  const std::size_t gutter = std::to_string(max_row + 1).size() + 1;
  std::u32string letters(gutter, U' ');
  for (std::size_t c = 0; c < width.size(); ++c) {
    const std::string name = column_letters(static_cast<unsigned>(c));
    const std::u32string name32(name.begin(), name.end());
    const std::size_t room = width[c];
    const std::size_t left = room > name32.size() ? (room - name32.size()) / 2 : 0;
    put(letters, gutter + start[c] + left, name32.substr(0, std::max<std::size_t>(room, 1)));
  }
  out += rstrip(utf8(letters)) + "\n";

  for (unsigned r = 0; r <= max_row; ++r) {
    const std::string number = std::to_string(r + 1);
    const std::string lead = std::string(gutter - 1 - number.size(), ' ') + number + " ";
    std::u32string line(lead.begin(), lead.end());
    const auto found = rows.find(r);
    if (found != rows.end()) {
      const auto& row = found->second;
      std::u32string cells_line(start.back(), U' ');
      for (auto it = row.begin(); it != row.end(); ++it) {
        const GridCell& c = *it->second;
        const std::size_t w = width[c.column];
        const std::size_t at = start[c.column];
        if (!c.text_like) {
          const std::u32string& text = s.fit ? c.text : c.fitted;
          put(cells_line, at + (w - 1 - std::min(w - 1, text.size())), text);
          continue;
        }
        const std::u32string& text = c.text;
        if (c.prefix == '"') {
          const std::u32string shown = text.size() > w ? text.substr(text.size() - w) : text;
          put(cells_line, at + w - shown.size(), shown);
        } else if (c.prefix == '^') {
          const std::u32string shown = text.substr(0, w);
          put(cells_line, at + (w - shown.size()) / 2, shown);
        } else if (c.prefix == '\\') {
          std::u32string fill;
          while (!text.empty() && fill.size() < w) fill += text;
          put(cells_line, at, fill.substr(0, w));
        } else {
          // A left-aligned label runs on over the empty cells to its right.
          const auto next = std::next(it);
          const std::size_t room =
              next == row.end() ? std::u32string::npos : start[next->first] - at;
          put(cells_line, at, text.substr(0, room));
        }
      }
      line += cells_line;
    }
    out += rstrip(utf8(line)) + "\n";
  }
  if (f->footer[0] != '\0') out += page_line("Footer", f->footer);
  return out;
}

GridCell grid_cell(const zrz_cell& c, const DumpSettings& s) {
  GridCell g;
  g.row = c.row;
  g.column = c.column;
  g.text_like = has_text_value(c);
  g.prefix = c.type == ZRZ_CELL_LABEL ? c.alignment : 0;
  if (g.text_like) {
    g.text = decode_utf8(c.text);
  } else {
    g.text = decode_utf8(localised(c.display, s));
    g.fitted = decode_utf8(localised(c.display_fitted, s));
  }
  return g;
}

// One cell's object, appended to o.
void append_json_line(std::string& o, const zrz_cell& c, const std::string& file) {
  o += '{';
  if (!file.empty()) {
    o += "\"file\":";
    append_json_string(o, file);
    o += ',';
  }
  char position[64];
  std::snprintf(position, sizeof position, "\"row\":%u,\"col\":%u,\"cell\":\"", c.row,
                static_cast<unsigned>(c.column));
  o += position;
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

std::string record_fields(const zrz_record& r, const zrz_cell* c, const zrz_sheet_facts& f,
                          bool skipped) {
  if (skipped) return "skipped: not read by this tool";
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(r.body[at] | (r.body[at + 1] << 8));
  };
  if (c != nullptr) {
    char format[8];
    std::snprintf(format, sizeof format, "0x%02X", c->format);
    std::string fields = std::string(c->name) + "  ";
    if (c->type == ZRZ_CELL_LABEL) {
      fields += std::string(alignment_name(c->alignment)) + " label \"" + c->text + "\"";
      if (c->alignment == 0) fields += " (no prefix)";
    } else if (c->type == ZRZ_CELL_BLANK) {
      fields += std::string("blank, format ") + format + " " + c->format_name;
    } else if (r.type == 0x33) {
      fields += std::string("string result \"") + c->text + "\" of the formula before it";
    } else {
      const bool integer = r.type == 0x0D;
      const bool formula = c->type == ZRZ_CELL_FORMULA;
      fields += integer ? "integer " : formula ? "formula value " : "number ";
      fields += c->value_type == ZRZ_VALUE_NUMBER ? exact_number(c->number)
                : c->value_type == ZRZ_VALUE_ERR  ? std::string("ERR")
                                                  : std::string("NA");
      fields += std::string(", format ") + format + " " + c->format_name + ": " + c->display;
      if (formula) {
        fields += c->formula[0] != '\0' ? std::string(", formula ") + c->formula
                                        : " (the formula's " + std::to_string(c->formula_size) +
                                              " bytes are not decompiled)";
      }
    }
    return fields;
  }
  switch (r.type) {
    case 0x00: {
      if (r.length < 2) return {};
      char text[64];
      std::snprintf(text, sizeof text, "version 0x%04X", u16(0));
      std::string fields = text;
      if (u16(0) == 0x0404) fields += ": WKS (1-2-3 release 1A)";
      if (u16(0) == 0x0405) fields += ": WRK (Symphony 1.0)";
      if (u16(0) == 0x0406) fields += ": WK1 (1-2-3 release 2)";
      return fields;
    }
    case 0x06:
      if (r.length < 8) return {};
      if (u16(0) == 0xFFFF) return "no cells";
      return column_letters(u16(0)) + std::to_string(u16(2) + 1) + ".." + column_letters(u16(4)) +
             std::to_string(u16(6) + 1);
    case 0x08:
      if (r.length < 3) return {};
      return "column " + column_letters(u16(0)) + " width " + std::to_string(r.body[2]);
    case 0x0B: {
      if (r.length < 24) return {};
      std::string name = "range ";
      name += column_letters(u16(16)) + std::to_string(u16(18) + 1) + ".." +
              column_letters(u16(20)) + std::to_string(u16(22) + 1);
      return name;
    }
    case 0x25:
      return std::string("text \"") + f.footer + "\"";
    case 0x26:
      return std::string("text \"") + f.header + "\"";
    case 0x28:
      if (r.length < 10) return {};
      return "left " + std::to_string(f.margin_left) + ", right " + std::to_string(f.margin_right) +
             ", page length " + std::to_string(f.page_length) + ", top " +
             std::to_string(f.margin_top) + ", bottom " + std::to_string(f.margin_bottom);
    default:
      return {};
  }
}

// ---- one file -------------------------------------------------------------

class Dump {
 public:
  Dump(const std::string& path, const DumpSettings& s, std::FILE* out, std::FILE* err, bool several)
      : path_(path),
        name_(display_name(path)),
        settings_(s),
        out_(out),
        err_(err),
        several_(several),
        source_(path, s) {}

  int run() {
    std::string problem;
    int status = EXIT_WRITTEN;
    if (!source_.prepare(problem, status)) {
      note(problem);
      return status;
    }
    Reader reader;
    if (!open(reader, status)) return status;
    if (several_ && settings_.view != DumpSettings::View::json) {
      write("==> " + name_ + " <==\n");
    }
    zrz_error e = ZRZ_OK;
    switch (settings_.view) {
      case DumpSettings::View::records:
        e = records(reader.get());
        break;
      case DumpSettings::View::json:
        e = json(reader.get());
        break;
      case DumpSettings::View::csv:
      case DumpSettings::View::tsv:
        e = table(reader, status);
        if (status != EXIT_WRITTEN) return status;
        break;
      case DumpSettings::View::grid:
        e = grid(reader.get());
        break;
    }
    std::fflush(out_);
    return finish(reader.get(), e);
  }

 private:
  void note(const std::string& text) {
    std::fprintf(err_, "%s\n", message(name_ + ": " + text).c_str());
  }
  // A note changes nothing about what was shown (status 0).
  void remark(const std::string& text) {
    std::fprintf(err_, "%s\n", xnv2wk1::note(name_, text).c_str());
  }
  void write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

  bool open(Reader& reader, int& status) {
    const zrz_error e = source_.open(reader);
    if (e == ZRZ_OK) return true;
    if (e == ZRZ_ERROR_CANNOT_OPEN) {
      note(std::string("cannot open the worksheet: ") + std::strerror(source_.open_errno()));
      status = EXIT_OPEN_FAILED;
    } else if (e == ZRZ_ERROR_NO_MEMORY) {
      note("not enough memory");
      status = EXIT_NO_MEMORY;
    } else if (reader != nullptr && zrz_reader_message(reader.get())[0] != '\0') {
      note(zrz_reader_message(reader.get()));
      status = EXIT_READ_FAILED;
    } else {
      note(std::string("cannot read the worksheet: ") + zrz_error_message(e));
      status = EXIT_READ_FAILED;
    }
    return false;
  }

  void mark_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) beyond_ascii_ = true;
    }
  }
  void mark(const zrz_cell& c) {
    if (has_text_value(c) && !beyond_ascii_) mark_text(c.text);
  }

  zrz_error records(zrz_reader* reader) {
    write("offset    type    name        length  fields\n");
    const zrz_record* r = nullptr;
    const zrz_cell* c = nullptr;
    uint64_t count = 0;
    zrz_error e;
    for (;;) {
      const uint64_t skipped_before = zrz_reader_facts(reader)->skipped;
      e = zrz_reader_next_record(reader, &r, &c);
      if (e != ZRZ_OK || r == nullptr) break;
      ++count;
      const zrz_sheet_facts& f = *zrz_reader_facts(reader);
      const char* name = zrz_reader_record_name(r->type);
      char head[96];
      std::snprintf(head, sizeof head, "0x%06llx  0x%04x  %-10s  %6u  ",
                    static_cast<unsigned long long>(r->offset), r->type,
                    name != nullptr ? name : "?", static_cast<unsigned>(r->length));
      if (c != nullptr) mark(*c);
      write(rstrip(head + record_fields(*r, c, f, f.skipped != skipped_before)) + "\n");
    }
    write(std::to_string(count) + (count == 1 ? " record" : " records") + "\n");
    if (e != ZRZ_OK) write(std::string("stopped: ") + zrz_reader_message(reader) + "\n");
    records_view_ = true;
    return e;
  }

  zrz_error json(zrz_reader* reader) {
    const std::string file = several_ ? name_ : std::string();
    const zrz_cell* c = nullptr;
    zrz_error e;
    std::string lines;
    while ((e = zrz_reader_next(reader, &c)) == ZRZ_OK && c != nullptr) {
      mark(*c);
      append_json_line(lines, *c, file);
      if (lines.size() >= 1 << 16) {
        write(lines);
        lines.clear();
      }
    }
    write(lines);
    return e;
  }

  zrz_error grid(zrz_reader* reader) {
    std::vector<GridCell> cells;
    const zrz_cell* c = nullptr;
    zrz_error e;
    while ((e = zrz_reader_next(reader, &c)) == ZRZ_OK && c != nullptr) {
      if (c->type == ZRZ_CELL_BLANK) continue;
      mark(*c);
      cells.push_back(grid_cell(*c, settings_));
    }
    write(render_grid(cells, reader, settings_));
    return e;
  }

  // CSV and TSV: the rectangle from A1 to the last row and column used. A
  // first pass finds the last column and whether the rows come in order;
  // then rows in order stream out one at a time, others are gathered.
  zrz_error table(Reader& reader, int& status) {
    const char separator = settings_.view == DumpSettings::View::tsv ? '\t' : ',';
    unsigned columns = 0;
    bool ordered = true;
    bool any = false;
    {
      const zrz_cell* c = nullptr;
      unsigned last_row = 0;
      while (zrz_reader_next(reader.get(), &c) == ZRZ_OK && c != nullptr) {
        if (c->type == ZRZ_CELL_BLANK) continue;
        columns = std::max(columns, c->column + 1U);
        if (any && c->row < last_row) ordered = false;
        last_row = c->row;
        any = true;
      }
    }
    reader.reset();
    if (!open(reader, status)) return ZRZ_ERROR_READ_FAILED;
    std::map<unsigned, std::map<unsigned, std::string>> rows;
    unsigned next_row = 0;  // the first row not yet written
    auto flush_to = [&](unsigned end) {
      for (; next_row < end; ++next_row) {
        const auto found = rows.find(next_row);
        std::string line;
        for (unsigned col = 0; col < columns; ++col) {
          if (col > 0) line += separator;
          if (found == rows.end()) continue;
          const auto cell = found->second.find(col);
          if (cell != found->second.end()) line += quoted(cell->second, separator);
        }
        write(line + "\n");
        if (found != rows.end()) rows.erase(found);
      }
    };
    const zrz_cell* c = nullptr;
    zrz_error e;
    unsigned last = 0;
    while ((e = zrz_reader_next(reader.get(), &c)) == ZRZ_OK && c != nullptr) {
      if (c->type == ZRZ_CELL_BLANK) continue;
      mark(*c);
      if (ordered && c->row > next_row) flush_to(c->row);
      rows[c->row][c->column] = field_of(*c, settings_);
      last = std::max(last, c->row + 1U);
    }
    if (any) flush_to(last);
    return e;
  }

  int finish(zrz_reader* reader, zrz_error e) {
    const zrz_sheet_facts& f = *zrz_reader_facts(reader);
    mark_text(f.header);
    mark_text(f.footer);
    if (settings_.charset == ZRZ_READER_CHARSET_AUTO && beyond_ascii_) {
      remark(f.charset == ZRZ_READER_CHARSET_LATIN1
                 ? "its labels are read as Latin-1, as a 2.x document conversion writes them "
                   "(--charset cp437 or cp850 reads them otherwise)"
                 : "its labels are read as code page 437, as Lotus 1-2-3, the plain-text "
                   "conversion and a 1A document conversion write them (--charset cp850 or "
                   "latin1 reads them otherwise)");
    }
    if (!records_view_ && f.skipped > 0) {
      std::string kinds;
      for (unsigned type = 0; type <= 0xFFFF; ++type) {
        const uint64_t n = zrz_reader_skipped(reader, static_cast<uint16_t>(type));
        if (n == 0) continue;
        const char* rn = zrz_reader_record_name(static_cast<uint16_t>(type));
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%04X", type);
        if (!kinds.empty()) kinds += ", ";
        kinds += rn != nullptr ? std::string(rn) : std::string(hex);
        if (n > 1) kinds += " (" + grouped(n) + ")";
      }
      remark("skipped " + count(f.skipped, "record", "records") + " it does not read: " + kinds);
    }
    if (e == ZRZ_OK) return EXIT_WRITTEN;
    if (!records_view_) note(zrz_reader_message(reader));
    return e == ZRZ_ERROR_NO_MEMORY ? EXIT_NO_MEMORY : EXIT_READ_FAILED;
  }

  std::string path_;
  std::string name_;
  const DumpSettings& settings_;
  std::FILE* out_;
  std::FILE* err_;
  bool several_;
  Source source_;
  bool beyond_ascii_ = false;
  bool records_view_ = false;
};

}  // namespace

bool charset_named(const std::string& name, int32_t& charset) {
  if (name == "latin1" || name == "latin-1" || name == "iso-8859-1") {
    charset = ZRZ_READER_CHARSET_LATIN1;
  } else if (name == "cp437" || name == "437") {
    charset = ZRZ_READER_CHARSET_CP437;
  } else if (name == "cp850" || name == "850") {
    charset = ZRZ_READER_CHARSET_CP850;
  } else if (name == "raw") {
    charset = ZRZ_READER_CHARSET_RAW;
  } else {
    return false;
  }
  return true;
}

int run_dump(const std::vector<std::string>& paths, const DumpSettings& settings, std::FILE* out,
             std::FILE* err) {
  int status = EXIT_WRITTEN;
  for (const std::string& path : paths) {
    const int s = Dump(path, settings, out, err, paths.size() > 1).run();
    if (status == EXIT_WRITTEN) status = s;
  }
  return status;
}

}  // namespace xnv2wk1
