#include "text_encoder.h"

#include <algorithm>

#include "code_pages.h"

namespace xnv2wk1 {
namespace {

constexpr std::string_view TAB_TOKEN = "\x1b\x1dTAB\x1e";
// A row end that also holds in a column layout.
constexpr std::string_view ROW_END_TOKEN = "\x1b\x1dHHL\x1e";
constexpr char PARAM_SEPARATOR = '\x1f';

constexpr std::size_t MAX_COLUMNS = 256;
constexpr std::size_t MIN_WIDTH = 4;
constexpr std::size_t MAX_WIDTH = 60;
// A column's width in the layout is this plus the width to show: the
// converter cuts a field only where it is longer than its column's width,
// which no line (at most 2032 bytes) can be, while the column-width record
// keeps the low eight bits, the width to show.
constexpr std::size_t UNCUT_WIDTH_BASE = 2048;

void hex_token(std::string& out, uint8_t byte) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  out += "\x1b\x1dHEX";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
  out += '\x1e';
}

// CDS: flags 8 (a column layout), the column count, then for each column
// its left and right edges and a spacing that is not used.
std::string column_layout_token(const std::vector<std::size_t>& widths) {
  std::string token =
      "\x1b\x1d"
      "CDS8";
  token += PARAM_SEPARATOR;
  token += std::to_string(widths.size());
  for (const std::size_t w : widths) {
    const std::size_t shown = std::clamp(w + 1, MIN_WIDTH, MAX_WIDTH);
    token += PARAM_SEPARATOR;
    token += '0';
    token += PARAM_SEPARATOR;
    token += std::to_string(UNCUT_WIDTH_BASE + shown);
    token += PARAM_SEPARATOR;
    token += '0';
  }
  token += '\x1e';
  return token;
}

}  // namespace

std::optional<TextKind> text_kind_named(std::string_view name) {
  if (name == "tsv") return TextKind::tsv;
  if (name == "csv") return TextKind::csv;
  if (name == "text" || name == "txt") return TextKind::text;
  return std::nullopt;
}

std::optional<TextEncoding> text_encoding_named(std::string_view name) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") return TextEncoding::utf8;
  if (name == "latin1" || name == "latin-1" || name == "iso-8859-1") return TextEncoding::latin1;
  return std::nullopt;
}

TextEncoder::TextEncoder(TextKind kind, TextEncoding encoding, char delimiter,
                         std::size_t layout_bytes)
    : kind_(kind), encoding_(encoding), delimiter_(delimiter), layout_bytes_left_(layout_bytes) {}

void TextEncoder::encode(std::span<const uint8_t> input, std::string& out) {
  while (!input.empty()) {
    // While measuring, only the layout's share of the input is taken at once.
    std::span<const uint8_t> part = input;
    if (measuring_) part = input.first(std::min(input.size(), layout_bytes_left_));
    input = input.subspan(part.size());
    std::string& to = measuring_ ? held_ : out;
    for (const uint8_t b : part) {
      if (encoding_ == TextEncoding::latin1) {
        decoded(b, to);
        continue;
      }
      if (continuation_left_ > 0) {
        if ((b & 0xC0) == 0x80) {
          pending_ = (pending_ << 6) | (b & 0x3F);
          if (--continuation_left_ == 0) {
            if (pending_ < pending_minimum_ || pending_ > 0x10FFFF ||
                (pending_ >= 0xD800 && pending_ <= 0xDFFF)) {
              invalid(pending_lead_, to);
            } else {
              decoded(pending_, to);
            }
          }
          continue;
        }
        // The sequence broke off; this byte starts afresh.
        continuation_left_ = 0;
        invalid(pending_lead_, to);
      }
      if (b < 0x80) {
        decoded(b, to);
      } else if ((b & 0xE0) == 0xC0) {
        pending_ = b & 0x1F;
        continuation_left_ = 1;
        pending_minimum_ = 0x80;
        pending_lead_ = b;
      } else if ((b & 0xF0) == 0xE0) {
        pending_ = b & 0x0F;
        continuation_left_ = 2;
        pending_minimum_ = 0x800;
        pending_lead_ = b;
      } else if ((b & 0xF8) == 0xF0) {
        pending_ = b & 0x07;
        continuation_left_ = 3;
        pending_minimum_ = 0x10000;
        pending_lead_ = b;
      } else {
        invalid(b, to);
      }
    }
    if (measuring_) {
      layout_bytes_left_ -= part.size();
      if (layout_bytes_left_ == 0) release_layout(out);
    }
  }
}

