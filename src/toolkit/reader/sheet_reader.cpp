#include "toolkit/reader/sheet_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "toolkit/codepages/lmbcs.h"
#include "toolkit/formulas/formula_text.h"
#include "toolkit/reader/cell_text.h"
#include "toolkit/reader/later_formula.h"
#include "toolkit/reader/later_numbers.h"
#include "toolkit/reader/record_kinds.h"

namespace zrz::reader {
namespace {

constexpr int DEFAULT_WIDTH = 9;

// Text up to the first 0 byte (or the end of the body).
std::string_view text_of(const uint8_t* p, std::size_t size) {
  const auto* chars = reinterpret_cast<const char*>(p);
  const void* nul = std::memchr(chars, 0, size);
  return {chars,
          nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : size};
}

bool is_prefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

// Lotus keeps ERR and NA in a number's place as bit patterns no number has,
// an exponent of all ones: a NaN is NA, an infinity ERR. A string formula's
// value is minus infinity, its text in the STRING record after it; without
// that record it is ERR too.
int32_t value_type_of(double value) {
  if (std::isnan(value)) return ZRZ_VALUE_NA;
  if (std::isinf(value)) return ZRZ_VALUE_ERR;
  return ZRZ_VALUE_NUMBER;
}

std::string offset_text(uint64_t offset) { return std::to_string(offset); }

uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The records of 1-2-3 release 3 and later that the reader takes. A cell
// record starts with its row (16 bits), sheet and column (a byte each).
namespace later {
constexpr uint16_t COLUMN_WIDTHS = 0x07;  // sheet, 3 bytes, then column and width pairs
constexpr uint16_t NAMED_RANGE = 0x09;    // 2 bytes, name (16), first and last cell
constexpr uint16_t ERR_CELL = 0x14;
constexpr uint16_t NA_CELL = 0x15;
constexpr uint16_t LABEL = 0x16;                 // prefix, LMBCS text
constexpr uint16_t TEN_BYTE_NUMBER = 0x17;       // a 10-byte number
constexpr uint16_t SMALL_NUMBER = 0x18;          // the 16-bit compact form
constexpr uint16_t FORMULA = 0x19;               // 10-byte value, code
constexpr uint16_t FORMULA_TEXT = 0x1A;          // a string formula's result
constexpr uint16_t SETTINGS = 0x1B;              // a subtype word, then its body
constexpr uint16_t SHEET_NAME = 0x23;            // as SETTINGS with the sheet name subtype
constexpr uint16_t PACKED_NUMBER = 0x25;         // the 32-bit compact form
constexpr uint16_t NUMBER = 0x27;                // an 8-byte number
constexpr uint16_t DOUBLE_FORMULA = 0x28;        // 8-byte value, code
constexpr uint16_t SHEET_NAME_SUBTYPE = 0x36B0;  // sheet (16 bits), name
// 1-2-3 97 and later: a sheet's name at offset 10, the sheets in order.
constexpr uint16_t NAMED_SHEET = 0x204;
// Releases 3 to 5: sheet, subtype, row, then for subtype 0 a 32-bit word per
// column whose low byte is the cell format byte of release 2 (bit 31: a
// count of further columns follows), for subtype 2 the sheet and row whose
// formats the row takes.
constexpr uint16_t FORMATS = 0x13;
// The format byte of a cell of these generations, whose formats live in
// records of their own: the worksheet's default.
constexpr uint8_t DEFAULT_FORMAT = 0x7F;
constexpr uint16_t LAST_VERSION = 0x1005;
}  // namespace later

}  // namespace

std::string column_letters(uint16_t column) {
  std::string letters;
  unsigned n = column;
  do {
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n = n / 26;
  } while (n-- > 0);
  return letters;
}

SheetReader::SheetReader(ReadFunction read, void* user_data, Settings settings)
    : source_(read, user_data), settings_(std::move(settings)) {
  facts_.header = header_.c_str();
  facts_.footer = footer_.c_str();
  sheet_names_.emplace_back("A");
  facts_.sheets = 1;
  switch (settings_.charset) {
    case ZRZ_READER_CHARSET_CP850:
      page_ = codepages::Page::cp850;
      page_fixed_ = true;
      break;
    case ZRZ_READER_CHARSET_LATIN1:
      page_ = codepages::Page::latin1;
      page_fixed_ = true;
      break;
    case ZRZ_READER_CHARSET_CP437:
    case ZRZ_READER_CHARSET_RAW:
    case ZRZ_READER_CHARSET_LMBCS:
      page_fixed_ = true;
      break;
    default:
      break;
  }
  facts_.charset =
      settings_.charset == ZRZ_READER_CHARSET_AUTO ? ZRZ_READER_CHARSET_CP437 : settings_.charset;
}

zrz_error SheetReader::fail(zrz_error error, std::string message) {
  error_ = error;
  message_ = std::move(message);
  return error;
}

uint8_t SheetReader::sheet_column_width(uint32_t sheet, uint16_t column) const {
  if (column >= widths_.size()) return 0;
  if (sheet == 0) return widths_[column];
  const auto it = sheet_widths_.find(sheet);
  return it == sheet_widths_.end() ? 0 : it->second[column];
}

const char* SheetReader::sheet_name(uint32_t sheet) const {
  return sheet < sheet_names_.size() ? sheet_names_[sheet].c_str() : nullptr;
}

void SheetReader::note_sheet(uint32_t sheet) {
  while (sheet_names_.size() <= sheet) {
    sheet_names_.push_back(sheet_letters(static_cast<uint32_t>(sheet_names_.size())));
  }
  facts_.sheets = static_cast<uint32_t>(sheet_names_.size());
}

void SheetReader::name_sheet(uint32_t sheet, std::string_view bytes) {
  note_sheet(sheet);
  std::string name = decoded(bytes);
  if (!name.empty()) sheet_names_[sheet] = std::move(name);
}

bool SheetReader::lmbcs() const {
  return settings_.charset == ZRZ_READER_CHARSET_LMBCS ||
         (later_ && settings_.charset == ZRZ_READER_CHARSET_AUTO);
}

uint64_t SheetReader::skipped(uint16_t type) const {
  const auto it = skipped_.find(type);
  return it == skipped_.end() ? 0 : it->second;
}

zrz_error SheetReader::open() {
  Record r;
  const Pull p = source_.next(r);
  if (p == Pull::read_failed) return fail(ZRZ_ERROR_READ_FAILED, "reading the worksheet failed");
  if (p == Pull::end) return fail(ZRZ_ERROR_NOT_A_WORKSHEET, "the file is empty: no worksheet");
  if (p == Pull::record && r.type == WORKS_DATABASE) {
    format_name_ = "WDB (Microsoft Works database)";
    return fail(ZRZ_ERROR_UNSUPPORTED_FORMAT,
                "the file is " + format_name_ + ", which this reader does not read");
  }
  // Microsoft Works for Windows keeps a WKS's records behind a first record
  // of its own, 0x00FF, with the BOF's version; its cells are laid out
  // otherwise (below). Works for DOS writes a WKS, read as one.
  works_ = p == Pull::record && r.type == WORKS_BOF && r.length >= 2;
  if (p != Pull::record || (r.type != BOF && !works_) || r.length < 2) {
    return fail(ZRZ_ERROR_NOT_A_WORKSHEET,
                "not a Lotus 1-2-3 worksheet: it does not begin with a BOF record");
  }
  bof_type_ = r.type;
  facts_.records = 1;
  facts_.version = u16_at(r.body);
  bof_body_.assign(r.body, r.body + r.length);
  const FileKind kind = kind_of_version(facts_.version);
  format_name_ = kind.name;
  if (works_) {
    char text[96];
    std::snprintf(text, sizeof text, "a Microsoft Works for Windows spreadsheet of version 0x%04X",
                  facts_.version);
    format_name_ = facts_.version == VERSION_WKS ? "WKS (Microsoft Works for Windows)" : text;
  }
  if (!kind.readable || (works_ && facts_.version != VERSION_WKS)) {
    return fail(ZRZ_ERROR_UNSUPPORTED_FORMAT,
                "the file is " + format_name_ + ", which this reader does not read");
  }
  if (facts_.version >= VERSION_WK3 && facts_.version <= later::LAST_VERSION) {
    later_ = true;
    // The default LMBCS group, for bytes from 0x80 without a group byte.
    if (r.length > 16 && codepages::is_lmbcs_group(r.body[16])) lmbcs_group_ = r.body[16];
    small_constants_ = facts_.version <= VERSION_WK4;
    if (settings_.charset == ZRZ_READER_CHARSET_AUTO) facts_.charset = ZRZ_READER_CHARSET_LMBCS;
    page_fixed_ = true;
    return ZRZ_OK;
  }
  // The records after BOF tell the document converter's worksheets (their
  // page texts and column widths, then their margins, before any cell) from
  // those of the plain-text path, the writer and Lotus itself (their extent
  // first, or cells after the widths): decided when MARGINS is taken.
  if (pull(r)) {
    deciding_shape_ = true;
    held_ = r;
    holding_ = true;
    --facts_.records;  // counted again when taken
  } else {
    hold_error();  // reported by the first next()
  }
  return ZRZ_OK;
}

void SheetReader::take_converter_shape() {
  converter_shape_ = true;
  if (page_fixed_) return;
  page_ = codepages::Page::latin1;
  facts_.charset = ZRZ_READER_CHARSET_LATIN1;
  // The page texts before the margins were decoded as code page 437.
  if (settings_.charset == ZRZ_READER_CHARSET_RAW) return;
  const uint64_t counted = facts_.texts_beyond_ascii;  // counted when first read
  if (!header_bytes_.empty()) header_ = decoded(header_bytes_);
  if (!footer_bytes_.empty()) footer_ = decoded(footer_bytes_);
  facts_.texts_beyond_ascii = counted;
  facts_.header = header_.c_str();
  facts_.footer = footer_.c_str();
}

void SheetReader::hold_error() {
  held_error_ = std::exchange(error_, ZRZ_OK);
  held_message_ = message_;
}

bool SheetReader::pull(Record& record) {
  if (holding_) {
    record = held_;
    holding_ = false;
    ++facts_.records;
    return true;
  }
  if (ended_) return false;
  switch (source_.next(record)) {
    case Pull::record:
      ++facts_.records;
      return true;
    case Pull::end:
      fail(ZRZ_ERROR_DAMAGED, "the file ends without an EOF record; it may be cut short");
      return false;
    case Pull::cut_header:
      fail(ZRZ_ERROR_DAMAGED,
           "the file ends inside the record at offset " + offset_text(source_.offset()));
      return false;
    case Pull::cut_body:
      fail(ZRZ_ERROR_DAMAGED, "the file ends inside the record at offset " +
                                  offset_text(source_.offset()) + " (it should hold " +
                                  std::to_string(source_.missing()) + " more bytes)");
      return false;
    case Pull::read_failed:
      fail(ZRZ_ERROR_READ_FAILED, "reading the worksheet failed");
      return false;
  }
  return false;
}

void SheetReader::choose_page(std::string_view bytes) {
  if (page_fixed_) return;
  for (const char b : bytes) {
    const auto u = static_cast<uint8_t>(b);
    if (u < 0x80) continue;
    // A byte Latin-1 has no character for: a converter's worksheet for 1A,
    // which keeps code page 437, whose letters lie there.
    if (converter_shape_ && u <= 0x9F) {
      page_ = codepages::Page::cp437;
      facts_.charset = ZRZ_READER_CHARSET_CP437;
      page_fixed_ = true;
      return;
    }
  }
}

std::string SheetReader::decoded(std::string_view bytes) {
  for (const char b : bytes) {
    if (static_cast<uint8_t>(b) >= 0x80) {
      ++facts_.texts_beyond_ascii;
      break;
    }
  }
  if (settings_.charset == ZRZ_READER_CHARSET_RAW) return std::string(bytes);
  if (lmbcs()) {
    std::string out;
    out.reserve(bytes.size());
    codepages::decode_lmbcs(bytes, lmbcs_group_, out);
    return out;
  }
  choose_page(bytes);
  std::string out;
  out.reserve(bytes.size());
  codepages::decode_label(bytes, page_, out);
  return out;
}

zrz_error SheetReader::next(const zrz_cell*& cell) {
  cell = nullptr;
  if (held_error_ != ZRZ_OK) {
    error_ = std::exchange(held_error_, ZRZ_OK);
    message_ = std::move(held_message_);
  }
  if (error_ != ZRZ_OK) return error_;
  Record r;
  while (!ended_) {
    if (!pull(r)) return error_;
    if (take(r)) {
      ++facts_.cells;
      cell = &cell_;
      return ZRZ_OK;
    }
    if (error_ != ZRZ_OK) return error_;
  }
  return ZRZ_OK;
}

zrz_error SheetReader::next_record(const zrz_record*& record, const zrz_cell*& cell) {
  record = nullptr;
  cell = nullptr;
  records_only_ = true;
  if (bof_pending_) {
    bof_pending_ = false;
    record_ = {0, bof_type_, static_cast<uint16_t>(bof_body_.size()), bof_body_.data()};
    record = &record_;
    return ZRZ_OK;
  }
  if (held_error_ != ZRZ_OK) {
    error_ = std::exchange(held_error_, ZRZ_OK);
    message_ = std::move(held_message_);
  }
  if (error_ != ZRZ_OK || ended_) return error_;
  Record r;
  if (!pull(r)) return error_;
  record_ = {r.offset, r.type, r.length, r.body};
  record = &record_;
  if (later_ && r.type == later::FORMULA_TEXT && r.length >= 4) {
    cell_ = zrz_cell{};
    code_.clear();
    formula_.clear();
    text_ = decoded(text_of(r.body + 4, r.length - 4u));
    cell_.type = ZRZ_CELL_FORMULA;
    cell_.value_type = ZRZ_VALUE_TEXT;
    finish_later_cell(r);
    cell = &cell_;
    return ZRZ_OK;
  }
  if (!later_ && r.type == STRING && r.length >= minimum_body(STRING) &&
      u16_at(r.body + 1) < widths_.size()) {
    cell_ = zrz_cell{};
    code_.clear();
    formula_.clear();
    text_ = decoded(text_of(r.body + 5, r.length - 5u));
    cell_.type = ZRZ_CELL_FORMULA;
    cell_.value_type = ZRZ_VALUE_TEXT;
    finish_cell(r.body[0], u16_at(r.body + 1), u16_at(r.body + 3), r.offset);
    cell = &cell_;
    return ZRZ_OK;
  }
  if (take(r)) {
    ++facts_.cells;
    cell = &cell_;
  }
  // A damaged record is shown before the error is reported.
  if (error_ != ZRZ_OK) hold_error();
  return ZRZ_OK;
}

bool SheetReader::take(const Record& r) {
  if (later_) return take_later(r);
  if (r.length < minimum_body(r.type)) {
    const char* name = record_name(r.type);
    fail(ZRZ_ERROR_DAMAGED, std::string("the ") + name + " record at offset " +
                                offset_text(r.offset) + " holds " + std::to_string(r.length) +
                                " bytes, fewer than " + std::to_string(minimum_body(r.type)));
    return false;
  }
  if (deciding_shape_ && r.type != HEADER && r.type != FOOTER && r.type != COLW1) {
    deciding_shape_ = false;
    if (r.type == MARGINS) take_converter_shape();
  }
  switch (r.type) {
    case END_OF_FILE:
      ended_ = true;
      return false;
    case BOF:
      fail(ZRZ_ERROR_DAMAGED,
           "a second BOF record at offset " + offset_text(r.offset) + ": the file is damaged");
      return false;
    case RANGE: {
      const uint16_t c0 = u16_at(r.body), r0 = u16_at(r.body + 2);
      const uint16_t c1 = u16_at(r.body + 4), r1 = u16_at(r.body + 6);
      facts_.has_extent = c0 != 0xFFFF && c0 <= c1 && r0 <= r1;
      if (facts_.has_extent) facts_.extent = {c0, r0, c1, r1};
      return false;
    }
    case COLW1: {
      const uint16_t column = u16_at(r.body);
      if (column < widths_.size()) widths_[column] = r.body[2];
      return false;
    }
    case NAME: {
      if (names_.size() >= MAX_NAMES) {
        ++skipped_[r.type];
        ++facts_.skipped;
        return false;
      }
      Name n;
      n.name = decoded(text_of(r.body, 16));
      n.range = {u16_at(r.body + 16), u16_at(r.body + 18), u16_at(r.body + 20),
                 u16_at(r.body + 22)};
      names_.push_back(std::move(n));
      facts_.names = static_cast<uint32_t>(names_.size());
      return false;
    }
    case HEADER:
    case FOOTER: {
      std::string& text = r.type == HEADER ? header_ : footer_;
      (r.type == HEADER ? header_bytes_ : footer_bytes_) = text_of(r.body, r.length);
      text = decoded(text_of(r.body, r.length));
      facts_.header = header_.c_str();
      facts_.footer = footer_.c_str();
      return false;
    }
    case MARGINS:
      facts_.has_margins = 1;
      facts_.margin_left = static_cast<int16_t>(u16_at(r.body));
      facts_.margin_right = static_cast<int16_t>(u16_at(r.body + 2));
      facts_.page_length = static_cast<int16_t>(u16_at(r.body + 4));
      facts_.margin_top = static_cast<int16_t>(u16_at(r.body + 6));
      facts_.margin_bottom = static_cast<int16_t>(u16_at(r.body + 8));
      return false;
    case BLANK:
    case INTEGER:
    case NUMBER:
    case LABEL:
    case FORMULA:
      return take_cell(r);
    case STRING:
      // A string result without its formula before it: nothing to give.
      ++skipped_[r.type];
      ++facts_.skipped;
      return false;
    default:
      ++skipped_[r.type];
      ++facts_.skipped;
      return false;
  }
}

bool SheetReader::take_cell(const Record& r) {
  if (works_) return take_works_cell(r);
  const uint8_t format = r.body[0];
  const uint16_t column = u16_at(r.body + 1);
  const uint16_t row = u16_at(r.body + 3);
  if (column >= widths_.size()) {
    fail(ZRZ_ERROR_DAMAGED, std::string("the ") + record_name(r.type) + " record at offset " +
                                offset_text(r.offset) + " names column " + std::to_string(column) +
                                ", past IV (255)");
    return false;
  }
  text_.clear();
  formula_.clear();
  code_.clear();
  cell_ = zrz_cell{};
  switch (r.type) {
    case BLANK:
      cell_.type = ZRZ_CELL_BLANK;
      cell_.value_type = ZRZ_VALUE_NONE;
      break;
    case INTEGER:
      cell_.type = ZRZ_CELL_NUMBER;
      cell_.value_type = ZRZ_VALUE_NUMBER;
      cell_.number = static_cast<int16_t>(u16_at(r.body + 5));
      break;
    case NUMBER:
      cell_.type = ZRZ_CELL_NUMBER;
      cell_.number = f64_at(r.body + 5);
      cell_.value_type = value_type_of(cell_.number);
      break;
    case LABEL: {
      std::string_view bytes = text_of(r.body + 5, r.length - 5u);
      cell_.type = ZRZ_CELL_LABEL;
      cell_.value_type = ZRZ_VALUE_TEXT;
      if (!bytes.empty() && is_prefix(bytes[0])) {
        cell_.alignment = bytes[0];
        bytes.remove_prefix(1);
      }
      text_ = decoded(bytes);
      break;
    }
    case FORMULA:
      take_formula(r);
      if (error_ != ZRZ_OK) return false;
      break;
    default:
      return false;
  }
  finish_cell(format, column, row, r.offset);
  return true;
}

// A cell of Microsoft Works for Windows: its column (a byte), a sheet byte,
// its row, a style number in place of the format byte, then the value as
// Lotus writes it; a label without a prefix. Its style is no Lotus format:
// the cell shows as general. A formula gives its value; its code is kept,
// not rendered.
bool SheetReader::take_works_cell(const Record& r) {
  static constexpr std::size_t HEAD = 6;
  const std::size_t need = r.type == BLANK     ? HEAD
                           : r.type == INTEGER ? HEAD + 2
                           : r.type == LABEL   ? HEAD
                                               : HEAD + 8;
  if (r.length < need) {
    fail(ZRZ_ERROR_DAMAGED, std::string("the ") + record_name(r.type) + " record at offset " +
                                offset_text(r.offset) + " holds " + std::to_string(r.length) +
                                " bytes, fewer than " + std::to_string(need));
    return false;
  }
  const uint16_t column = r.body[0];
  const uint16_t row = u16_at(r.body + 2);
  text_.clear();
  formula_.clear();
  code_.clear();
  formula_complete_ = false;
  cell_ = zrz_cell{};
  switch (r.type) {
    case BLANK:
      cell_.type = ZRZ_CELL_BLANK;
      cell_.value_type = ZRZ_VALUE_NONE;
      break;
    case INTEGER:
      cell_.type = ZRZ_CELL_NUMBER;
      cell_.value_type = ZRZ_VALUE_NUMBER;
      cell_.number = static_cast<int16_t>(u16_at(r.body + HEAD));
      break;
    case NUMBER:
    case FORMULA:
      cell_.type = r.type == NUMBER ? ZRZ_CELL_NUMBER : ZRZ_CELL_FORMULA;
      cell_.number = f64_at(r.body + HEAD);
      cell_.value_type = value_type_of(cell_.number);
      if (r.type == FORMULA) code_.assign(r.body + HEAD + 8, r.body + r.length);
      break;
    default:
      cell_.type = ZRZ_CELL_LABEL;
      cell_.value_type = ZRZ_VALUE_TEXT;
      text_ = decoded(text_of(r.body + HEAD, r.length - HEAD));
      break;
  }
  finish_cell(0xFF, column, row, r.offset);
  return true;
}

void SheetReader::take_formula(const Record& r) {
  const uint16_t size = u16_at(r.body + 13);
  if (std::size_t{size} > r.length - 15u) {
    fail(ZRZ_ERROR_DAMAGED, "the FORMULA record at offset " + offset_text(r.offset) + " holds " +
                                std::to_string(r.length - 15u) + " formula bytes, not the " +
                                std::to_string(size) + " it says");
    return;
  }
  const uint16_t column = u16_at(r.body + 1);
  const uint16_t row = u16_at(r.body + 3);
  cell_.type = ZRZ_CELL_FORMULA;
  cell_.number = f64_at(r.body + 5);
  cell_.value_type = value_type_of(cell_.number);
  code_.assign(r.body + 15, r.body + 15 + size);
  if (views_.formula) {
    // Text constants are in the code page of the labels.
    formulas::Decompiled text =
        formulas::decompile(code_.data(), code_.size(), row, column,
                            [this](std::string_view bytes) { return decoded(bytes); });
    formula_ = std::move(text.text);
    formula_complete_ = text.complete;
  } else {
    formula_complete_ = false;
  }
  if (records_only_) return;
  // The text result of a string formula follows as a STRING record for the
  // same cell. The FORMULA's body is not used past this point: the next
  // pull may move it.
  Record next;
  if (!pull(next)) {
    // A numeric result is whole: the formula is given, and the damage
    // reported after it. Any other may be the text the cut took.
    if (error_ != ZRZ_OK && cell_.value_type == ZRZ_VALUE_NUMBER) hold_error();
    return;
  }
  if (next.type == STRING && next.length >= minimum_body(STRING) &&
      u16_at(next.body + 1) == column && u16_at(next.body + 3) == row) {
    text_ = decoded(text_of(next.body + 5, next.length - 5u));
    cell_.value_type = ZRZ_VALUE_TEXT;
  } else {
    held_ = next;
    holding_ = true;
    --facts_.records;
  }
}

void SheetReader::finish_cell(uint8_t format, uint16_t column, uint16_t row, uint64_t offset) {
  cell_.row = row;
  cell_.column = column;
  cell_.format = format;
  std::string& format_name = format_names_[format];
  if (format_name.empty()) format_name = describe_format(format);
  cell_.format_name = format_name.c_str();
  cell_.offset = offset;
  name_.clear();
  if (views_.name) {
    name_ = column_letters(column);
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, row + 1u).ptr;
    name_.append(digits, end);
  }
  cell_.name = name_.c_str();
  cell_.sheet_name = sheet_names_[cell_.sheet].c_str();
  const uint8_t given = sheet_column_width(cell_.sheet, column);
  const int width = given != 0 ? given : DEFAULT_WIDTH;
  date_.clear();
  number_text_.clear();
  switch (cell_.value_type) {
    case ZRZ_VALUE_TEXT:
      display_.clear();
      fitted_.clear();
      if (views_.display) display_ = text_;
      if (views_.fitted) fitted_ = text_;
      break;
    case ZRZ_VALUE_NONE:
      display_.clear();
      fitted_.clear();
      break;
    default: {
      display_.clear();
      fitted_.clear();
      if (views_.display || views_.fitted) {
        std::string shown = format_number(cell_.number, format, settings_.currency);
        if (views_.fitted) fitted_ = fit_text(shown, cell_.number, format, width);
        if (views_.display) display_ = std::move(shown);
      }
      if (cell_.value_type == ZRZ_VALUE_NUMBER) {
        number_text_ = converter_shape_ ? plain_number(cell_.number) : exact_number(cell_.number);
        const DateKind kind = date_kind(format);
        cell_.date_kind = kind == DateKind::date   ? ZRZ_DATE_DATE
                          : kind == DateKind::time ? ZRZ_DATE_TIME
                                                   : ZRZ_DATE_NONE;
        date_ = iso_date(cell_.number, kind);
      }
      break;
    }
  }
  cell_.text = text_.c_str();
  cell_.text_length = text_.size();
  cell_.display = display_.c_str();
  cell_.display_fitted = fitted_.c_str();
  cell_.date = date_.c_str();
  cell_.number_text = number_text_.c_str();
  cell_.formula = formula_.c_str();
  cell_.formula_complete = cell_.type == ZRZ_CELL_FORMULA && !code_.empty() && formula_complete_;
  cell_.formula_code = code_.empty() ? nullptr : code_.data();
  cell_.formula_size = code_.size();
}

