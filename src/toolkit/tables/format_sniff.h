// What an input holds, decided from its first block: an intermediate
// document, binary data, or a table, with its character set, its field
// separator and its decimal mark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/tables/table_reader.h"

namespace zrz::plaintext {

// Binary data that is no table, by what it seems to be.
enum class BinaryKind : uint8_t {
  none,
  zip,        // a zip container: .xlsx, .ods, .docx
  ole,        // a compound document: .xls, .doc
  worksheet,  // a Lotus worksheet (its BOF record)
  gzip,
  pdf,
  utf16,  // UTF-16 without a byte-order mark: NUL bytes between letters
  nul,    // NUL bytes in text
};

// What the user decided; everything else the content decides.
struct DetectionGiven {
  bool encoding_given = false;
  TextEncoding encoding = TextEncoding::utf8;
  char delimiter = '\0';       // '\0': the content decides
  bool decimal_given = false;  // decimal_comma as given
  bool decimal_comma = false;
  // The kind the input's name says; it only breaks a tie between
  // separators (',' for csv, tab for tsv).
  bool kind_hint_given = false;
  TableKind kind_hint = TableKind::csv;
  // Lines the table leaves out are not looked at either.
  uint64_t skip_lines = 0;
  char comment = '\0';
};

struct Detection {
  enum class What : uint8_t { document, binary, table, undecided };
  What what = What::table;
  BinaryKind binary = BinaryKind::none;
  TextEncoding encoding = TextEncoding::utf8;
  bool encoding_guessed = false;  // not UTF-8 (or a byte-order mark): Windows-1252
  bool ascii = false;             // UTF-8 guessed from bytes all below 0x80
  TableKind kind = TableKind::text;
  char delimiter = '\t';
  bool decimal_comma = false;
  // Fields that the other decimal mark reads as other numbers: 1.513 under
  // a decimal point with no decimal comma seen, or some decimal points
  // under a decimal comma chosen.
  bool decimal_doubt = false;
  bool one_column = false;  // no separator splits most lines
  // With one column: the line (from 1, of the lines looked at) of a quote
  // that the look never closes, 0 for none; the fields that runs of
  // spaces split every line into alike, 0 when they do not agree.
  uint64_t open_quote_line = 0;
  uint32_t spaced_fields = 0;
  // undecided: the separators the content fits equally well, best first.
  std::string candidates;
};

// Looks at the first block of an input (64 KB say); `whole` when the block
// is all of it, so that its last line counts without a line end.
//
// The separator is chosen among comma, tab, semicolon and pipe (colon when
// none of them fits and no colon stands as in a time, 12:30) by
// the lines it splits, quotes respected: a separator
// must split most lines; of those that do, one giving every line the same
// number of fields wins over one that does not, then the one whose
// unquoted labels hold another of them least often (a comma or semicolon
// before a space, free text's punctuation, not counted), then the one
// giving most lines the same number of fields; with a tie the name's kind decides, else the
// input is undecided. Under a separator other than a comma, fields that are
// numbers only with a decimal comma (3,50  1.234,56), and under a
// semicolon whole numbers grouped by points (1.513), more of them than
// fields that are numbers only with a decimal point, make the comma the
// decimal mark.
Detection detect_input(std::string_view block, bool whole, const DetectionGiven& given);

// True when the block is UTF-8 throughout; a character the block's end
// cuts short counts as valid unless the block is the whole input.
bool is_utf8(std::string_view block, bool whole);

// The text of a block as UTF-8 in the given encoding (a byte-order mark
// left out); bytes that are no character become '?'.
std::string block_as_utf8(std::string_view block, TextEncoding encoding);

}  // namespace zrz::plaintext