void TextEncoder::finish(std::string& out) {
  std::string& to = measuring_ ? held_ : out;
  if (continuation_left_ > 0) {
    continuation_left_ = 0;
    invalid(pending_lead_, to);
  }
  if (kind_ == TextKind::csv && in_quotes_ && !quote_in_quotes_) {
    stats_.unclosed_quote_line = quote_line_;
  }
  if (field_characters_ > 0) field_end(to);
  if (measuring_) release_layout(out);
}

void TextEncoder::release_layout(std::string& out) {
  measuring_ = false;
  if (!widths_.empty()) out += column_layout_token(widths_);
  out += held_;
  held_.clear();
  held_.shrink_to_fit();
}

void TextEncoder::invalid(uint8_t byte, std::string& out) {
  if (stats_.invalid++ == 0) {
    stats_.first_invalid_line = stats_.lines + 1;
    stats_.first_invalid_byte = byte;
  }
  first_character_ = false;
  after_cr_ = false;
  structural(U'?', out);
}

void TextEncoder::decoded(char32_t c, std::string& out) {
  if (first_character_) {
    first_character_ = false;
    if (c == 0xFEFF && encoding_ == TextEncoding::utf8) return;
  }
  if (c == '\n' && after_cr_) {
    after_cr_ = false;
    return;
  }
  after_cr_ = c == '\r';
  structural(c, out);
}

void TextEncoder::field_end(std::string&) {
  if (measuring_ && column_ < MAX_COLUMNS) {
    if (widths_.size() <= column_) widths_.resize(column_ + 1, 0);
    widths_[column_] = std::max(widths_[column_], field_characters_);
  }
  field_characters_ = 0;
  ++column_;
}

void TextEncoder::row_end(std::string& out) {
  field_end(out);
  column_ = 0;
  ++stats_.lines;
  out += ROW_END_TOKEN;
}

void TextEncoder::structural(char32_t c, std::string& out) {
  const bool is_line_end = c == '\r' || c == '\n';
  if (kind_ != TextKind::csv) {
    if (c == '\t') {
      field_end(out);
      out += TAB_TOKEN;
    } else if (is_line_end) {
      row_end(out);
    } else {
      character(c, out);
    }
    return;
  }
  if (in_quotes_) {
    if (quote_in_quotes_) {
      quote_in_quotes_ = false;
      if (c == '"') {
        character(c, out);
        return;
      }
      in_quotes_ = false;  // the quote closed the field; c follows it
    } else if (c == '"') {
      quote_in_quotes_ = true;
      return;
    } else {
      // A tab or a line end inside quotes belongs to the cell: a space keeps
      // the cell whole.
      if (is_line_end) ++stats_.lines;
      character(c == '\t' || is_line_end ? U' ' : c, out);
      return;
    }
  }
  if (c == '"' && field_start_) {
    in_quotes_ = true;
    field_start_ = false;
    quote_line_ = stats_.lines + 1;
  } else if (c == static_cast<unsigned char>(delimiter_)) {
    field_end(out);
    out += TAB_TOKEN;
    field_start_ = true;
  } else if (is_line_end) {
    row_end(out);
    field_start_ = true;
  } else {
    character(c == '\t' ? U' ' : c, out);
    field_start_ = false;
  }
}

void TextEncoder::character(char32_t c, std::string& out) {
  if (c >= 0x20 && c < 0x7F) {
    out += static_cast<char>(c);
  } else if (c < 0x80) {
    ++stats_.dropped_controls;
    return;
  } else if (c == 0xA0) {
    out += ' ';  // a no-break space is a space in a cell
  } else if (const auto b = cp437_for_latin1(c)) {
    hex_token(out, *b);
  } else {
    if (stats_.replaced++ == 0) {
      stats_.first_replaced = c;
      stats_.first_replaced_line = stats_.lines + 1;
    }
    out += '?';
  }
  ++field_characters_;
}

}  // namespace xnv2wk1
