// A streaming reader of plain-text tables: TSV, CSV (RFC 4180) and text,
// fed blocks of bytes of any size, handing each field to a sink row by row.
// Only the current field is held, so memory stays the same whatever the
// size of the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrz::plaintext {

// text: every delimiter separates two fields, every line end ends a row,
// quotes are characters like any other. csv and tsv: a field that starts
// with a double quote runs to the quote that closes it and may hold
// delimiters, line ends and doubled quotes (as R's write.table and
// Python's csv write tab-separated text); a quote further in a field is a
// character.
enum class TableKind { tsv, csv, text };
// latin1 and cp1252 take a byte a character; utf16le and utf16be two bytes
// a unit, a pair of surrogates for a character past U+FFFF.
enum class TextEncoding { utf8, latin1, cp1252, utf16le, utf16be };

std::optional<TableKind> table_kind_named(std::string_view name);
std::optional<TextEncoding> text_encoding_named(std::string_view name);
// "tab", "comma", "semicolon" or a single character.
std::optional<char> delimiter_named(std::string_view name);

struct TableOptions {
  TableKind kind = TableKind::csv;
  TextEncoding encoding = TextEncoding::utf8;
  char delimiter = '\0';          // '\0': tab for tsv and text, comma for csv
  uint64_t skip_lines = 0;        // lines left out before the table starts
  char comment = '\0';            // a line starting with it is left out; '\0': none
  std::size_t field_cap = 65535;  // characters kept of a field; the rest is cut
};

// Turns text of another encoding into UTF-8, block by block (blocks may
// end inside a character). A byte-order mark at the start is left out;
// bytes that are no character, and a surrogate without its pair, become '?'.
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}

  // Appends the UTF-8 of the next bytes to out.
  void decode(const uint8_t* data, std::size_t size, std::string& out);
  // Ends the input: a character cut short becomes '?'.
  void finish(std::string& out);

 private:
  void unit(char16_t u, std::string& out);

  TextEncoding encoding_;
  bool at_start_ = true;
  uint8_t odd_byte_ = 0;  // the first byte of a unit split over blocks
  bool has_odd_byte_ = false;
  char16_t high_ = 0;  // a high surrogate waiting for its pair
};

// Receives the table. Every field arrives as UTF-8 (input of another
// encoding is converted); a text is valid only during the call. An empty line is a row
// without fields; otherwise every field comes, empty ones included. Columns
// count from 0 and stop at UINT32_MAX: the fields of a row past it all come
// as column UINT32_MAX.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual void row_start(uint64_t row) = 0;
  virtual void field(uint32_t column, std::string_view text) = 0;
  virtual void row_end() = 0;
};

struct TableStats {
  uint64_t rows = 0;           // rows handed to the sink
  uint64_t lines = 0;          // line ends read, those inside quotes too
  uint64_t skipped_lines = 0;  // by skip_lines and comment
  uint64_t cut_fields = 0;     // fields longer than the cap
  uint64_t first_cut_row = 0;  // the row (from 0) of the first of them
  uint32_t first_cut_column = 0;
  uint64_t invalid = 0;             // bytes that start no UTF-8 character: '?'
  uint64_t first_invalid_line = 0;  // from 1
  uint8_t first_invalid_byte = 0;
  uint64_t unclosed_quote_line = 0;  // csv: a quoted field opened here ran to the end
};

class TableReader {
 public:
  TableReader(const TableOptions& options, TableSink& sink);

  void feed(const uint8_t* data, std::size_t size);
  // From the next byte on, reads UTF-8 input as Windows-1252; only
  // between feeds of UTF-8 that ended with a whole character (all ASCII,
  // say), where both read alike.
  void read_on_as(TextEncoding encoding);
  // Ends the input: the last row needs no line end.
  void finish();

  const TableStats& stats() const { return stats_; }

 private:
  enum class State : uint8_t {
    line_start,  // nothing of the line read yet
    skipping,    // in a line that is left out
    field_start,
    unquoted,
    quoted,
    quote_in_quoted,  // a quote inside quotes: doubled or closing
  };

  using ByteSet = std::array<bool, 256>;

  void bytes(const uint8_t* data, std::size_t size);
  static std::size_t run_length(const uint8_t* data, std::size_t size, const ByteSet& special);
  void append(const uint8_t* data, std::size_t size);
  void append_bytes(const char* data, std::size_t size, std::size_t characters = 1);
  void complete_pending();
  void flush_pending();
  void invalid(uint8_t byte);
  void end_field();
  void deliver(std::string_view text);
  void end_row();
  void close_row();
  void line_end(uint8_t byte);

  TableOptions options_;
  std::optional<TextDecoder> decoder_;  // input that is not UTF-8
  std::string decoded_;
  TableSink& sink_;
  TableStats stats_;
  State state_ = State::line_start;
  bool quoting_;
  ByteSet line_special_{};      // what ends a line
  ByteSet unquoted_special_{};  // what ends an unquoted field
  ByteSet quoted_special_{};    // what a quoted field stops at
  uint64_t skip_left_;
  bool after_cr_ = false;  // a LF right after a CR ends no second line
  bool at_start_ = true;   // a byte-order mark is passed over only here
  int bom_matched_ = 0;
  bool row_open_ = false;
  uint32_t column_ = 0;
  uint64_t quote_line_ = 0;

  // The current field and its length in characters.
  std::string field_;
  std::size_t characters_ = 0;
  bool cut_ = false;

  // A UTF-8 character that a block boundary or the field's end may split.
  uint8_t pending_[4] = {};
  int pending_size_ = 0;
  int pending_need_ = 0;
};

}  // namespace zrz::plaintext
