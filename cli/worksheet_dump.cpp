#include "worksheet_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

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

// The characters decode_utf8() makes of a text, counted.
std::size_t characters(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const auto b = static_cast<uint8_t>(s[i]);
    const std::size_t n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    i += std::min(n + 1, s.size() - i);
  }
  return count;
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

// ---- sources --------------------------------------------------------------

// Standard input as the reader's source, read as it comes.
int64_t read_input(void*, void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The host's write function for the library's exports: the tool's output.
int32_t write_output(void* user, const void* bytes, std::size_t size) {
  return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(user)) == size ? 0 : 1;
}

struct ReaderCloser {
  void operator()(zrz_reader* r) const { zrz_reader_close(r); }
};
using Reader = std::unique_ptr<zrz_reader, ReaderCloser>;

// One file being shown: where its bytes come from, and how it opens.
class Source {
 public:
  Source(const std::string& path, const DumpSettings& s)
      : path_(path), input_(path.size() == 1 && path[0] == '-'), settings_(s) {}

  // False with a message when the path cannot hold a worksheet.
  bool prepare(std::string& problem, int& status) {
    if (input_) return true;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      problem = "is a folder, not a worksheet";
      status = EXIT_OPEN_FAILED;
      return false;
    }
    return true;
  }

  // Standard input kept in a temporary file, for a view that reads the
  // worksheet more than once; false with a message when it fails.
  bool spool(std::string& problem, int& status) {
    if (!input_) return true;
    const char* dir = std::getenv("TMPDIR");
    std::string name =
        std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/.xnv2wk1-dump-XXXXXX";
    spool_fd_ = ::mkstemp(name.data());
    if (spool_fd_ < 0) {
      problem =
          std::string("cannot keep standard input in a temporary file: ") + std::strerror(errno);
      status = EXIT_OPEN_FAILED;
      return false;
    }
    ::unlink(name.c_str());
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = std::string("cannot read the worksheet: ") + std::strerror(errno);
        status = EXIT_OPEN_FAILED;
        return false;
      }
      if (n == 0) break;
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(spool_fd_, buffer + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          problem = std::string("cannot keep standard input in a temporary file: ") +
                    std::strerror(errno);
          status = EXIT_WRITE_FAILED;
          return false;
        }
        done += w;
      }
    }
    path_ = "/dev/fd/" + std::to_string(spool_fd_);
    input_ = false;
    return true;
  }
  ~Source() {
    if (spool_fd_ >= 0) ::close(spool_fd_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  zrz_error open(Reader& reader) {
    zrz_reader_options o;
    zrz_reader_options_init(&o);
    o.charset = settings_.charset;
    o.currency = settings_.currency.c_str();
    zrz_reader* r = nullptr;
    zrz_error e;
    if (input_) {
      e = zrz_reader_open_function(read_input, nullptr, &o, &r);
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
  bool input_;  // standard input, read as it comes
  const DumpSettings& settings_;
  int open_errno_ = 0;
  int spool_fd_ = -1;  // standard input's temporary file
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

// The grid's columns: their widths (COLW1, or as wide as the widest value
// with --fit), where each starts, and the row numbers' gutter, known from a
// first reading of the whole worksheet.
struct GridLayout {
  std::vector<std::size_t> width;
  std::vector<std::size_t> start;
  std::size_t gutter = 0;
  unsigned max_row = 0;
};

std::string letters_line(const GridLayout& g) {
  std::u32string letters(g.gutter, U' ');
  for (std::size_t c = 0; c < g.width.size(); ++c) {
    const std::string name = column_letters(static_cast<unsigned>(c));
    const std::u32string name32(name.begin(), name.end());
    const std::size_t room = g.width[c];
    const std::size_t left = room > name32.size() ? (room - name32.size()) / 2 : 0;
    put(letters, g.gutter + g.start[c] + left, name32.substr(0, std::max<std::size_t>(room, 1)));
  }
  return rstrip(utf8(letters)) + "\n";
}

// One row's line; row holds its cells by column.
std::string grid_row(unsigned r, const std::map<unsigned, GridCell>* row, const GridLayout& g,
                     const DumpSettings& s) {
  const std::string number = std::to_string(r + 1);
  const std::string lead = std::string(g.gutter - 1 - number.size(), ' ') + number + " ";
  std::u32string line(lead.begin(), lead.end());
  if (row != nullptr) {
    std::u32string cells_line(g.start.back(), U' ');
    for (auto it = row->begin(); it != row->end(); ++it) {
      const GridCell& c = it->second;
      const std::size_t w = g.width[c.column];
      const std::size_t at = g.start[c.column];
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
            next == row->end() ? std::u32string::npos : g.start[next->first] - at;
        put(cells_line, at, text.substr(0, room));
      }
    }
    line += cells_line;
  }
  return rstrip(utf8(line)) + "\n";
}

GridCell grid_cell(const zrz_cell& c, const DumpSettings& s) {
  GridCell g;
  g.row = c.row;
  g.column = c.column;
  g.text_like = has_text_value(c);
  g.prefix = c.type == ZRZ_CELL_LABEL ? c.alignment : 0;
  if (g.text_like) {
    g.text = decode_utf8(c.text);
    // A control character (a label's line break) takes one column as a
    // space, so that the grid keeps its lines and columns.
    for (char32_t& ch : g.text) {
      if (ch < 0x20 || ch == 0x7F) ch = U' ';
    }
  } else {
    g.text = decode_utf8(localised(c.display, s));
    g.fitted = decode_utf8(localised(c.display_fitted, s));
  }
  return g;
}

// A text in a record's line: control characters as C escapes ("\r\n" for
// a label's line break), so that each record keeps one line.
std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string record_fields(const zrz_record& r, const zrz_cell* c, const zrz_reader* reader,
                          bool skipped) {
  const zrz_sheet_facts& f = *zrz_reader_facts(reader);
  if (skipped) return "skipped: not read by this tool";
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(r.body[at] | (r.body[at + 1] << 8));
  };
  if (c != nullptr) {
    char format[8];
    std::snprintf(format, sizeof format, "0x%02X", c->format);
    std::string fields = std::string(c->name) + "  ";
    if (c->type == ZRZ_CELL_LABEL) {
      fields += std::string(alignment_name(c->alignment)) + " label \"" + escaped(c->text) + "\"";
      if (c->alignment == 0) fields += " (no prefix)";
    } else if (c->type == ZRZ_CELL_BLANK) {
      fields += std::string("blank, format ") + format + " " + c->format_name;
    } else if (r.type == 0x33) {
      fields += std::string("string result \"") + escaped(c->text) + "\" of the formula before it";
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
    case 0x00:
    case 0xFF: {  // 0xFF: Microsoft Works for Windows's first record
      if (r.length < 2) return {};
      char text[64];
      std::snprintf(text, sizeof text, "version 0x%04X", u16(0));
      std::string fields = text;
      if (u16(0) == 0x0404) {
        fields +=
            r.type == 0xFF ? ": WKS (Microsoft Works for Windows)" : ": WKS (1-2-3 release 1A)";
      }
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
      // The NAME record just read is the last name the reader holds.
      const char* held = nullptr;
      zrz_range range{};
      std::string name;
      if (f.names > 0 && zrz_reader_name(reader, f.names - 1, &held, &range) == ZRZ_OK) {
        name = "name \"" + escaped(held) + "\", ";
      }
      name += "range ";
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
    if (!source_.prepare(problem, status) ||
        (settings_.view == DumpSettings::View::grid && !source_.spool(problem, status))) {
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
      case DumpSettings::View::csv:
      case DumpSettings::View::tsv:
        e = exported(reader.get());
        break;
      case DumpSettings::View::grid:
        e = grid(reader.get(), status);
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
      write(rstrip(head + record_fields(*r, c, reader, f.skipped != skipped_before)) + "\n");
    }
    write(std::to_string(count) + (count == 1 ? " record" : " records") + "\n");
    if (e != ZRZ_OK) write(std::string("stopped: ") + zrz_reader_message(reader) + "\n");
    records_view_ = true;
    return e;
  }

  // CSV, TSV and JSON Lines: the library's exports.
  zrz_error exported(zrz_reader* reader) {
    std::fflush(out_);
    zrz_export_options o;
    zrz_export_options_init(&o);
    o.view = settings_.view == DumpSettings::View::json  ? ZRZ_EXPORT_JSON_LINES
             : settings_.view == DumpSettings::View::tsv ? ZRZ_EXPORT_TSV
                                                         : ZRZ_EXPORT_CSV;
    o.date_serials = settings_.date_serials ? 1 : 0;
    o.formula_text = settings_.formula_text ? 1 : 0;
    if (several_) o.file = name_.c_str();
    return zrz_reader_export(reader, &o, write_output, out_);
  }

  // The grid in bounded memory: a first reading finds the rows, the columns
  // and their widths; the rows are then drawn in order, one held at a time
  // when the worksheet gives them in order, else a band of rows per further
  // reading (Lotus 1-2-3 saves its cells column by column).
  zrz_error grid(zrz_reader* reader, int& status) {
    static constexpr uint64_t BAND_BYTES = uint64_t{64} << 20;
    unsigned max_row = 0, max_column = 0, last_row = 0;
    bool any = false, ordered = true;
    std::vector<uint64_t> cost;               // the memory a row's cells take, about
    std::vector<std::size_t> widest(256, 0);  // the longest value of a column
    const zrz_cell* c = nullptr;
    zrz_error e;
    while ((e = zrz_reader_next(reader, &c)) == ZRZ_OK && c != nullptr) {
      if (c->type == ZRZ_CELL_BLANK) continue;
      const bool text_like = has_text_value(*c);
      const std::size_t shown = characters(text_like ? c->text : c->display);
      const std::size_t fitted = text_like ? 0 : characters(c->display_fitted);
      if (any && c->row < last_row) ordered = false;
      last_row = c->row;
      any = true;
      max_row = std::max(max_row, c->row);
      max_column = std::max<unsigned>(max_column, c->column);
      widest[c->column] = std::max(widest[c->column], shown);
      if (cost.size() <= c->row) cost.resize(c->row + std::size_t{1}, 0);
      cost[c->row] += sizeof(GridCell) + 64 + 4 * (shown + fitted);
    }
    const zrz_sheet_facts* f = zrz_reader_facts(reader);
    if (f->header[0] != '\0') write(page_line("Header", f->header));
    if (!any) {
      write("(no cells)\n");
      if (f->footer[0] != '\0') write(page_line("Footer", f->footer));
      return e;
    }
    GridLayout g;
    g.max_row = max_row;
    g.width.assign(max_column + std::size_t{1}, DEFAULT_WIDTH);
    for (unsigned col = 0; col <= max_column; ++col) {
      const uint8_t w = zrz_reader_column_width(reader, static_cast<uint16_t>(col));
      if (w != 0) g.width[col] = w;
      if (settings_.fit && widest[col] > 0) g.width[col] = std::max(g.width[col], widest[col] + 1);
    }
    g.start.assign(g.width.size() + 1, 0);
    for (std::size_t i = 0; i < g.width.size(); ++i) g.start[i + 1] = g.start[i] + g.width[i];
    g.gutter = std::to_string(max_row + 1).size() + 1;
    write(letters_line(g));

    for (unsigned first = 0; first <= max_row;) {
      unsigned end = first + 1;  // the band [first, end)
      uint64_t bytes = cost[first];
      while (!ordered && end <= max_row && bytes + cost[end] <= BAND_BYTES) bytes += cost[end++];
      if (ordered) end = max_row + 1;
      Reader again;
      if (!open(again, status)) return e;
      std::map<unsigned, std::map<unsigned, GridCell>> rows;
      unsigned next = first;  // the first row not yet drawn
      const auto draw_to = [&](unsigned to) {
        for (; next < to; ++next) {
          const auto found = rows.find(next);
          write(grid_row(next, found == rows.end() ? nullptr : &found->second, g, settings_));
          if (found != rows.end()) rows.erase(found);
        }
      };
      while (zrz_reader_next(again.get(), &c) == ZRZ_OK && c != nullptr) {
        if (c->type == ZRZ_CELL_BLANK || c->row < first || c->row >= end) continue;
        if (ordered && c->row > next) draw_to(c->row);
        rows[c->row][c->column] = grid_cell(*c, settings_);
      }
      draw_to(end);
      first = end;
    }
    if (f->footer[0] != '\0') write(page_line("Footer", f->footer));
    return e;
  }

  int finish(zrz_reader* reader, zrz_error e) {
    const zrz_sheet_facts& f = *zrz_reader_facts(reader);
    if (settings_.charset == ZRZ_READER_CHARSET_AUTO && f.texts_beyond_ascii > 0) {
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
    if (e == ZRZ_ERROR_WRITE_FAILED) {
      note(std::string("cannot write the output: ") + std::strerror(errno));
      return EXIT_WRITE_FAILED;
    }
    if (e == ZRZ_ERROR_NO_MEMORY && zrz_reader_message(reader)[0] == '\0') {
      note("not enough memory");
      return EXIT_NO_MEMORY;
    }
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
    int s;
    try {
      s = Dump(path, settings, out, err, paths.size() > 1).run();
    } catch (const std::bad_alloc&) {
      // The grid and the records view hold what they show in the tool.
      std::fflush(out);
      std::fprintf(err, "%s\n", message(display_name(path) + ": not enough memory").c_str());
      s = EXIT_NO_MEMORY;
    }
    if (status == EXIT_WRITTEN) status = s;
  }
  return status;
}

}  // namespace xnv2wk1
