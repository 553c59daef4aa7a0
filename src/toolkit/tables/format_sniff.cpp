#include "toolkit/tables/format_sniff.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "toolkit/tables/field_type.h"

namespace zrz::plaintext {
namespace {

constexpr std::array<char, 5> CANDIDATES{',', '\t', ';', '|', ':'};  // the comma first
constexpr char COLON = ':';
constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

BinaryKind magic_of(std::string_view b) {
  if (starts_with(b, "PK\x03\x04")) return BinaryKind::zip;
  if (starts_with(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return BinaryKind::ole;
  if (starts_with(b, std::string_view("\x00\x00\x02\x00", 4))) return BinaryKind::worksheet;
  if (starts_with(b, "\x1F\x8B")) return BinaryKind::gzip;
  if (starts_with(b, "%PDF-")) return BinaryKind::pdf;
  return BinaryKind::none;
}

// UTF-16 without a byte-order mark: most even (little-endian) or odd
// (big-endian) bytes are NUL, as in text of Latin letters.
std::optional<TextEncoding> utf16_order(std::string_view b) {
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < b.size(); ++i) (i % 2 == 0 ? even : odd) += b[i] == '\0' ? 1 : 0;
  const std::size_t half = b.size() / 2;
  if (half == 0) return std::nullopt;
  if (odd * 4 >= half * 3 && even * 4 < half) return TextEncoding::utf16le;
  if (even * 4 >= half * 3 && odd * 4 < half) return TextEncoding::utf16be;
  return std::nullopt;
}

// True when the block is UTF-8 throughout; a character the block's end
// cuts short counts as valid unless the block is the whole input.
bool valid_utf8(std::string_view b, bool whole) {
  std::size_t i = 0;
  while (i < b.size()) {
    const auto c = static_cast<uint8_t>(b[i]);
    if (c < 0x80) {
      ++i;
      // Runs of ASCII, eight bytes at a look.
      uint64_t word = 0;
      while (i + 8 <= b.size() && (std::memcpy(&word, b.data() + i, 8), (word & HIGH_BITS) == 0)) {
        i += 8;
      }
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      need = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      need = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      need = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(need) >= b.size()) {
      if (whole) return false;
      for (std::size_t k = i + 1; k < b.size(); ++k) {
        if ((static_cast<uint8_t>(b[k]) & 0xC0) != 0x80) return false;
      }
      return true;
    }
    for (int k = 1; k <= need; ++k) {
      const auto t = static_cast<uint8_t>(b[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static constexpr char32_t MINIMUM[] = {0, 0x80, 0x800, 0x10000};
    if (cp < MINIMUM[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(need) + 1;
  }
  return true;
}

// The records of a block split at one separator, quotes respected: each
// field as written (a quoted one with its quotes). The offset of a quote
// that the block never closes, npos when none.
template <typename OnRecord>
std::size_t for_each_record(std::string_view text, char delimiter, bool whole,
                            OnRecord&& on_record) {
  std::size_t quote_at = std::string_view::npos;
  // The bytes that end a run of a field's bytes.
  std::array<bool, 256> ends{};
  ends[static_cast<uint8_t>(delimiter)] = true;
  ends['\n'] = true;
  ends['\r'] = true;
  std::vector<std::string_view> fields;
  std::size_t field_start = 0;
  bool in_quotes = false;
  bool at_field_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          ++i;
        } else {
          in_quotes = false;
        }
      } else {
        // Nothing but a quote matters inside quotes: on to the next one.
        const std::size_t quote = text.find('"', i + 1);
        i = (quote == std::string_view::npos ? text.size() : quote) - 1;
      }
      continue;
    }
    if (c == '"' && at_field_start) {
      in_quotes = true;
      quote_at = i;
      at_field_start = false;
      continue;
    }
    if (!ends[static_cast<uint8_t>(c)]) {
      // Within a field only the separator and a line end matter.
      at_field_start = false;
      while (i + 1 < text.size() && !ends[static_cast<uint8_t>(text[i + 1])]) ++i;
      continue;
    }
    at_field_start = false;
    if (c == delimiter) {
      fields.push_back(text.substr(field_start, i - field_start));
      field_start = i + 1;
      at_field_start = true;
    } else if (c == '\n' || c == '\r') {
      fields.push_back(text.substr(field_start, i - field_start));
      // An empty line is no record.
      if (!(fields.size() == 1 && fields[0].empty())) on_record(fields);
      fields.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      field_start = i + 1;
      at_field_start = true;
    }
  }
  // A quote never closed runs to the end of the input.
  if (whole && field_start < text.size()) {
    fields.push_back(text.substr(field_start));
    on_record(fields);
  }
  return in_quotes ? quote_at : std::string_view::npos;
}

std::string_view unquoted(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The bytes number_of takes when no currency of the user's own is given:
// digits, separators, signs, parentheses, an exponent, a percent sign, the
// currency symbols ('$' and the bytes of the others) and spaces beside them.
constexpr std::array<bool, 256> NUMBER_BYTES = [] {
  std::array<bool, 256> a{};
  for (int c = '0'; c <= '9'; ++c) a[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view(".,()+-eE%$ ")) a[static_cast<uint8_t>(c)] = true;
  for (std::size_t c = 0x80; c < 256; ++c) a[c] = true;
  return a;
}();

// What number_of needs of a field's bytes, without a currency of the
// user's own: only the bytes above (spaces and tabs around the field
// aside), and a thousands separator only before a group of three digits
// that no digit follows.
struct Shape {
  bool number_bytes = true;
  bool comma_groups = true;  // every ',' can start a group
  bool point_groups = true;  // every '.' can
  bool separators = false;   // some ',' or '.' (known when number_bytes)
};

Shape shape_of(std::string_view field) {
  std::string_view s = field;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  Shape shape;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!NUMBER_BYTES[static_cast<uint8_t>(c)]) {
      shape.number_bytes = false;
      return shape;
    }
    if (c == ',' || c == '.') shape.separators = true;
    if ((c == ',' || c == '.') &&
        (s.size() - i < 4 || !is_digit(s[i + 1]) || !is_digit(s[i + 2]) || !is_digit(s[i + 3]) ||
         (s.size() - i > 4 && is_digit(s[i + 4])))) {
      (c == ',' ? shape.comma_groups : shape.point_groups) = false;
    }
  }
  return shape;
}

// Whether number_of reads the field as a number, without a currency of the
// user's own: what the shape rules out is none; the one-pass reading
// (which reads as number_of does) takes most of the others.
bool is_number(std::string_view field, const Shape& shape, bool decimal_comma) {
  if (!shape.number_bytes || !(decimal_comma ? shape.point_groups : shape.comma_groups)) {
    return false;
  }
  if (simple_number_of(field, decimal_comma ? '.' : ',', decimal_comma ? ',' : '.')) return true;
  TypeOptions o;
  o.decimal_comma = decimal_comma;
  return number_of(field, o).has_value();
}

// date_of in ISO order only: a date starts with four digits and a '-'.
bool is_iso_date(std::string_view field) {
  std::string_view s = field;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  if (s.size() < 10 || s[4] != '-' || !is_digit(s[0])) return false;
  return date_of(field, DateOrder::iso_only).has_value();
}

bool is_typed(std::string_view field) {
  const Shape shape = shape_of(field);
  return is_number(field, shape, false) || is_number(field, shape, true) || is_iso_date(field);
}

struct Fit {
  char delimiter = ',';
  std::size_t records = 0;
  std::size_t split = 0;    // records of two fields or more
  std::size_t modal = 0;    // records with the commonest count of fields (of two or more)
  std::size_t penalty = 0;  // unquoted labels holding a rival separator
  bool quoted = false;      // some field starts with a quote
  std::size_t open_quote = std::string_view::npos;  // a quote never closed
  bool majority() const { return split * 2 > records; }
  // Every record splits into the same number of fields.
  bool uniform() const { return records > 0 && split == records && modal == records; }
};

Fit fit_of(std::string_view text, char delimiter, bool whole) {
  Fit f;
  f.delimiter = delimiter;
  std::map<std::size_t, std::size_t> counts;
  f.open_quote =
      for_each_record(text, delimiter, whole, [&](const std::vector<std::string_view>& fields) {
        ++f.records;
        if (fields.size() >= 2) {
          ++f.split;
          ++counts[fields.size()];
        }
        for (const std::string_view field : fields) f.quoted = f.quoted || starts_with(field, "\"");
      });
  for (const auto& [n, k] : counts) f.modal = std::max(f.modal, k);
  return f;
}

// fit_of for every candidate at once, for text without a quote: then the
// records are the lines that are not empty, each split at every separator;
// a line the block's end cuts counts only when the block is whole, and not
// when it ends with the separator.
constexpr uint8_t OTHER = CANDIDATES.size();
constexpr uint8_t LINE_END = OTHER + 1;

std::array<Fit, CANDIDATES.size()> fits_without_quotes(std::string_view text, bool whole) {
  static constexpr std::array<uint8_t, 256> CLASS = [] {
    std::array<uint8_t, 256> a{};
    a.fill(OTHER);
    for (std::size_t k = 0; k < CANDIDATES.size(); ++k) {
      a[static_cast<uint8_t>(CANDIDATES[k])] = static_cast<uint8_t>(k);
    }
    a['\n'] = LINE_END;
    a['\r'] = LINE_END;
    return a;
  }();
  std::array<Fit, CANDIDATES.size()> fits;
  std::array<std::map<std::size_t, std::size_t>, CANDIDATES.size()> counts;
  std::array<std::size_t, CANDIDATES.size() + 1> seen{};  // separators of the line; others
  std::size_t line_start = 0;
  auto end_line = [&](std::size_t end, bool cut) {
    if (end > line_start) {
      for (std::size_t k = 0; k < CANDIDATES.size(); ++k) {
        if (cut && text[end - 1] == CANDIDATES[k]) continue;
        ++fits[k].records;
        if (seen[k] > 0) {
          ++fits[k].split;
          ++counts[k][seen[k] + 1];
        }
      }
    }
    seen.fill(0);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t k = CLASS[static_cast<uint8_t>(text[i])];
    if (k == LINE_END) {
      end_line(i, false);
      line_start = i + 1;
    } else {
      ++seen[k];
    }
  }
  if (whole) end_line(text.size(), true);
  for (std::size_t k = 0; k < CANDIDATES.size(); ++k) {
    fits[k].delimiter = CANDIDATES[k];
    for (const auto& [n, m] : counts[k]) fits[k].modal = std::max(fits[k].modal, m);
  }
  return fits;
}

// Whether a field holds a rival separator as a separator stands: a comma
// or semicolon before a space is the punctuation of free text (Smith, John)
// and counts not.
bool holds_rival(std::string_view field, const std::array<bool, 256>& rival) {
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (!rival[static_cast<uint8_t>(c)]) continue;
    if ((c == ',' || c == ';') && i + 1 < field.size() && field[i + 1] == ' ') continue;
    return true;
  }
  return false;
}

std::size_t penalty_of(std::string_view text, char delimiter, bool whole,
                       const std::string& rivals) {
  std::array<bool, 256> rival{};
  for (const char c : rivals) rival[static_cast<uint8_t>(c)] = true;
  std::size_t penalty = 0;
  for_each_record(text, delimiter, whole, [&](const std::vector<std::string_view>& fields) {
    for (const std::string_view raw : fields) {
      const std::string_view field = unquoted(raw);
      if (field.empty() || field.front() == '"') continue;
      if (!holds_rival(field, rival)) continue;
      if (!is_typed(field)) ++penalty;
    }
  });
  return penalty;
}

// A whole number grouped by points alone, as German and Dutch tables
// write counts (1.513  53.940  -1.234.567): 1 to 3 digits, then groups of
// exactly three after points.
bool point_grouped(std::string_view field) {
  std::string_view s = field;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  std::size_t lead = 0;
  while (lead < s.size() && is_digit(s[lead])) ++lead;
  if (lead < 1 || lead > 3 || lead == s.size()) return false;
  for (std::size_t i = lead; i < s.size(); i += 4) {
    if (s.size() - i < 4 || s[i] != '.' || !is_digit(s[i + 1]) || !is_digit(s[i + 2]) ||
        !is_digit(s[i + 3])) {
      return false;
    }
  }
  return true;
}

struct DecimalEvidence {
  // Fields that take the decimal comma only (or grouped by points, under ';').
  std::size_t comma = 0;
  std::size_t point = 0;      // fields that take the decimal point only
  std::size_t ambiguous = 0;  // fields the two readings give different values
};

// Fields that are numbers only with a decimal comma, against those that
// are numbers only with a decimal point; under a semicolon, a whole number
// grouped by points counts for the comma too.
DecimalEvidence decimal_evidence(std::string_view text, char delimiter, bool whole) {
  DecimalEvidence e;
  for_each_record(text, delimiter, whole, [&](const std::vector<std::string_view>& fields) {
    for (const std::string_view raw : fields) {
      const std::string_view field = unquoted(raw);
      if (field.empty()) continue;
      // Only fields of a number's bytes with a separator can count.
      const Shape shape = shape_of(field);
      if (!shape.number_bytes || !shape.separators) continue;
      const bool with_comma = is_number(field, shape, true);
      const bool with_point = is_number(field, shape, false);
      if (with_comma && !with_point) ++e.comma;
      if (with_point && !with_comma) ++e.point;
      if (with_comma && with_point) {
        TypeOptions comma_options;
        comma_options.decimal_comma = true;
        const auto a = number_of(field, comma_options);
        const auto b = number_of(field, TypeOptions{});
        if (a && b && a->value != b->value) ++e.ambiguous;
        if (delimiter == ';' && point_grouped(field)) ++e.comma;
      }
    }
  });
  return e;
}

char name_delimiter(const DetectionGiven& given) {
  if (!given.kind_hint_given) return '\0';
  switch (given.kind_hint) {
    case TableKind::csv:
      return ',';
    case TableKind::tsv:
      return '\t';
    case TableKind::text:
      break;
  }
  return '\0';
}

// A colon after a digit and before two digits alone (12:30, 9:05:00) is a
// time's, not a separator.
bool holds_a_time(std::string_view text) {
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  for (std::size_t i = 1; i + 2 < text.size(); ++i) {
    if (text[i] == COLON && digit(i - 1) && digit(i + 1) && digit(i + 2) && !digit(i + 3)) {
      return true;
    }
  }
  return false;
}

// The number of fields that runs of spaces split every line into alike
// (two or more, over two lines at least), as a fixed-width or
// space-separated table shows; 0 when the lines do not agree.
uint32_t spaced_fields(std::string_view text, bool whole) {
  uint32_t agreed = 0;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      if (!whole) break;
      end = text.size();
    }
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) continue;
    uint32_t fields = 1;
    for (std::size_t i = 1; i < line.size(); ++i) {
      if (line[i] == ' ' && line[i - 1] != ' ') ++fields;
    }
    if (fields < 2 || (lines > 0 && fields != agreed)) return 0;
    agreed = fields;
    ++lines;
  }
  return lines >= 2 ? agreed : 0;
}

