#include "toolkit/tables/table_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zrz::plaintext {
namespace {

constexpr uint8_t BOM[] = {0xEF, 0xBB, 0xBF};
// A byte that is no character: the '?' a label shows for a character its
// code page lacks, counted here, once, with the line it is on.
constexpr char REPLACEMENT[] = "?";

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Windows-1252's characters for bytes 0x80 to 0x9F; the five it leaves
// undefined are the control characters of the same code, as Windows reads
// them.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool is_line_end(uint8_t b) { return b == '\n' || b == '\r'; }

// The bytes before the first that ends an unquoted field of ASCII: the
// delimiter, a line end or a byte from 0x80. Eight are looked at at once,
// so that a field's length costs no branch per byte (whose last turn the
// processor would mispredict in every field): a byte equal to c is a zero
// byte of the word XOR c, and the lowest flag of the zero test is always a
// true one.
// Where SSE2 is at hand (every x86-64), sixteen at once: most fields are
// shorter, so one look finds their end.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline std::size_t
ascii_field_length(const uint8_t* data, std::size_t size, uint8_t delimiter) {
  std::size_t n = 0;
#if defined(__SSE2__)
  {
    const __m128i d = _mm_set1_epi8(static_cast<char>(delimiter));
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; n + 16 <= size; n += 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n));
      const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, d), _mm_cmpeq_epi8(w, lf)),
                                        _mm_cmpeq_epi8(w, cr));
      // The top bit of each byte: an end found, or a byte from 0x80.
      const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, w)));
      if (hits != 0) return n + static_cast<std::size_t>(std::countr_zero(hits));
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t ONES = 0x0101010101010101ULL;
    constexpr uint64_t HIGH = 0x8080808080808080ULL;
    auto zero_bytes = [](uint64_t v) { return (v - ONES) & ~v & HIGH; };
    const uint64_t d = ONES * delimiter;
    for (; n + 8 <= size; n += 8) {
      uint64_t w = 0;
      std::memcpy(&w, data + n, 8);
      const uint64_t hits = zero_bytes(w ^ d) | zero_bytes(w ^ (ONES * '\n')) |
                            zero_bytes(w ^ (ONES * '\r')) | (w & HIGH);
      if (hits != 0) return n + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  while (n < size && data[n] < 0x80 && data[n] != delimiter && !is_line_end(data[n])) ++n;
  return n;
}

// The bytes of an unquoted field of valid UTF-8 up to the delimiter or a
// line end, and its characters; nothing when the field's end is not in
// the block or a byte on the way is not UTF-8 (the field is then built up
// as it comes, replacing what is not).
struct InPlaceField {
  std::size_t bytes = 0;
  std::size_t characters = 0;
};

