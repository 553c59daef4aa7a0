#include "worksheet_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "cell_display.h"
#include "exit_status.h"
#include "messages.h"

namespace xnv2wk1 {
namespace {

constexpr int DEFAULT_WIDTH = 9;

using Row = std::map<uint16_t, const Cell*>;

std::u32string decode32(std::string_view bytes, Charset charset) {
  std::u32string out;
  out.reserve(bytes.size());
  for (const char b : bytes) out += decode_byte(static_cast<uint8_t>(b), charset);
  return out;
}

std::u32string ascii32(std::string_view text) { return {text.begin(), text.end()}; }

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

std::string utf8(const std::u32string& text) {
  std::string out;
  for (const char32_t c : text) append_utf8(out, c);
  return out;
}

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string cell_name(const Cell& c) {
  return column_letters(c.column) + std::to_string(c.row + 1);
}

std::map<uint16_t, Row> rows_of(const Worksheet& ws, uint16_t& max_row, uint16_t& max_column) {
  std::map<uint16_t, Row> rows;
  max_row = 0;
  max_column = 0;
  for (const Cell& c : ws.cells) {
    rows[c.row][c.column] = &c;
    max_row = std::max(max_row, c.row);
    max_column = std::max(max_column, c.column);
  }
  return rows;
}

// The text a number or label shows without any width limit.
std::u32string natural_text(const Cell& c, const DumpSettings& s) {
  if (c.kind == Cell::Kind::label) return decode32(c.text, s.charset);
  return ascii32(localised(format_number(c.value, c.format, s.currency), s));
}

void put(std::u32string& line, std::size_t at, const std::u32string& text) {
  if (line.size() < at + text.size()) line.resize(at + text.size(), U' ');
  std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string quoted_csv(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string page_line(const char* what, const std::string& text, Charset charset) {
  return std::string(what) + ": " + utf8(decode32(text, charset)) + "\n";
}

}  // namespace

std::string render_grid(const Worksheet& ws, const DumpSettings& s) {
  std::string out;
  if (!ws.header.empty()) out += page_line("Header", ws.header, s.charset);
  if (ws.cells.empty()) {
    out += "(no cells)\n";
    if (!ws.footer.empty()) out += page_line("Footer", ws.footer, s.charset);
    return out;
  }
  uint16_t max_row = 0, max_column = 0;
  const auto rows = rows_of(ws, max_row, max_column);

  std::vector<std::size_t> width(static_cast<std::size_t>(max_column) + 1, DEFAULT_WIDTH);
  for (const auto& [column, w] : ws.widths) {
    if (column <= max_column) width[column] = std::max<std::size_t>(w, 1);
  }
  if (s.fit) {
    for (const Cell& c : ws.cells) {
      width[c.column] = std::max(width[c.column], natural_text(c, s).size() + 1);
    }
  }
  std::vector<std::size_t> start(width.size() + 1, 0);
  for (std::size_t i = 0; i < width.size(); ++i) start[i + 1] = start[i] + width[i];

  const std::size_t gutter = std::to_string(static_cast<unsigned>(max_row) + 1).size() + 1;
  std::u32string letters(gutter, U' ');
  for (std::size_t c = 0; c < width.size(); ++c) {
    const std::u32string name = ascii32(column_letters(static_cast<uint16_t>(c)));
    const std::size_t room = width[c];
    const std::size_t left = room > name.size() ? (room - name.size()) / 2 : 0;
    put(letters, gutter + start[c] + left, name.substr(0, std::max<std::size_t>(room, 1)));
  }
  out += rstrip(utf8(letters)) + "\n";

  for (unsigned r = 0; r <= max_row; ++r) {
    std::string number = std::to_string(r + 1);
    std::u32string line = ascii32(std::string(gutter - 1 - number.size(), ' ') + number + " ");
    const auto found = rows.find(static_cast<uint16_t>(r));
    if (found != rows.end()) {
      const Row& row = found->second;
      std::u32string cells(start.back(), U' ');
      for (auto it = row.begin(); it != row.end(); ++it) {
        const Cell& c = *it->second;
        const std::size_t w = width[c.column];
        const std::size_t at = start[c.column];
        if (c.kind != Cell::Kind::label) {
          const std::u32string text =
              ascii32(localised(fit_number(c.value, c.format, s.currency, static_cast<int>(w)), s));
          put(cells, at + (w - 1 - std::min(w - 1, text.size())), text);
          continue;
        }
        const std::u32string text = decode32(c.text, s.charset);
        if (c.prefix == '"') {
          const std::u32string shown = text.size() > w ? text.substr(text.size() - w) : text;
          put(cells, at + w - shown.size(), shown);
        } else if (c.prefix == '^') {
          const std::u32string shown = text.substr(0, w);
          put(cells, at + (w - shown.size()) / 2, shown);
        } else if (c.prefix == '\\') {
          std::u32string fill;
          while (!text.empty() && fill.size() < w) fill += text;
          put(cells, at, fill.substr(0, w));
        } else {
          // A left-aligned label runs on over the empty cells to its right.
          const auto next = std::next(it);
          std::size_t room = next == row.end() ? std::u32string::npos : start[next->first] - at;
          put(cells, at, text.substr(0, room));
        }
      }
      line += cells;
    }
    out += rstrip(utf8(line)) + "\n";
  }
  if (!ws.footer.empty()) out += page_line("Footer", ws.footer, s.charset);
  return out;
}

std::string render_csv(const Worksheet& ws, const DumpSettings& s) {
  if (ws.cells.empty()) return {};
  uint16_t max_row = 0, max_column = 0;
  const auto rows = rows_of(ws, max_row, max_column);
  std::string out;
  for (unsigned r = 0; r <= max_row; ++r) {
    const auto found = rows.find(static_cast<uint16_t>(r));
    for (unsigned c = 0; c <= max_column; ++c) {
      if (c > 0) out += ',';
      if (found == rows.end()) continue;
      const auto cell = found->second.find(static_cast<uint16_t>(c));
      if (cell == found->second.end()) continue;
      const Cell& x = *cell->second;
      out += quoted_csv(x.kind == Cell::Kind::label ? decode_label(x.text, s.charset)
                                                    : plain_number(x.value));
    }
    out += '\n';
  }
  return out;
}

std::string render_records(const RecordWalk& walk, const DumpSettings& s) {
  std::string out = "offset    type    name        length  fields\n";
  for (const RawRecord& r : walk.records) {
    const char* name = record_name(r.type);
    char head[96];
    std::snprintf(head, sizeof head, "0x%06zx  0x%04x  %-10s  %6zu  ", r.offset, r.type,
                  name != nullptr ? name : "?", r.body.size());
    std::string fields;
    const std::size_t need = minimum_body(r.type);
    if (!is_used_type(r.type)) {
      fields = "skipped: not read by this tool";
    } else if (r.body.size() < need) {
      fields = "too short (at least " + std::to_string(need) + " bytes expected); skipped";
    } else if (const auto c = cell_of(r)) {
      char format[8];
      std::snprintf(format, sizeof format, "0x%02X", c->format);
      fields = cell_name(*c) + "  ";
      switch (c->kind) {
        case Cell::Kind::label: {
          const char* align = c->prefix == '"'    ? "right"
                              : c->prefix == '^'  ? "centred"
                              : c->prefix == '\\' ? "repeated"
                                                  : "left";
          fields += std::string(align) + " label \"" + decode_label(c->text, s.charset) + "\"";
          if (c->prefix == 0) fields += " (no prefix)";
          break;
        }
        case Cell::Kind::blank:
          fields += std::string("blank, format ") + format + " " + describe_format(c->format);
          break;
        default: {
          fields += (c->kind == Cell::Kind::integer   ? "integer "
                     : c->kind == Cell::Kind::formula ? "formula value "
                                                      : "number ") +
                    exact_number(c->value) + ", format " + format + " " +
                    describe_format(c->format) + ": " +
                    localised(format_number(c->value, c->format, s.currency), s);
          if (c->kind == Cell::Kind::formula) {
            fields +=
                " (the formula's " + std::to_string(r.body.size() - 15) + " bytes are not shown)";
          }
          break;
        }
      }
    } else {
      switch (r.type) {
        case 0x00: {
          const uint16_t v = u16_at(r.body, 0);
          char text[64];
          std::snprintf(text, sizeof text, "version 0x%04X", v);
          fields = text;
          if (v == 0x0404) fields += ": WKS (1-2-3 release 1A)";
          if (v == 0x0405) fields += ": Symphony";
          if (v == 0x0406) fields += ": WK1 (1-2-3 release 2)";
          break;
        }
        case 0x06: {
          const uint16_t c0 = u16_at(r.body, 0), r0 = u16_at(r.body, 2);
          const uint16_t c1 = u16_at(r.body, 4), r1 = u16_at(r.body, 6);
          if (c0 == 0xFFFF) {
            fields = "no cells";
          } else {
            fields = column_letters(c0) + std::to_string(r0 + 1) + ".." + column_letters(c1) +
                     std::to_string(r1 + 1);
          }
          break;
        }
        case 0x08:
          fields = "column " + column_letters(u16_at(r.body, 0)) + " width " +
                   std::to_string(static_cast<uint8_t>(r.body[2]));
          break;
        case 0x25:
        case 0x26: {
          const std::string_view text = r.body.substr(0, r.body.find('\0'));
          fields = "text \"" + decode_label(text, s.charset) + "\"";
          break;
        }
        case 0x28: {
          auto m = [&](std::size_t i) {
            return std::to_string(static_cast<int16_t>(u16_at(r.body, 2 * i)));
          };
          fields = "left " + m(0) + ", right " + m(1) + ", page length " + m(2) + ", top " + m(3) +
                   ", bottom " + m(4);
          break;
        }
        default:
          break;
      }
    }
    out += rstrip(head + fields) + "\n";
  }
  out += std::to_string(walk.records.size()) + (walk.records.size() == 1 ? " record" : " records") +
         "\n";
  if (!walk.problem.empty()) out += "stopped: " + walk.problem + "\n";
  if (walk.trailing > 0) {
    out += std::to_string(walk.trailing) + " bytes after the EOF record were not read\n";
  }
  return out;
}

Charset choose_charset(const Worksheet& worksheet) {
  auto has_c1 = [](std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char b) {
      const auto u = static_cast<uint8_t>(b);
      return u >= 0x80 && u <= 0x9F;
    });
  };
  const bool c1 = has_c1(worksheet.header) || has_c1(worksheet.footer) ||
                  std::any_of(worksheet.cells.begin(), worksheet.cells.end(), [&](const Cell& c) {
                    return c.kind == Cell::Kind::label && has_c1(c.text);
                  });
  return c1 ? Charset::cp437 : Charset::latin1;
}

int run_dump(const std::string& path, const DumpSettings& given, std::FILE* out, std::FILE* err) {
  const std::string name = display_name(path);
  std::string file;
  {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(err, "%s\n",
                   message(name + ": cannot open the worksheet: " + std::strerror(errno)).c_str());
      return EXIT_OPEN_FAILED;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(err, "%s\n", message(name + ": is a folder, not a worksheet").c_str());
      if (fd != STDIN_FILENO) ::close(fd);
      return EXIT_OPEN_FAILED;
    }
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        std::fprintf(
            err, "%s\n",
            message(name + ": cannot read the worksheet: " + std::strerror(errno)).c_str());
        if (fd != STDIN_FILENO) ::close(fd);
        return EXIT_OPEN_FAILED;
      }
      if (n == 0) break;
      file.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd != STDIN_FILENO) ::close(fd);
  }

  const Worksheet ws = read_worksheet(file);
  DumpSettings settings = given;
  if (!settings.charset_given && ws.is_worksheet) {
    settings.charset = choose_charset(ws);
    if (settings.charset == Charset::cp437) {
      std::fprintf(err, "%s\n",
                   message(name + ": its labels are read as code page 437, as a version 1A "
                                  "conversion writes them (--charset latin1 reads them as Latin-1)")
                       .c_str());
    }
  }

  if (settings.view == DumpSettings::View::records) {
    const RecordWalk walk = walk_records(file);
    const std::string text = render_records(walk, settings);
    std::fwrite(text.data(), 1, text.size(), out);
    return walk.problem.empty() ? EXIT_WRITTEN : EXIT_READ_FAILED;
  }

  if (!ws.is_worksheet) {
    std::fprintf(err, "%s\n", message(name + ": " + ws.problem).c_str());
    return EXIT_READ_FAILED;
  }
  const std::string text = settings.view == DumpSettings::View::csv ? render_csv(ws, settings)
                                                                    : render_grid(ws, settings);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);

  if (!ws.skipped.empty()) {
    unsigned count = 0;
    std::string kinds;
    for (const auto& [type, n] : ws.skipped) {
      count += n;
      const char* rn = record_name(type);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", type);
      if (!kinds.empty()) kinds += ", ";
      kinds += rn != nullptr ? std::string(rn) : std::string(hex);
      if (n > 1) kinds += " (" + std::to_string(n) + ")";
    }
    std::fprintf(err, "%s\n",
                 message(name + ": skipped " + std::to_string(count) +
                         (count == 1 ? " record" : " records") + " it does not read: " + kinds)
                     .c_str());
  }
  for (const std::string& m : ws.malformed) {
    std::fprintf(err, "%s\n", message(name + ": skipped a " + m).c_str());
  }
  if (!ws.problem.empty()) {
    std::fprintf(err, "%s\n", message(name + ": " + ws.problem).c_str());
    return EXIT_READ_FAILED;
  }
  return EXIT_WRITTEN;
}

}  // namespace xnv2wk1
