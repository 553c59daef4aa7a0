// A plain-text table converted into worksheets: the table reader's fields,
// typed by the field typer, written by the worksheet writer. The first rows
// are held to size the columns and to tell a header; after them every row
// is written as it comes, so memory stays the same whatever the table's
// size. Cells past a worksheet's last row or column go to further
// worksheets that the host opens, or end the conversion with an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "include/zrz20t/table.h"
#include "toolkit/tables/code_page.h"
#include "toolkit/tables/field_type.h"
#include "toolkit/tables/format_sniff.h"
#include "toolkit/tables/table_reader.h"

namespace zrz::plaintext {

enum class HeaderMode : uint8_t { detect, present, absent };
enum class LimitAction : uint8_t { split, stop };

struct ConversionOptions {
  TableOptions table;  // field_cap is the longest label
  // Look at the first bytes: for the kind, separator and decimal mark that
  // `given` leaves open (table.kind is then only the name's hint), or, with
  // a kind, for the encoding alone.
  bool detect_kind = false;
  bool detect_encoding = false;
  DetectionGiven given;
  TypeOptions types;  // text_columns holds those given by number
  // Found in the header: each with its place in the list the user gave.
  std::vector<std::pair<uint32_t, std::string>> text_column_names;
  Charset charset = Charset::common;
  HeaderMode header = HeaderMode::detect;
  LimitAction on_limit = LimitAction::split;
  uint32_t max_rows = ZRZ_TABLE_DEFAULT_ROWS;  // a repeated header counted
  bool formulas = false;                       // a field starting with = a formula, if it compiles
};

// Opens the worksheets of parts after the first, and hears of every part's
// end.
class PartHost {
 public:
  virtual ~PartHost() = default;
  // False when no further worksheet can be had: a table that needs one fails.
  virtual bool can_open() const = 0;
  virtual zrz_error open(const zrz_table_part& part, zrz_worksheet** sheet) = 0;
  virtual void closed(const zrz_table_part& part, zrz_error status) = 0;
};

class TableConversion final : private TableSink {
 public:
  // Takes first (its own from here on, unless the constructor throws);
  // host may be null: then the table must fit in first.
  TableConversion(ConversionOptions options, zrz_worksheet* first, PartHost* host);
  ~TableConversion() override;
  TableConversion(const TableConversion&) = delete;
  TableConversion& operator=(const TableConversion&) = delete;

  zrz_error feed(const uint8_t* data, std::size_t size);
  // Ends the input and closes every worksheet; the first error, if any.
  zrz_error finish();
  // Closes every worksheet as failed; why is the error unless an earlier
  // one came first.
  void abandon(zrz_error why = ZRZ_ERROR_STOPPED);

  const zrz_table_report& report() const { return report_; }
  // The first error, which every later call returns.
  zrz_error error() const { return error_; }

 private:
  struct Sheet {
    zrz_worksheet* sheet = nullptr;
    zrz_table_part part{};
  };

  // TableSink
  void row_start(uint64_t row) override;
  void field(uint32_t column, std::string_view text) override;
  void row_end() override;

  void start_reading(TableKind kind);
  void detect(bool whole);
  void count_sniffed_lines();
  void feed_reader(const uint8_t* data, std::size_t size);
  void hold_field(uint32_t column, std::string_view text);
  void release();
  bool decide_header();
  void resolve_text_columns();
  void measure_widths();
  void write_row_start(uint64_t row);
  void write_field(uint32_t column, std::string_view text);
  void write_field_elsewhere(uint32_t column, std::string_view text);  // new parts, the header
  // A typed field of the table's column; with formulas, a label starting
  // with = outside the text columns is tried as a formula first.
  void write_cell(zrz_worksheet* ws, uint16_t sheet_column, uint32_t column,
                  const TypedField& cell);
  bool formula_column(uint32_t column) const;
  void watch_label(uint32_t column, std::string_view text);
  zrz_worksheet* sheet_for(uint32_t column_part);
  void open_part(uint32_t column_part);
  void write_header(Sheet& s);
  void close_parts(zrz_error status);
  void fail(zrz_error e);
  bool can_split() const;
  void fill_report();

  ConversionOptions options_;
  PartHost* host_;
  zrz_error error_ = ZRZ_OK;
  bool finished_ = false;
  zrz_table_report report_{};

  // Detection: the first bytes, held.
  std::string sniff_;
  // The look saw ASCII alone: the encoding is decided at the first byte
  // past it, wherever it stands.
  bool encoding_open_ = false;
  // Decimal points guessed under a separator other than a comma: labels
  // that a decimal comma reads as numbers are counted.
  bool watch_decimal_comma_ = false;
  uint64_t look_open_quote_line_ = 0;  // read as one column: a quote the look never closed
  std::size_t sniff_scanned_ = 0;
  uint64_t sniff_lines_ = 0;
  uint64_t sniff_line_number_ = 0;
  bool sniff_line_start_ = true;
  bool sniff_line_comment_ = false;
  std::optional<TableReader> reader_;

  // The first rows, held: their fields' text one after another.
  bool holding_ = true;
  std::string held_text_;
  struct HeldField {
    uint64_t row;
    uint32_t column;
    uint32_t size;
  };
  std::vector<HeldField> held_;
  std::vector<uint64_t> held_rows_;  // row numbers, in order
  bool row_open_ = false;
  // The fields of the row being read and of the first row, for the rows of
  // another number.
  uint32_t row_fields_ = 0;
  uint64_t rows_read_ = 0;
  uint64_t held_row_count_ = 0;

  std::optional<FieldTyper> typer_;
  LabelEncoder header_labels_;
  bool header_ = false;
  std::vector<uint8_t> widths_;  // by the table's column, 0 where not measured
  // The header's labels, in the code page, for the parts after the first.
  std::string header_bytes_;
  std::vector<std::pair<uint32_t, uint32_t>> header_cells_;  // column, size

  // Writing.
  std::vector<Sheet> sheets_;  // by column part, of the current row part
  uint32_t row_part_ = 0;
  uint32_t next_index_ = 0;
  uint64_t row_ = 0;           // the table's row being written, from 0
  uint32_t sheet_row_ = 0;     // its row in the worksheets
  bool new_row_part_ = false;  // the row passed the limit: new parts for its cells
  uint64_t part_first_row_ = 0;
};

}  // namespace zrz::plaintext
