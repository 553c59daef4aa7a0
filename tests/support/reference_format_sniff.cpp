// The content detection as it was before it was made quick: the first
// block split once per candidate separator, every field tried as a number
// in full. Kept here, as it was, to compare the converter's detection with.
#include "tests/support/reference_format_sniff.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "toolkit/tables/field_type.h"

namespace zrz::testing::reference {

using namespace zrz::plaintext;

namespace {

constexpr std::array<char, 5> CANDIDATES{',', '\t', ';', '|', ':'};
constexpr char COLON = ':';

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
// field as written (a quoted one with its quotes).
template <typename OnRecord>
void for_each_record(std::string_view text, char delimiter, bool whole, OnRecord&& on_record) {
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
      }
      continue;
    }
    if (c == '"' && at_field_start) {
      in_quotes = true;
      at_field_start = false;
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
}

std::string_view unquoted(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return field;
}

bool is_number(std::string_view field, bool decimal_comma) {
  TypeOptions o;
  o.decimal_comma = decimal_comma;
  return number_of(field, o).has_value();
}

bool is_typed(std::string_view field) {
  return is_number(field, false) || is_number(field, true) ||
         date_of(field, DateOrder::iso_only).has_value();
}

struct Fit {
  char delimiter = ',';
  std::size_t records = 0;
  std::size_t split = 0;    // records of two fields or more
  std::size_t modal = 0;    // records with the commonest count of fields (of two or more)
  std::size_t penalty = 0;  // unquoted labels holding a rival separator
  bool quoted = false;      // some field starts with a quote
  bool majority() const { return split * 2 > records; }
  // Every record splits into the same number of fields.
  bool uniform() const { return records > 0 && split == records && modal == records; }
};

Fit fit_of(std::string_view text, char delimiter, bool whole) {
  Fit f;
  f.delimiter = delimiter;
  std::map<std::size_t, std::size_t> counts;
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

std::size_t penalty_of(std::string_view text, char delimiter, bool whole,
                       const std::string& rivals) {
  std::size_t penalty = 0;
  for_each_record(text, delimiter, whole, [&](const std::vector<std::string_view>& fields) {
    for (const std::string_view raw : fields) {
      const std::string_view field = unquoted(raw);
      if (field.empty() || field.front() == '"') continue;
      bool holds = false;
      for (std::size_t i = 0; i < field.size() && !holds; ++i) {
        const bool prose =
            (field[i] == ',' || field[i] == ';') && i + 1 < field.size() && field[i + 1] == ' ';
        holds = rivals.find(field[i]) != std::string::npos && !prose;
      }
      if (!holds) continue;
      if (!is_typed(field)) ++penalty;
    }
  });
  return penalty;
}

// Fields that are numbers only with a decimal comma, against those that
// are numbers only with a decimal point.
bool decimal_comma_of(std::string_view text, char delimiter, bool whole) {
  std::size_t comma = 0, point = 0;
  for_each_record(text, delimiter, whole, [&](const std::vector<std::string_view>& fields) {
    for (const std::string_view raw : fields) {
      const std::string_view field = unquoted(raw);
      if (field.empty() || field.find_first_of(".,") == std::string_view::npos) continue;
      const bool with_comma = is_number(field, true);
      const bool with_point = is_number(field, false);
      if (with_comma && !with_point) ++comma;
      if (with_point && !with_comma) ++point;
      // Under a semicolon a whole number grouped by points (1.513, 53.940)
      // is a count written the German way.
      if (with_comma && with_point && delimiter == ';') {
        std::string_view s = field;
        if (s.front() == '-' || s.front() == '+') s.remove_prefix(1);
        const std::size_t lead = s.find('.');
        bool grouped = lead >= 1 && lead <= 3 && (s.size() - lead) % 4 == 0;
        for (std::size_t i = 0; i < s.size() && grouped; ++i) {
          const bool point_place = i >= lead && (i - lead) % 4 == 0;
          grouped = point_place ? s[i] == '.' : s[i] >= '0' && s[i] <= '9';
        }
        if (grouped) ++comma;
      }
    }
  });
  return comma > point;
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
  std::vector<Fit> pool;
  for (const char c : CANDIDATES) {
    if (c == COLON && (!pool.empty() || holds_a_time(text))) break;
    const Fit f = fit_of(text, c, whole);
    if (f.majority()) pool.push_back(f);
  }
  if (pool.empty()) {
    // One column: quoted lines are read as CSV when no comma splits them.
    d.one_column = true;
    const Fit comma = fit_of(text, ',', whole);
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
    d.decimal_comma = decimal_comma_of(text, d.delimiter, whole);
  }
  return d;
}

}  // namespace zrz::testing::reference