bool SheetReader::take_later(const Record& r) {
  const uint8_t* b = r.body;
  switch (r.type) {
    case END_OF_FILE:
      ended_ = true;
      return false;
    case BOF:
      fail(ZRZ_ERROR_DAMAGED,
           "a second BOF record at offset " + offset_text(r.offset) + ": the file is damaged");
      return false;
    case later::COLUMN_WIDTHS: {
      if (r.length < 4) break;
      const uint32_t sheet = b[0];
      note_sheet(sheet);
      std::array<uint8_t, 256>& widths = sheet == 0 ? widths_ : sheet_widths_[sheet];
      for (std::size_t i = 4; i + 1 < r.length; i += 2) widths[b[i]] = b[i + 1];
      return false;
    }
    case later::SETTINGS:
    case later::SHEET_NAME:
      if (r.length > 4 && u16_at(b) == later::SHEET_NAME_SUBTYPE) {
        name_sheet(u16_at(b + 2), text_of(b + 4, r.length - 4u));
        return false;
      }
      break;
    case later::NAMED_SHEET:
      if (r.length < 11) break;
      name_sheet(named_sheets_++, text_of(b + 10, r.length - 10u));
      return false;
    case later::FORMATS:
      if (r.length < 4) break;
      take_row_formats(r);
      return false;
    case later::NAMED_RANGE: {
      if (r.length < 26 || names_.size() >= MAX_NAMES) break;
      Name n;
      n.name = decoded(text_of(b + 2, 16));
      n.range = {b[21], u16_at(b + 18), b[25], u16_at(b + 22)};
      n.first_sheet = b[20];
      n.last_sheet = b[24];
      names_.push_back(std::move(n));
      facts_.names = static_cast<uint32_t>(names_.size());
      return false;
    }
    case later::ERR_CELL:
    case later::NA_CELL:
    case later::LABEL:
    case later::TEN_BYTE_NUMBER:
    case later::SMALL_NUMBER:
    case later::FORMULA:
    case later::PACKED_NUMBER:
    case later::NUMBER:
    case later::DOUBLE_FORMULA:
      return take_later_cell(r);
    default:
      break;
  }
  ++skipped_[r.type];
  ++facts_.skipped;
  return false;
}