// `ascii` bytes at the start are known to be ASCII.
std::optional<InPlaceField> utf8_field_length(const uint8_t* data, std::size_t size,
                                              uint8_t delimiter, std::size_t ascii) {
  InPlaceField f{0, ascii};
  std::size_t n = ascii;
  for (;;) {
    if (n == size) return std::nullopt;
    const uint8_t b = data[n];
    if (b < 0x80) {
      f.bytes = n;
      return f;
    }
    // The shortest form only, no surrogates, nothing past U+10FFFF.
    std::size_t length = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      c = b & 0x1FU;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      c = b & 0x0FU;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      c = b & 0x07U;
    } else {
      return std::nullopt;
    }
    if (size - n < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((data[n + k] & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (data[n + k] & 0x3FU);
    }
    static constexpr char32_t MINIMUM[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < MINIMUM[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    n += length;
    ++f.characters;
    const std::size_t run = ascii_field_length(data + n, size - n, delimiter);
    n += run;
    f.characters += run;
  }
}

}  // namespace

std::optional<TableKind> table_kind_named(std::string_view name) {
  if (name == "tsv") return TableKind::tsv;
  if (name == "csv") return TableKind::csv;
  if (name == "text" || name == "txt") return TableKind::text;
  return std::nullopt;
}

std::optional<TextEncoding> text_encoding_named(std::string_view name) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") return TextEncoding::utf8;
  if (name == "latin1" || name == "latin-1" || name == "iso-8859-1") return TextEncoding::latin1;
  if (name == "cp1252" || name == "windows-1252") return TextEncoding::cp1252;
  if (name == "utf-16le") return TextEncoding::utf16le;
  if (name == "utf-16be") return TextEncoding::utf16be;
  return std::nullopt;
}

void TextDecoder::decode(const uint8_t* data, std::size_t size, std::string& out) {
  if (encoding_ == TextEncoding::latin1 || encoding_ == TextEncoding::cp1252) {
    for (std::size_t i = 0; i < size; ++i) {
      const uint8_t b = data[i];
      if (b < 0x80) {
        out.push_back(static_cast<char>(b));
      } else if (b < 0xA0 && encoding_ == TextEncoding::cp1252) {
        append_utf8(out, CP1252_HIGH[b - 0x80]);
      } else {
        append_utf8(out, b);
      }
    }
    return;
  }
  if (encoding_ == TextEncoding::utf8) {
    out.append(reinterpret_cast<const char*>(data), size);
    return;
  }
  const bool little = encoding_ == TextEncoding::utf16le;
  std::size_t i = 0;
  if (has_odd_byte_ && size > 0) {
    has_odd_byte_ = false;
    const uint8_t first = odd_byte_, second = data[i++];
    unit(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second), out);
  }
  for (; i + 1 < size; i += 2) {
    const uint8_t a = data[i], b = data[i + 1];
    unit(static_cast<char16_t>(little ? a | b << 8 : a << 8 | b), out);
  }
  if (i < size) {
    odd_byte_ = data[i];
    has_odd_byte_ = true;
  }
}

void TextDecoder::unit(char16_t u, std::string& out) {
  const bool start = at_start_;
  at_start_ = false;
  if (start && u == 0xFEFF) return;
  if (high_ != 0) {
    const char16_t high = high_;
    high_ = 0;
    if (u >= 0xDC00 && u <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (u - 0xDC00));
      return;
    }
    out.append(REPLACEMENT);
  }
  if (u >= 0xD800 && u <= 0xDBFF) {
    high_ = u;
  } else if (u >= 0xDC00 && u <= 0xDFFF) {
    out.append(REPLACEMENT);
  } else {
    append_utf8(out, u);
  }
}

void TextDecoder::finish(std::string& out) {
  if (high_ != 0 || has_odd_byte_) out.append(REPLACEMENT);
  high_ = 0;
  has_odd_byte_ = false;
}

std::optional<char> delimiter_named(std::string_view name) {
  if (name == "tab" || name == "\t") return '\t';
  if (name == "comma") return ',';
  if (name == "semicolon") return ';';
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  // A quote, a line end or a byte of a longer character cannot separate fields.
  if (c == '"' || c == '\n' || c == '\r' || c == '\0' || static_cast<uint8_t>(c) >= 0x80) {
    return std::nullopt;
  }
  return c;
}

TableReader::TableReader(const TableOptions& options, TableSink& sink)
    : options_(options),
      sink_(sink),
      quoting_(options.kind != TableKind::text),
      skip_left_(options.skip_lines) {
  if (options_.encoding != TextEncoding::utf8) decoder_.emplace(options_.encoding);
  if (options_.delimiter == '\0') options_.delimiter = options.kind == TableKind::csv ? ',' : '\t';
  const auto delimiter = static_cast<uint8_t>(options_.delimiter);
  for (const uint8_t b : {uint8_t{'\n'}, uint8_t{'\r'}}) {
    line_special_[b] = true;
    unquoted_special_[b] = true;
    quoted_special_[b] = true;
  }
  unquoted_special_[delimiter] = true;
  quoted_special_['"'] = true;
  field_.reserve(std::min<std::size_t>(options_.field_cap, 1U << 16) * 4 + 4);
}

void TableReader::read_on_as(TextEncoding encoding) {
  options_.encoding = encoding;
  if (encoding == TextEncoding::utf8) {
    decoder_.reset();
  } else {
    decoder_.emplace(encoding);
  }
}

