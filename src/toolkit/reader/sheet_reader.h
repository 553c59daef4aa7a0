// The worksheet reader behind zrz20t/reader.h: records in, cells out, in
// file order, with the worksheet's facts gathered on the way. It holds one
// record buffer, the facts and the cell it last gave, so that a worksheet of
// any size takes the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "include/zrz20t/reader.h"
#include "toolkit/codepages/label_decoding.h"
#include "toolkit/reader/record_source.h"

namespace zrz::reader {

struct Settings {
  int32_t charset = ZRZ_READER_CHARSET_AUTO;
  std::string currency = "$";
};

class SheetReader {
 public:
  SheetReader(ReadFunction read, void* user_data, Settings settings);

  // Reads the BOF record: ZRZ_OK for a generation read here, else
  // ZRZ_ERROR_NOT_A_WORKSHEET, ZRZ_ERROR_UNSUPPORTED_FORMAT,
  // ZRZ_ERROR_READ_FAILED.
  zrz_error open();

  // The next cell, or nullptr at the end (with ZRZ_OK).
  zrz_error next(const zrz_cell*& cell);
  // The next record, or nullptr after EOF, with its own cell or nullptr.
  zrz_error next_record(const zrz_record*& record, const zrz_cell*& cell);

  // Which of a cell's texts are made; a view that is not asked for is "".
  // All of them by default, as zrz_cell promises; the exports ask only for
  // what they write.
  struct Views {
    bool name = true;     // "B3"
    bool display = true;  // as Lotus shows it
    bool fitted = true;   // the same at the column's width
    bool formula = true;  // a formula's text
  };
  void set_views(Views views) { views_ = views; }

  const zrz_sheet_facts& facts() const { return facts_; }
  uint8_t column_width(uint16_t column) const {
    return column < widths_.size() ? widths_[column] : 0;
  }
  struct Name {
    std::string name;
    zrz_range range;
  };
  const std::vector<Name>& names() const { return names_; }
  uint64_t skipped(uint16_t type) const;
  const std::string& format_name() const { return format_name_; }
  const std::string& message() const { return message_; }
  zrz_error error() const { return error_; }

  // At most this many named ranges are kept; further NAME records are
  // counted as skipped.
  static constexpr std::size_t MAX_NAMES = 4096;

 private:
  zrz_error fail(zrz_error error, std::string message);
  // Keeps the error just met for the next call, so that the cell read
  // before it is given first.
  void hold_error();
  // The next record from the source, or the one put back; false at the end
  // of the bytes or on an error (error_ says which).
  bool pull(Record& record);
  // What one record does: true when it made a cell.
  bool take(const Record& record);
  bool take_cell(const Record& record);
  bool take_works_cell(const Record& record);
  void take_formula(const Record& record);
  void finish_cell(uint8_t format, uint16_t column, uint16_t row, uint64_t offset);
  std::string decoded(std::string_view bytes);
  void choose_page(std::string_view bytes);
  void take_converter_shape();

  RecordSource source_;
  Settings settings_;
  Views views_;
  codepages::Page page_ = codepages::Page::cp437;
  // A document converter's worksheet: MARGINS after BOF, with only page
  // texts and column widths between them.
  bool converter_shape_ = false;
  bool works_ = false;           // Microsoft Works for Windows: its own cell layout
  uint16_t bof_type_ = 0;        // the first record's type
  bool deciding_shape_ = false;  // only page texts and widths read so far
  bool page_fixed_ = false;      // the page no longer changes

  zrz_sheet_facts facts_{};
  std::array<uint8_t, 256> widths_{};
  std::vector<Name> names_;
  std::map<uint16_t, uint64_t> skipped_;
  std::string header_, footer_;
  std::string header_bytes_, footer_bytes_;  // as the records hold them
  std::string format_name_;
  std::string message_;
  zrz_error error_ = ZRZ_OK;
  bool ended_ = false;
  zrz_error held_error_ = ZRZ_OK;
  std::string held_message_;

  Record held_{};  // a record read past a FORMULA, to be taken next
  bool holding_ = false;
  std::vector<uint8_t> bof_body_;  // for next_record(), which shows BOF too
  bool bof_pending_ = true;
  bool records_only_ = false;  // next_record(): no record joined to another
  zrz_record record_{};
  std::array<std::string, 256> format_names_;  // filled as formats are met

  zrz_cell cell_{};
  std::string name_, text_, display_, fitted_, date_, formula_, number_text_;
  std::vector<uint8_t> code_;
  bool formula_complete_ = false;
};

// "A", "B", ... "Z", "AA", ... "IV".
std::string column_letters(uint16_t column);

}  // namespace zrz::reader