bool SheetReader::take_later_cell(const Record& r) {
  std::size_t minimum = 4;
  switch (r.type) {
    case later::LABEL:
      minimum = 5;
      break;
    case later::TEN_BYTE_NUMBER:
      minimum = 14;
      break;
    case later::SMALL_NUMBER:
      minimum = 6;
      break;
    case later::FORMULA:
      minimum = 15;
      break;
    case later::PACKED_NUMBER:
      minimum = 8;
      break;
    case later::NUMBER:
      minimum = 12;
      break;
    case later::DOUBLE_FORMULA:
      minimum = 13;
      break;
    default:
      break;
  }
  if (r.length < minimum) {
    fail(ZRZ_ERROR_DAMAGED, "the cell record of type " + std::to_string(r.type) + " at offset " +
                                offset_text(r.offset) + " holds " + std::to_string(r.length) +
                                " bytes, fewer than " + std::to_string(minimum));
    return false;
  }
  const uint8_t* b = r.body;
  text_.clear();
  formula_.clear();
  code_.clear();
  cell_ = zrz_cell{};
  cell_.type = ZRZ_CELL_NUMBER;
  cell_.value_type = ZRZ_VALUE_NUMBER;
  switch (r.type) {
    case later::ERR_CELL:
      cell_.value_type = ZRZ_VALUE_ERR;
      cell_.number = INFINITY;
      break;
    case later::NA_CELL:
      cell_.value_type = ZRZ_VALUE_NA;
      cell_.number = std::nan("");
      break;
    case later::LABEL: {
      std::string_view bytes = text_of(b + 4, r.length - 4u);
      cell_.type = ZRZ_CELL_LABEL;
      cell_.value_type = ZRZ_VALUE_TEXT;
      if (!bytes.empty() && is_prefix(bytes[0])) {
        cell_.alignment = bytes[0];
        bytes.remove_prefix(1);
      }
      text_ = decoded(bytes);
      break;
    }
    case later::TEN_BYTE_NUMBER: {
      const LaterNumber n = ten_byte_number(b + 4);
      cell_.number = n.number;
      cell_.value_type = n.value_type == ZRZ_VALUE_TEXT ? ZRZ_VALUE_ERR : n.value_type;
      if (cell_.value_type == ZRZ_VALUE_ERR) cell_.number = INFINITY;
      if (cell_.value_type == ZRZ_VALUE_NONE) cell_.type = ZRZ_CELL_BLANK;
      break;
    }
    case later::SMALL_NUMBER:
      cell_.number = small_number(u16_at(b + 4));
      break;
    case later::PACKED_NUMBER:
      cell_.number = packed_number(u32_at(b + 4));
      break;
    case later::NUMBER:
      cell_.number = f64_at(b + 4);
      cell_.value_type = value_type_of(cell_.number);
      break;
    case later::FORMULA:
      take_later_formula(r, 10);
      if (error_ != ZRZ_OK) return false;
      break;
    case later::DOUBLE_FORMULA:
      take_later_formula(r, 8);
      if (error_ != ZRZ_OK) return false;
      break;
    default:
      return false;
  }
  finish_later_cell(r);
  return true;
}