void TableReader::feed(const uint8_t* data, std::size_t size) {
  if (decoder_) {
    decoded_.clear();
    decoder_->decode(data, size, decoded_);
    bytes(reinterpret_cast<const uint8_t*>(decoded_.data()), decoded_.size());
    return;
  }
  if (at_start_ && options_.encoding == TextEncoding::utf8) {
    // A byte-order mark may come split over blocks: held until it is whole.
    while (size > 0 && bom_matched_ < 3 && data[0] == BOM[bom_matched_]) {
      ++bom_matched_;
      ++data;
      --size;
    }
    if (size == 0 && bom_matched_ < 3) return;
    at_start_ = false;
    if (bom_matched_ < 3) bytes(BOM, bom_matched_);
  }
  at_start_ = false;
  bytes(data, size);
}

void TableReader::finish() {
  if (decoder_) {
    decoded_.clear();
    decoder_->finish(decoded_);
    bytes(reinterpret_cast<const uint8_t*>(decoded_.data()), decoded_.size());
  }
  if (at_start_) {
    at_start_ = false;
    if (bom_matched_ < 3) bytes(BOM, bom_matched_);
  }
  if (state_ == State::quoted) stats_.unclosed_quote_line = quote_line_;
  if (row_open_) end_row();
  state_ = State::line_start;
}

std::size_t TableReader::run_length(const uint8_t* data, std::size_t size, const ByteSet& special) {
  std::size_t n = 0;
  while (n < size && !special[data[n]]) ++n;
  return n;
}

void TableReader::bytes(const uint8_t* data, std::size_t size) {
  const uint8_t* const end = data + size;
  while (data < end) {
    if (after_cr_) {
      after_cr_ = false;
      if (*data == '\n') {
        ++data;
        continue;
      }
    }
    switch (state_) {
      case State::line_start: {
        const uint8_t b = *data;
        const bool comment =
            options_.comment != '\0' && b == static_cast<uint8_t>(options_.comment);
        if (skip_left_ > 0 || comment) {
          if (skip_left_ > 0) --skip_left_;
          ++stats_.skipped_lines;
          state_ = State::skipping;
          continue;
        }
        sink_.row_start(stats_.rows);
        row_open_ = true;
        column_ = 0;
        if (is_line_end(b)) {
          // An empty line: a row without fields.
          end_row();
          line_end(b);
          ++data;
          continue;
        }
        state_ = State::field_start;
        continue;
      }
      case State::skipping: {
        const std::size_t n = run_length(data, end - data, line_special_);
        data += n;
        if (data == end) break;
        line_end(*data++);
        state_ = State::line_start;
        continue;
      }
      case State::field_start:
        if (quoting_ && *data == '"') {
          state_ = State::quoted;
          quote_line_ = stats_.lines + 1;
          ++data;
          continue;
        }
        state_ = State::unquoted;
        [[fallthrough]];
      case State::unquoted: {
        if (field_.empty() && !cut_ && pending_need_ == 0) {
          // A field of ASCII wholly in this block, the common one, goes to
          // the sink in place, without a copy; so do the fields after it in
          // the row, one after the other.
          const auto delimiter = static_cast<uint8_t>(options_.delimiter);
          std::size_t ascii = 0;
          bool handed_on = false;
          for (;;) {
            ascii = ascii_field_length(data, end - data, delimiter);
            std::optional<InPlaceField> whole;
            if (data + ascii < end && data[ascii] < 0x80) {
              whole = InPlaceField{ascii, ascii};
            } else if (data + ascii < end) {
              // Letters past ASCII (the input is UTF-8 here, decoded if it
              // came in another encoding), valid as the field is handed on.
              whole = utf8_field_length(data, end - data, delimiter, ascii);
            }
            if (!whole || whole->characters > options_.field_cap) break;
            const uint8_t b = data[whole->bytes];
            deliver(std::string_view(reinterpret_cast<const char*>(data), whole->bytes));
            data += whole->bytes + 1;
            handed_on = true;
            if (is_line_end(b)) {
              close_row();
              line_end(b);
              break;
            }
            state_ = State::field_start;
            if (data == end || (quoting_ && *data == '"')) break;
            state_ = State::unquoted;
            handed_on = false;
          }
          if (handed_on) continue;
          append(data, ascii);
          data += ascii;
        }
        const std::size_t n = run_length(data, end - data, unquoted_special_);
        append(data, n);
        data += n;
        if (data == end) break;
        const uint8_t b = *data++;
        if (is_line_end(b)) {
          end_row();
          line_end(b);
        } else {
          end_field();
          state_ = State::field_start;
        }
        continue;
      }
      case State::quoted: {
        const std::size_t n = run_length(data, end - data, quoted_special_);
        append(data, n);
        data += n;
        if (data == end) break;
        const uint8_t b = *data++;
        if (b == '"') {
          state_ = State::quote_in_quoted;
        } else {
          // A line end inside quotes belongs to the field, as one LF.
          flush_pending();
          append_bytes("\n", 1);
          ++stats_.lines;
          after_cr_ = b == '\r';
        }
        continue;
      }
      case State::quote_in_quoted:
        if (*data == '"') {
          append(data, 1);  // a doubled quote stands for one
          ++data;
          state_ = State::quoted;
        } else {
          // The quote closed the field; what follows it, up to the delimiter,
          // is kept as text.
          state_ = State::unquoted;
        }
        continue;
    }
  }
}