void set_delimiter(Detection& d, char delimiter, bool quoted) {
  d.delimiter = delimiter;
  // Tab-separated text has no quoting, unless its fields show quotes.
  d.kind = delimiter == '\t' && !quoted ? TableKind::tsv : TableKind::csv;
}

void decide_separator(std::string_view text, bool whole, const DetectionGiven& given,
                      Detection& d) {
  if (given.delimiter != '\0') {
    set_delimiter(d, given.delimiter, fit_of(text, given.delimiter, whole).quoted);
    return;
  }
  // Text without quotes is split for every separator in one pass.
  const bool quotes = text.find('"') != std::string_view::npos;
  std::array<Fit, CANDIDATES.size()> quick;
  if (!quotes) quick = fits_without_quotes(text, whole);
  std::vector<Fit> pool;
  for (std::size_t k = 0; k < CANDIDATES.size(); ++k) {
    const char c = CANDIDATES[k];
    if (c == COLON && (!pool.empty() || holds_a_time(text))) break;
    const Fit f = quotes ? fit_of(text, c, whole) : quick[k];
    if (f.majority()) pool.push_back(f);
  }
  if (pool.empty()) {
    // One column: quoted lines are read as CSV when no comma splits them.
    d.one_column = true;
    const Fit comma = quotes ? fit_of(text, ',', whole) : quick[0];
    if (comma.open_quote != std::string_view::npos) {
      d.open_quote_line =
          1 +
          static_cast<uint64_t>(std::count(
              text.begin(), text.begin() + static_cast<std::ptrdiff_t>(comma.open_quote), '\n'));
    }
    d.spaced_fields = spaced_fields(text, whole);
    if (comma.quoted && comma.split == 0) {
      d.kind = TableKind::csv;
      d.delimiter = ',';
    } else {
      d.kind = TableKind::text;
      d.delimiter = '\t';
    }
    return;
  }
  std::string rivals;
  for (const Fit& f : pool) rivals.push_back(f.delimiter);
  for (Fit& f : pool) {
    std::string others = rivals;
    others.erase(others.find(f.delimiter), 1);
    f.penalty = others.empty() ? 0 : penalty_of(text, f.delimiter, whole, others);
  }
  auto better = [](const Fit& a, const Fit& b) {
    if (a.uniform() != b.uniform()) return a.uniform();
    if (a.penalty != b.penalty) return a.penalty < b.penalty;
    return a.modal > b.modal;
  };
  std::stable_sort(pool.begin(), pool.end(), better);
  std::string tied(1, pool[0].delimiter);
  for (std::size_t k = 1; k < pool.size() && !better(pool[0], pool[k]); ++k) {
    tied.push_back(pool[k].delimiter);
  }
  if (tied.size() > 1) {
    const char named = name_delimiter(given);
    if (named == '\0' || tied.find(named) == std::string::npos) {
      d.what = Detection::What::undecided;
      d.candidates = tied;
      return;
    }
    for (const Fit& f : pool) {
      if (f.delimiter == named) set_delimiter(d, named, f.quoted);
    }
    return;
  }
  set_delimiter(d, pool[0].delimiter, pool[0].quoted);
}