void SheetReader::take_later_formula(const Record& r, std::size_t value_size) {
  const uint8_t* b = r.body;
  const uint16_t row = u16_at(b);
  const uint8_t sheet = b[2];
  const uint8_t column = b[3];
  cell_.type = ZRZ_CELL_FORMULA;
  bool text_result = false;
  if (value_size == 10) {
    const LaterNumber n = ten_byte_number(b + 4);
    cell_.number = n.number;
    cell_.value_type = n.value_type;
    // A string formula's value, or ERR: its text follows if it has one.
    text_result = n.value_type == ZRZ_VALUE_TEXT || n.value_type == ZRZ_VALUE_ERR;
    if (n.value_type == ZRZ_VALUE_TEXT) {
      cell_.value_type = ZRZ_VALUE_ERR;
      cell_.number = INFINITY;
    }
  } else {
    cell_.number = f64_at(b + 4);
    cell_.value_type = value_type_of(cell_.number);
    text_result = cell_.value_type != ZRZ_VALUE_NUMBER;
  }
  const std::size_t at = 4 + value_size;
  code_.assign(b + at, b + r.length);
  LaterFormulaContext context;
  context.sheet = sheet;
  context.small_constants = small_constants_;
  context.lmbcs_group = lmbcs_group_;
  context.raw_text = settings_.charset == ZRZ_READER_CHARSET_RAW;
  LaterFormula text = decompile_later(code_.data(), code_.size(), context);
  formula_ = std::move(text.text);
  formula_complete_ = text.complete;
  if (records_only_ || !text_result) return;
  // The text result follows as a record of its own for the same cell.
  Record next;
  if (!pull(next)) {
    if (error_ != ZRZ_OK && cell_.value_type == ZRZ_VALUE_NUMBER) hold_error();
    return;
  }
  if (next.type == later::FORMULA_TEXT && next.length >= 4 && u16_at(next.body) == row &&
      next.body[2] == sheet && next.body[3] == column) {
    text_ = decoded(text_of(next.body + 4, next.length - 4u));
    cell_.value_type = ZRZ_VALUE_TEXT;
  } else {
    held_ = next;
    holding_ = true;
    --facts_.records;
  }
}

