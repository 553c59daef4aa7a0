// Plain text (tab-separated, comma-separated or ordinary text) encoded on
// the fly into the intermediate document the converter reads: a field
// separator becomes a TAB token, a line end a row end, a character outside
// ASCII a HEX token in code page 437 (or '?' where there is none).
//
// The columns are declared up front as a column layout, sized to the
// fields of the text's first lines: in a column layout the converter
// neither cuts long fields at column boundaries nor pushes the cells after a
// long label to the right, so every field stays one cell in its column.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xnv2wk1 {

enum class TextKind { tsv, csv, text };
enum class TextEncoding { utf8, latin1 };

std::optional<TextKind> text_kind_named(std::string_view name);
std::optional<TextEncoding> text_encoding_named(std::string_view name);

struct TextStats {
  uint64_t lines = 0;     // line ends seen
  uint64_t replaced = 0;  // characters written as '?': no place in the worksheet
  char32_t first_replaced = 0;
  uint64_t first_replaced_line = 0;
  uint64_t invalid = 0;  // malformed UTF-8 sequences, written as '?'
  uint64_t first_invalid_line = 0;
  uint8_t first_invalid_byte = 0;
  uint64_t dropped_controls = 0;     // control characters left out
  uint64_t unclosed_quote_line = 0;  // CSV: a quoted field opened here never closes
};

class TextEncoder {
 public:
  // The column widths are taken from the first layout_bytes of the text.
  explicit TextEncoder(TextKind kind, TextEncoding encoding = TextEncoding::utf8,
                       char delimiter = ',', std::size_t layout_bytes = 256 * 1024);

  // Appends the intermediate form of the next bytes of the text to out (while
  // the first lines are measured, nothing may come out).
  void encode(std::span<const uint8_t> input, std::string& out);
  // Ends the text: a character cut short at the very end counts as invalid.
  void finish(std::string& out);

  const TextStats& stats() const { return stats_; }

 private:
  void decoded(char32_t c, std::string& out);
  void invalid(uint8_t byte, std::string& out);
  void structural(char32_t c, std::string& out);
  void character(char32_t c, std::string& out);
  void field_end(std::string& out);
  void row_end(std::string& out);
  void release_layout(std::string& out);

  TextKind kind_;
  TextEncoding encoding_;
  char delimiter_;
  TextStats stats_;

  bool first_character_ = true;  // a byte-order mark is skipped only here
  bool after_cr_ = false;        // a LF right after a CR ends no second line

  // UTF-8 decoding across block boundaries.
  char32_t pending_ = 0;
  int continuation_left_ = 0;
  char32_t pending_minimum_ = 0;
  uint8_t pending_lead_ = 0;

  // CSV fields.
  bool field_start_ = true;
  bool in_quotes_ = false;
  bool quote_in_quotes_ = false;  // a '"' inside quotes: an escaped quote or the end
  uint64_t quote_line_ = 0;

  // The column layout, measured on the first lines and held back until then.
  std::size_t layout_bytes_left_;
  bool measuring_ = true;
  std::string held_;
  std::vector<std::size_t> widths_;
  std::size_t column_ = 0;
  std::size_t field_characters_ = 0;
};

}  // namespace xnv2wk1