void TableReader::line_end(uint8_t b) {
  ++stats_.lines;
  after_cr_ = b == '\r';
  state_ = State::line_start;
}

void TableReader::end_field() {
  flush_pending();
  deliver(field_);
  field_.clear();
  characters_ = 0;
  cut_ = false;
}

void TableReader::deliver(std::string_view text) {
  if (cut_) {
    if (stats_.cut_fields++ == 0) {
      stats_.first_cut_row = stats_.rows;
      stats_.first_cut_column = column_;
    }
  }
  sink_.field(column_, text);
  // Counted so that it cannot wrap: every field from the last column on
  // comes as that column, which no worksheet holds.
  if (column_ != UINT32_MAX) ++column_;
}

void TableReader::end_row() {
  if (state_ != State::line_start) end_field();
  close_row();
}

void TableReader::close_row() {
  sink_.row_end();
  row_open_ = false;
  ++stats_.rows;
  state_ = State::line_start;
}

// Bytes of valid UTF-8 holding the given number of characters, within the cap.
void TableReader::append_bytes(const char* data, std::size_t size, std::size_t characters) {
  if (characters_ + characters > options_.field_cap) {
    cut_ = true;
    return;
  }
  field_.append(data, size);
  characters_ += characters;
}

void TableReader::invalid(uint8_t byte) {
  if (stats_.invalid++ == 0) {
    stats_.first_invalid_line = stats_.lines + 1;
    stats_.first_invalid_byte = byte;
  }
  append_bytes(REPLACEMENT, 1);
}

void TableReader::flush_pending() {
  if (pending_need_ == 0) return;
  pending_need_ = 0;
  invalid(pending_[0]);
}

void TableReader::append(const uint8_t* data, std::size_t size) {
  const uint8_t* const end = data + size;
  while (data < end) {
    if (*data < 0x80) {
      flush_pending();
      const uint8_t* run = data;
      while (run < end && *run < 0x80) ++run;
      const std::size_t n = run - data;
      const std::size_t room = options_.field_cap - characters_;
      if (n > room) cut_ = true;
      const std::size_t kept = std::min(n, room);
      field_.append(reinterpret_cast<const char*>(data), kept);
      characters_ += kept;
      data = run;
      continue;
    }
    const uint8_t b = *data++;
    if (pending_need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        pending_[pending_size_++] = b;
        if (--pending_need_ == 0) complete_pending();
        continue;
      }
      flush_pending();  // the sequence broke off; b starts afresh
    }
    if ((b & 0xE0) == 0xC0) {
      pending_need_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      pending_need_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      pending_need_ = 3;
    } else {
      invalid(b);
      continue;
    }
    pending_[0] = b;
    pending_size_ = 1;
  }
}

void TableReader::complete_pending() {
  char32_t c = pending_[0] & (0x7FU >> pending_size_);
  for (int k = 1; k < pending_size_; ++k) c = (c << 6) | (pending_[k] & 0x3FU);
  static constexpr char32_t MINIMUM[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < MINIMUM[pending_size_] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    invalid(pending_[0]);
    return;
  }
  append_bytes(reinterpret_cast<const char*>(pending_), static_cast<std::size_t>(pending_size_));
}

}  // namespace zrz::plaintext