void SheetReader::take_row_formats(const Record& r) {
  const uint8_t* b = r.body;
  const uint32_t sheet = b[0];
  const uint16_t row = u16_at(b + 2);
  switch (b[1]) {
    case 0: {
      std::vector<FormatRun> runs;
      unsigned column = 0;
      for (std::size_t at = 4; at + 4 <= r.length && column < widths_.size(); at += 4) {
        const uint32_t word = u32_at(b + at);
        unsigned count = 1;
        if ((word & 0x80000000U) != 0 && at + 4 < r.length) {
          count += b[at + 4];
          ++at;
        }
        const unsigned last = std::min<unsigned>(column + count - 1, 255);
        runs.push_back({static_cast<uint16_t>(column), static_cast<uint16_t>(last),
                        static_cast<uint8_t>(word & 0xFF)});
        column = last + 1;
      }
      row_formats_[{sheet, row}] = std::move(runs);
      return;
    }
    case 2: {
      if (r.length < 8) break;
      const auto source = row_formats_.find({u16_at(b + 4), u16_at(b + 6)});
      if (source == row_formats_.end()) {
        row_formats_.erase({sheet, row});
      } else {
        std::vector<FormatRun> runs = source->second;
        row_formats_[{sheet, row}] = std::move(runs);
      }
      return;
    }
    default:
      break;
  }
  // The global format (subtype 1) and others: settings the reader passes over.
  ++skipped_[r.type];
  ++facts_.skipped;
}

uint8_t SheetReader::later_format(uint32_t sheet, uint16_t row, uint16_t column) const {
  const auto found = row_formats_.find({sheet, row});
  if (found != row_formats_.end()) {
    for (const FormatRun& run : found->second) {
      if (column >= run.first_column && column <= run.last_column) return run.format;
    }
  }
  return later::DEFAULT_FORMAT;
}

void SheetReader::finish_later_cell(const Record& r) {
  cell_.sheet = r.body[2];
  note_sheet(cell_.sheet);
  const uint16_t row = u16_at(r.body);
  finish_cell(later_format(cell_.sheet, row, r.body[3]), r.body[3], row, r.offset);
}

}  // namespace zrz::reader
