#include "toolkit/reader/sheet_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "toolkit/formulas/formula_text.h"
#include "toolkit/reader/cell_text.h"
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
  if (r.type == STRING && r.length >= minimum_body(STRING) && u16_at(r.body + 1) < widths_.size()) {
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
  const int width = column_width(column) != 0 ? column_width(column) : DEFAULT_WIDTH;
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

}  // namespace zrz::reader