// The text without the lines the table leaves out.
std::string without_left_out(std::string text, const DetectionGiven& given) {
  if (given.skip_lines == 0 && given.comment == '\0') return text;
  std::string kept;
  uint64_t line = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (end < text.size() && text[end - 1] == '\r' && text[end] == '\n') ++end;
    const bool left_out =
        line++ < given.skip_lines || (given.comment != '\0' && text[at] == given.comment);
    if (!left_out) kept.append(text, at, end - at);
    at = end;
  }
  return kept;
}

}  // namespace

bool is_utf8(std::string_view block, bool whole) { return valid_utf8(block, whole); }

std::string block_as_utf8(std::string_view block, TextEncoding encoding) {
  if (encoding == TextEncoding::utf8) {
    if (starts_with(block, "\xEF\xBB\xBF")) block.remove_prefix(3);
    return std::string(block);
  }
  TextDecoder decoder(encoding);
  std::string out;
  decoder.decode(reinterpret_cast<const uint8_t*>(block.data()), block.size(), out);
  return out;
}

Detection detect_input(std::string_view block, bool whole, const DetectionGiven& given) {
  Detection d;
  d.binary = magic_of(block);
  if (d.binary != BinaryKind::none) {
    d.what = Detection::What::binary;
    return d;
  }
  // The encoding: a byte-order mark, the user's word, or the bytes.
  if (starts_with(block, "\xFF\xFE")) {
    d.encoding = TextEncoding::utf16le;
  } else if (starts_with(block, "\xFE\xFF")) {
    d.encoding = TextEncoding::utf16be;
  } else if (given.encoding_given) {
    d.encoding = given.encoding;
    if (d.encoding == TextEncoding::utf16le) {
      d.encoding = utf16_order(block).value_or(TextEncoding::utf16le);
    }
  } else if (block.find('\x1b') != std::string_view::npos) {
    d.what = Detection::What::document;
    return d;
  } else if (block.find('\0') != std::string_view::npos) {
    d.what = Detection::What::binary;
    d.binary = utf16_order(block) ? BinaryKind::utf16 : BinaryKind::nul;
    return d;
  } else if (!valid_utf8(block, whole)) {
    d.encoding = TextEncoding::cp1252;
    d.encoding_guessed = true;
  } else {
    d.ascii = std::none_of(block.begin(), block.end(),
                           [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
  }
  const std::string text = without_left_out(block_as_utf8(block, d.encoding), given);
  if (text.find('\x1b') != std::string::npos) {
    d.what = Detection::What::document;
    return d;
  }
  if (text.find('\0') != std::string::npos) {
    d.what = Detection::What::binary;
    d.binary = utf16_order(block) ? BinaryKind::utf16 : BinaryKind::nul;
    return d;
  }
  decide_separator(text, whole, given, d);
  if (d.what != Detection::What::table) return d;
  if (given.decimal_given) {
    d.decimal_comma = given.decimal_comma;
  } else if (d.delimiter != ',' && !d.one_column) {
    const DecimalEvidence e = decimal_evidence(text, d.delimiter, whole);
    d.decimal_comma = e.comma > e.point;
    // Fields the other reading would give other values, with no evidence
    // or evidence both ways: the choice is a doubt to be said.
    d.decimal_doubt = (d.decimal_comma && e.point > 0) || (!d.decimal_comma && e.ambiguous > 0);
  }
  return d;
}

}  // namespace zrz::plaintext
