/*
 * Turns delimited text, fed in blocks of whatever size, into one or more worksheets. feed()
 * gathers a first stretch of input until detect() can settle separator, encoding and decimal mark
 * and start the reader, which then calls back row_start(), field() and row_end(). These hold the
 * first rows until release() has decided on header, text columns and widths and replayed them;
 * later fields pass straight to write_field(). Fields past a worksheet's limits go to further
 * worksheets opened by the host. The first error stays in error_ and stops the later steps;
 * finish() or abandon() closes the worksheets and completes the report.
 */
#include "toolkit/tables/table_conversion.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "toolkit/tables/format_sniff.h"
#include "toolkit/tables/part_formula.h"
#include "toolkit/writer/worksheet_writer.h"

namespace zrz::plaintext {
namespace {

// The input looked at to guess its kind: 64 KB, and further while they
// hold fewer than SNIFF_LINES lines of the table (a wide matrix's header
// line alone can pass 64 KB), up to SNIFF_MAX_BYTES.
constexpr std::size_t SNIFF_BYTES = 64 * 1024;
constexpr uint64_t SNIFF_LINES = 3;
constexpr std::size_t SNIFF_MAX_BYTES = 16 * 1024 * 1024;
// The first rows held to size the columns and tell a header.
constexpr uint64_t HOLD_ROWS = 100;
constexpr std::size_t HOLD_BYTES = 1024 * 1024;

constexpr uint32_t SHEET_COLUMNS = ZRZ_MAX_COLUMNS;
constexpr std::size_t MIN_WIDTH = 4;
constexpr std::size_t MAX_WIDTH = 60;

std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

int32_t c_kind(TableKind kind) {
  switch (kind) {
    case TableKind::csv:
      return ZRZ_TABLE_CSV;
    case TableKind::tsv:
      return ZRZ_TABLE_TSV;
    case TableKind::text:
      break;
  }
  return ZRZ_TABLE_TEXT;
}

char delimiter_of(const TableOptions& o) {
  if (o.delimiter != '\0') return o.delimiter;
  return o.kind == TableKind::csv ? ',' : '\t';
}

int32_t c_encoding(TextEncoding e) {
  switch (e) {
    case TextEncoding::utf8:
      break;
    case TextEncoding::latin1:
      return ZRZ_ENCODING_LATIN1;
    case TextEncoding::cp1252:
      return ZRZ_ENCODING_CP1252;
    case TextEncoding::utf16le:
    case TextEncoding::utf16be:
      return ZRZ_ENCODING_UTF16;
  }
  return ZRZ_ENCODING_UTF8;
}

int32_t c_binary(BinaryKind b) {
  switch (b) {
    case BinaryKind::none:
      break;
    case BinaryKind::zip:
      return ZRZ_TABLE_BINARY_ZIP;
    case BinaryKind::ole:
      return ZRZ_TABLE_BINARY_OLE;
    case BinaryKind::worksheet:
      return ZRZ_TABLE_BINARY_WORKSHEET;
    case BinaryKind::gzip:
      return ZRZ_TABLE_BINARY_GZIP;
    case BinaryKind::pdf:
      return ZRZ_TABLE_BINARY_PDF;
    case BinaryKind::utf16:
      return ZRZ_TABLE_BINARY_UTF16;
    case BinaryKind::nul:
      return ZRZ_TABLE_BINARY_NUL;
  }
  return ZRZ_TABLE_BINARY_NONE;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// Takes over the first worksheet, which close_parts() closes or discards like those the host
// opens. With neither kind nor encoding to find, the reader starts here and feed() skips the look.
TableConversion::TableConversion(ConversionOptions options, zrz_worksheet* first, PartHost* host)
    : options_(std::move(options)), host_(host), header_labels_(options_.charset) {
  Sheet s;
  s.sheet = first;
  s.part.first_column = 1;
  s.part.first_row = 1;
  sheets_.push_back(s);
  next_index_ = 1;
  if (!options_.detect_kind && !options_.detect_encoding) start_reading(options_.table.kind);
}

// Does nothing after finish(), which leaves sheets_ empty; otherwise the open worksheets are
// discarded.
TableConversion::~TableConversion() { abandon(ZRZ_ERROR_STOPPED); }

// Takes ZRZ_OK without effect, so callers can pass a call's result in untested.
void TableConversion::fail(zrz_error e) {
  if (error_ == ZRZ_OK) error_ = e;
}

bool TableConversion::can_split() const {
  return options_.on_limit == LimitAction::split && host_ != nullptr && host_->can_open();
}

void TableConversion::start_reading(TableKind kind) {
  options_.table.kind = kind;
  report_.kind = c_kind(kind);
  report_.delimiter = static_cast<unsigned char>(delimiter_of(options_.table));
  report_.decimal_comma = options_.types.decimal_comma ? 1 : 0;
  report_.encoding = c_encoding(options_.table.encoding);
  reader_.emplace(options_.table, static_cast<TableSink&>(*this));
}

// A true whole means that the input ended within the look. On failure no reader is made, and
// error_ keeps feed() and finish() from using one.
void TableConversion::detect(bool whole) {
  DetectionGiven given = options_.given;
  if (!options_.detect_kind) {
    // The kind is the user's: only the encoding is looked for.
    given.delimiter = delimiter_of(options_.table);
    given.decimal_given = true;
  }
  const Detection d = detect_input(sniff_, whole, given);
  if (options_.detect_kind && d.what != Detection::What::table) {
    if (d.what == Detection::What::undecided) {
      std::memcpy(report_.delimiter_candidates, d.candidates.data(),
                  std::min(d.candidates.size(), sizeof report_.delimiter_candidates - 1));
      fail(ZRZ_ERROR_UNDECIDED_DELIMITER);
    } else {
      report_.binary =
          d.what == Detection::What::document ? ZRZ_TABLE_BINARY_DOCUMENT : c_binary(d.binary);
      fail(ZRZ_ERROR_NOT_A_TABLE);
    }
    return;
  }
  // UTF-16 found in the content replaces even an encoding the user gave; other findings count when
  // the encoding was to be detected.
  if (options_.detect_encoding || d.encoding == TextEncoding::utf16le ||
      d.encoding == TextEncoding::utf16be) {
    options_.table.encoding = d.encoding;
  }
  if (d.encoding_guessed && options_.detect_encoding) report_.guessed |= ZRZ_TABLE_GUESSED_ENCODING;
  // Pure ASCII so far reads alike as UTF-8 and Windows-1252, so with more input to come the choice
  // is left to feed_reader().
  encoding_open_ = options_.detect_encoding && d.ascii && !whole;
  TableKind kind = options_.table.kind;
  if (options_.detect_kind) {
    kind = d.kind;
    if (options_.given.delimiter == '\0') {
      options_.table.delimiter = d.delimiter;
      report_.guessed |= d.one_column ? ZRZ_TABLE_GUESSED_ONE_COLUMN : ZRZ_TABLE_GUESSED_DELIMITER;
    }
    if (!options_.given.decimal_given && d.decimal_comma) {
      options_.types.decimal_comma = true;
      report_.guessed |= ZRZ_TABLE_GUESSED_DECIMAL;
    }
    if (!options_.given.decimal_given && d.decimal_doubt) {
      report_.guessed |= ZRZ_TABLE_GUESSED_DECIMAL_DOUBT;
    }
    // A decimal point was assumed here, so labels that a decimal comma would read as numbers get
    // counted. A table with a comma separator, a single column or no type inference is not
    // watched.
    watch_decimal_comma_ = !options_.given.decimal_given && !options_.types.decimal_comma &&
                           !d.one_column && d.delimiter != ',' && !options_.types.no_inference;
  }
  if (options_.detect_kind && d.one_column) {
    report_.spaced_fields = d.spaced_fields;
    if (d.open_quote_line > 0)
      look_open_quote_line_ = options_.given.skip_lines + d.open_quote_line;
  }
  start_reading(kind);
  const std::string held = std::move(sniff_);
  sniff_ = std::string();
  reader_->feed(reinterpret_cast<const uint8_t*>(held.data()), held.size());
}

// The input after the look; while the encoding is open, the first byte
// past ASCII decides it: UTF-8 when the bytes from it to the line's end
// are UTF-8, else
// Windows-1252, which reads everything before it alike.
void TableConversion::feed_reader(const uint8_t* data, std::size_t size) {
  if (encoding_open_) {
    const auto* high = std::find_if(data, data + size, [](uint8_t b) { return b >= 0x80; });
    if (high != data + size) {
      encoding_open_ = false;
      const std::size_t ascii = static_cast<std::size_t>(high - data);
      // The ASCII stretch goes in first, so that a change of encoding takes effect exactly at the
      // first high byte.
      reader_->feed(data, ascii);
      data += ascii;
      size -= ascii;
      // The bytes from there to the line's end (4 KB at most) decide.
      const auto* const window = data + std::min<std::size_t>(size, 4096);
      const auto* line_end = std::find(data, window, '\n');
      const std::string_view rest(reinterpret_cast<const char*>(data),
                                  static_cast<std::size_t>(line_end - data));
      // With a line end found, a character cut short before it is an error; at the window's end it
      // may go on in what follows and counts as valid.
      if (!is_utf8(rest, line_end != window)) {
        options_.table.encoding = TextEncoding::cp1252;
        reader_->read_on_as(TextEncoding::cp1252);
        report_.encoding = c_encoding(TextEncoding::cp1252);
        report_.guessed |= ZRZ_TABLE_GUESSED_ENCODING;
      }
    }
  }
  reader_->feed(data, size);
}

// Before the reader exists, input collects in sniff_, first up to SNIFF_BYTES and then, while too
// few lines are whole, up to SNIFF_MAX_BYTES. After an error or finish() the input is dropped and
// error_ returned.
zrz_error TableConversion::feed(const uint8_t* data, std::size_t size) {
  if (error_ != ZRZ_OK || finished_ || size == 0) return error_;
  if (!reader_) {
    const std::size_t want = sniff_.size() < SNIFF_BYTES ? SNIFF_BYTES : SNIFF_MAX_BYTES;
    const std::size_t take = std::min(size, want - sniff_.size());
    sniff_.append(reinterpret_cast<const char*>(data), take);
    count_sniffed_lines();
    data += take;
    size -= take;
    if (sniff_.size() < SNIFF_BYTES) return error_;
    if (sniff_lines_ < SNIFF_LINES && sniff_.size() < SNIFF_MAX_BYTES) {
      // Goes one call deep at most, since the larger limit applies there: of a first block of 100
      // KB with one long line, 64 KB are taken here and 36 KB by the inner call, which then waits
      // for more.
      if (size > 0) return feed(data, size);
      return error_;
    }
    detect(false);
    if (error_ != ZRZ_OK || size == 0) return error_;
  }
  feed_reader(data, size);
  return error_;
}

// The lines the look has whole, those the table leaves out not counted;
// in UTF-16 a line end's byte 0x0A is counted alike.
void TableConversion::count_sniffed_lines() {
  const DetectionGiven& g = options_.given;
  for (; sniff_scanned_ < sniff_.size(); ++sniff_scanned_) {
    const char c = sniff_[sniff_scanned_];
    if (sniff_line_start_) {
      sniff_line_comment_ = g.comment != '\0' && c == g.comment;
      sniff_line_start_ = false;
    }
    if (c != '\n') continue;
    if (sniff_line_number_++ >= g.skip_lines && !sniff_line_comment_) ++sniff_lines_;
    sniff_line_start_ = true;
  }
}

// The table's events, held while the first rows come, then written.

void TableConversion::row_start(uint64_t row) {
  if (error_ != ZRZ_OK) return;
  if (holding_) {
    held_rows_.push_back(row);
    row_open_ = true;
  } else {
    write_row_start(row);
  }
}

void TableConversion::field(uint32_t column, std::string_view text) {
  if (error_ != ZRZ_OK) return;
  report_.columns = std::max(report_.columns, column == UINT32_MAX ? column : column + 1);
  // The last field's place gives the row's width, which row_end() compares; UINT32_MAX is kept as
  // it is, since adding 1 would wrap to 0.
  row_fields_ = column == UINT32_MAX ? column : column + 1;
  if (column >= ZRZ_TABLE_MAX_COLUMNS) {
    // No worksheet holds a field past the widest table, empty or not: the
    // conversion ends at the limit, holding nothing of the row past it, and
    // reads no further.
    if (holding_) release();
    if (error_ == ZRZ_OK) {
      report_.limit_row = row_ + 1;
      report_.limit_column = column == UINT32_MAX ? column : column + 1;
      fail(ZRZ_ERROR_TOO_MANY_COLUMNS);
    }
    return;
  }
  // What is held stays within HOLD_BYTES, the fields' places counted: a
  // first row wider than that is written as it comes.
  if (holding_ &&
      held_text_.size() + text.size() + (held_.size() + 1) * sizeof(HeldField) > HOLD_BYTES) {
    // The replay includes this row's start and earlier fields, so the field that did not fit can
    // be written right after them.
    release();
    if (error_ != ZRZ_OK) return;
  }
  if (holding_) {
    hold_field(column, text);
  } else {
    write_field(column, text);
  }
}

void TableConversion::row_end() {
  if (error_ != ZRZ_OK) return;
  if (rows_read_++ == 0) {
    report_.first_row_fields = row_fields_;
  } else if (row_fields_ != report_.first_row_fields) {
    // rows_read_ is already raised, so rows count from 1: for rows of 3, 3 and 2 fields,
    // first_ragged_row becomes 3 and first_ragged_fields 2.
    if (report_.ragged_rows++ == 0) {
      report_.first_ragged_row = rows_read_;
      report_.first_ragged_fields = row_fields_;
    }
  }
  row_fields_ = 0;
  if (!holding_) return;
  row_open_ = false;
  if (++held_row_count_ >= HOLD_ROWS) release();
}

// Stores an index into held_rows_, not the table's row number, and no text offset: code that walks
// held_ must add up the sizes from the front, passing over no field.
void TableConversion::hold_field(uint32_t column, std::string_view text) {
  held_.push_back({held_rows_.size() - 1, column, static_cast<uint32_t>(text.size())});
  held_text_.append(text);
}

// Order matters: the header decision steers how row 0 is written, the text columns must be in
// options_.types before typer_ is built from them, and the widths are needed by worksheets the
// replay may open.
void TableConversion::release() {
  holding_ = false;
  auto each_field = [&](auto&& on_row_start, auto&& on_field, auto&& on_row_end) {
    std::size_t f = 0;
    std::size_t at = 0;
    for (std::size_t r = 0; r < held_rows_.size() && error_ == ZRZ_OK; ++r) {
      on_row_start(held_rows_[r]);
      for (; f < held_.size() && held_[f].row == r && error_ == ZRZ_OK; ++f) {
        on_field(held_[f].column, std::string_view(held_text_).substr(at, held_[f].size));
        at += held_[f].size;
      }
      // The last row may still be open: its further fields follow as they come.
      if (r + 1 < held_rows_.size() || !row_open_) on_row_end();
    }
  };
  header_ = decide_header();
  report_.header = header_ ? 1 : 0;
  resolve_text_columns();
  if (error_ != ZRZ_OK) return;
  typer_.emplace(options_.types, options_.charset);
  measure_widths();
  Sheet& first = sheets_[0];
  // Covers the first worksheet's columns; open_part() sets those of later ones. Width 0 marks a
  // column with no held field, as a measured one is at least MIN_WIDTH.
  for (uint32_t c = 0; c < SHEET_COLUMNS && c < widths_.size() && error_ == ZRZ_OK; ++c) {
    if (widths_[c] != 0) fail(zrz_worksheet_set_column_width(first.sheet, c, widths_[c]));
  }
  each_field([&](uint64_t row) { write_row_start(row); },
             [&](uint32_t c, std::string_view t) { write_field(c, t); }, [] {});
  held_ = {};
  held_text_ = std::string();
  held_rows_ = {};
}

// The fields of the first held row, when there are rows after it.
bool TableConversion::decide_header() {
  if (held_rows_.empty()) return false;
  if (options_.header != HeaderMode::detect) return options_.header == HeaderMode::present;
  if (!options_.text_column_names.empty()) return true;
  if (held_rows_.size() < 2) return false;
  auto typed = [&](std::string_view text) {
    return date_of(text, options_.types.dates) || number_of(text, options_.types);
  };
  std::vector<bool> labelled;  // the header row's columns with a name
  std::size_t at = 0;
  std::size_t f = 0;
  for (; f < held_.size() && held_[f].row == 0; ++f) {
    const std::string_view text = std::string_view(held_text_).substr(at, held_[f].size);
    at += held_[f].size;
    if (text.empty()) continue;
    if (typed(text)) return false;
    if (labelled.size() <= held_[f].column) labelled.resize(held_[f].column + 1);
    labelled[held_[f].column] = true;
  }
  for (; f < held_.size(); ++f) {
    const std::string_view text = std::string_view(held_text_).substr(at, held_[f].size);
    at += held_[f].size;
    const uint32_t c = held_[f].column;
    // One typed field under a name is enough: Item;Price above Bolt;12 makes a header, Item;Metal
    // above Bolt;steel does not.
    if (c < labelled.size() && labelled[c] && !text.empty() && typed(text)) return true;
  }
  return false;
}

void TableConversion::resolve_text_columns() {
  if (options_.text_column_names.empty() || held_rows_.empty()) return;
  std::vector<bool>& text = options_.types.text_columns;
  for (const auto& [place, name] : options_.text_column_names) {
    bool found = false;
    std::size_t at = 0;
    for (std::size_t f = 0; f < held_.size() && held_[f].row == 0; ++f) {
      const std::string_view field = std::string_view(held_text_).substr(at, held_[f].size);
      at += held_[f].size;
      if (trimmed(field) != trimmed(name)) continue;
      if (text.size() <= held_[f].column) text.resize(held_[f].column + 1);
      text[held_[f].column] = true;
      found = true;
    }
    if (!found) {
      report_.unknown_column = place;
      fail(ZRZ_ERROR_UNKNOWN_COLUMN);
      return;
    }
  }
}

void TableConversion::measure_widths() {
  std::size_t at = 0;
  for (const HeldField& f : held_) {
    // One more than the characters: Price gives 6, an empty field the least of 4, a text of 80
    // characters the limit of 60.
    const std::size_t shown = std::clamp(
        characters(std::string_view(held_text_).substr(at, f.size)) + 1, MIN_WIDTH, MAX_WIDTH);
    at += f.size;
    if (widths_.size() <= f.column) widths_.resize(f.column + 1, 0);
    widths_[f.column] = std::max<uint8_t>(widths_[f.column], static_cast<uint8_t>(shown));
  }
}

// Writing, row by row.

void TableConversion::write_row_start(uint64_t row) {
  row_ = row;
  if (row == 0) return;
  if (++sheet_row_ < options_.max_rows) return;
  // Past the worksheet's last row: the next cell starts new worksheets.
  new_row_part_ = true;
  // Row 0 is set aside for the repeated header. With max_rows 100 and a header, table rows 0 to 99
  // fill the first part and rows 100 to 198 the second, at worksheet rows 1 to 99.
  sheet_row_ = header_ ? 1 : 0;
  part_first_row_ = row;
}

void TableConversion::write_field(uint32_t column, std::string_view text) {
  if (text.empty()) return;
  // The common cell, in the first worksheet's columns of an open part below
  // the header, goes straight to the writer.
  if (column < SHEET_COLUMNS && !new_row_part_ && !(header_ && row_ == 0) && !sheets_.empty() &&
      sheets_[0].sheet != nullptr) {
    const TypedField cell = typer_->type(column, text);
    if (watch_decimal_comma_ && cell.kind == FieldKind::label) watch_label(column, text);
    write_cell(sheets_[0].sheet, static_cast<uint16_t>(column), column, cell);
    return;
  }
  write_field_elsewhere(column, text);
}

// Out of line, so that the common cell's way above stays short.
#if defined(__GNUC__)
[[gnu::noinline]]
#endif
void TableConversion::write_field_elsewhere(uint32_t column, std::string_view text) {
  auto past_limit = [&](zrz_error e) {
    report_.limit_row = row_ + 1;
    report_.limit_column = column == UINT32_MAX ? column : column + 1;
    fail(e);
  };
  // Reached by the first filled cell past the row limit. close_parts() empties sheets_, so
  // sheet_for() has to open worksheets afresh for the new row part.
  if (new_row_part_) {
    if (!can_split()) {
      past_limit(ZRZ_ERROR_TOO_MANY_ROWS);
      return;
    }
    close_parts(ZRZ_OK);
    if (error_ != ZRZ_OK) return;
    ++row_part_;
    new_row_part_ = false;
  }
  // If a worksheet has 256 columns, column 300 lands in column part 1 at worksheet column 44.
  const uint32_t column_part = column / SHEET_COLUMNS;
  if (column >= ZRZ_TABLE_MAX_COLUMNS || (column_part > 0 && (!can_split()))) {
    past_limit(ZRZ_ERROR_TOO_MANY_COLUMNS);
    return;
  }
  zrz_worksheet* const ws = sheet_for(column_part);
  if (ws == nullptr) return;
  const auto sheet_column = static_cast<uint16_t>(column % SHEET_COLUMNS);
  zrz_error e;
  // Header fields skip typing, so a name such as 2024 stays a label. Their encoded text is kept
  // for write_header(), which repeats it on worksheets opened later.
  if (header_ && row_ == 0) {
    const std::string_view label = header_labels_.encode(text);
    header_cells_.emplace_back(column, static_cast<uint32_t>(label.size()));
    header_bytes_.append(label);
    e = writer::write_label_text(ws, sheet_row_, sheet_column, label, '\'');
  } else {
    const TypedField cell = typer_->type(column, text);
    if (watch_decimal_comma_ && cell.kind == FieldKind::label) watch_label(column, text);
    write_cell(ws, sheet_column, column, cell);
    return;
  }
  if (e != ZRZ_OK) {
    fail(e);
    return;
  }
  ++report_.cells;
}

namespace {

// The errors of a formula's text, after which the field is written as the
// label it is.
bool formula_fault(zrz_error e) {
  return e == ZRZ_ERROR_FORMULA_SYNTAX || e == ZRZ_ERROR_UNKNOWN_FUNCTION ||
         e == ZRZ_ERROR_ARGUMENT_COUNT || e == ZRZ_ERROR_BAD_REFERENCE ||
         e == ZRZ_ERROR_FORMULA_TOO_LONG;
}

}  // namespace

// A label that a decimal comma reads as a number (3,50  1.234,56): the
// decimal point was guessed from lines that showed none.
void TableConversion::watch_label(uint32_t column, std::string_view text) {
  const std::vector<bool>& text_columns = options_.types.text_columns;
  if (text.find(',') == std::string_view::npos ||
      (column < text_columns.size() && text_columns[column])) {
    return;
  }
  TypeOptions comma = options_.types;
  comma.decimal_comma = true;
  if (!number_of(text, comma)) return;
  if (report_.decimal_comma_labels++ == 0) report_.first_decimal_comma_row = row_ + 1;
}

bool TableConversion::formula_column(uint32_t column) const {
  const std::vector<bool>& text = options_.types.text_columns;
  return options_.formulas && !options_.types.no_inference &&
         !(column < text.size() && text[column]);
}

void TableConversion::write_cell(zrz_worksheet* ws, uint16_t sheet_column, uint32_t column,
                                 const TypedField& cell) {
  zrz_error e = ZRZ_OK;
  bool written = false;
  if (cell.kind == FieldKind::label && cell.label.starts_with('=') && formula_column(column)) {
    // Its references name cells of the whole table: moved to the cells
    // they mean in this worksheet, or the formula stays a label.
    PartPlace place;
    // The table row that worksheet row 0 would hold if rows ran on without a header: table row 100
    // at worksheet row 1 gives 99, the value formula_in_part() subtracts.
    place.first_row = static_cast<int64_t>(row_) - static_cast<int64_t>(sheet_row_);
    place.first_column = static_cast<int64_t>(column) - sheet_column;
    place.header = header_;
    // The full height, not the rows written so far, so references to rows still to come are
    // accepted.
    place.rows = options_.max_rows;
    place.columns = SHEET_COLUMNS;
    const std::optional<std::string> text = formula_in_part(cell.label, place);
    if (!text) {
      ++report_.formula_part_labels;
    } else {
      // The cached value 0 until a reader recalculates.
      e = writer::write_formula_text(ws, sheet_row_, sheet_column, *text, 0.0,
                                     cell_format::GENERAL);
      // Faults in the formula's text leave written false, and e is then replaced by the label's
      // result; other errors count as written, which skips the label and lets fail() record them.
      written = !formula_fault(e);
      if (!written) ++report_.formula_labels;
    }
  }
  if (!written) {
    e = cell.kind == FieldKind::label
            ? writer::write_label_text(ws, sheet_row_, sheet_column, cell.label, '\'')
            : writer::write_number_byte(ws, sheet_row_, sheet_column, cell.value, cell.format);
  }
  if (e != ZRZ_OK) {
    fail(e);
    return;
  }
  ++report_.cells;
}

// Opens worksheets on first use. Growing sheets_ leaves column parts without a cell at null, and
// close_parts() passes over them; a null result means that open_part() has set error_.
zrz_worksheet* TableConversion::sheet_for(uint32_t column_part) {
  if (sheets_.size() <= column_part) sheets_.resize(column_part + 1);
  if (sheets_[column_part].sheet == nullptr) open_part(column_part);
  return sheets_[column_part].sheet;
}

void TableConversion::open_part(uint32_t column_part) {
  Sheet s;
  s.part.index = next_index_;
  s.part.row_part = row_part_;
  s.part.column_part = column_part;
  s.part.first_column = column_part * SHEET_COLUMNS + 1;
  s.part.first_row = row_part_ == 0 ? 1 : part_first_row_ + 1;
  zrz_worksheet* ws = nullptr;
  const zrz_error e = host_->open(s.part, &ws);
  if (e != ZRZ_OK || ws == nullptr) {
    fail(e != ZRZ_OK ? e : ZRZ_ERROR_NULL_ARGUMENT);
    return;
  }
  ++next_index_;
  s.sheet = ws;
  const uint32_t first = column_part * SHEET_COLUMNS;
  for (uint32_t c = first; c < first + SHEET_COLUMNS && c < widths_.size(); ++c) {
    if (widths_[c] != 0) fail(zrz_worksheet_set_column_width(ws, c - first, widths_[c]));
  }
  // Stored even after a width could not be set, so that close_parts() still disposes of the
  // worksheet.
  sheets_[column_part] = s;
  // The header heads every worksheet opened after its row.
  if (header_ && (row_ > 0 || row_part_ > 0)) write_header(sheets_[column_part]);
}

void TableConversion::write_header(Sheet& s) {
  const uint32_t first = s.part.column_part * SHEET_COLUMNS;
  std::size_t at = 0;
  for (const auto& [column, size] : header_cells_) {
    const std::string_view label = std::string_view(header_bytes_).substr(at, size);
    // Advanced before the column test, as skipped labels also take up bytes in header_bytes_.
    at += size;
    if (column < first || column >= first + SHEET_COLUMNS) continue;
    fail(writer::write_label_text(s.sheet, 0, static_cast<uint16_t>(column - first), label, '\''));
  }
}

// Closes the open worksheets, or discards them when status is an error, and tells the host the
// outcome of each. If a close fails midway, the worksheets after it are discarded while those
// before it stay closed and counted.
void TableConversion::close_parts(zrz_error status) {
  for (Sheet& s : sheets_) {
    if (s.sheet == nullptr) continue;
    // A worksheet of a table that failed is no share of it: its path is
    // left as it was.
    zrz_error closed = ZRZ_OK;
    if (status == ZRZ_OK) {
      closed = zrz_worksheet_close(s.sheet);
    } else {
      writer::discard(s.sheet);
    }
    s.sheet = nullptr;
    const zrz_error e = status != ZRZ_OK ? status : closed;
    if (e == ZRZ_OK) ++report_.worksheets;
    if (host_ != nullptr) host_->closed(s.part, e);
    if (status == ZRZ_OK && closed != ZRZ_OK) {
      fail(closed);
      status = closed;  // the parts still open failed with it
    }
  }
  sheets_.clear();
}

// The order counts: a short input is looked at first, the reader may then still deliver its last
// rows, and held rows are released after that. Closing can fail too, so error_ is read last. A
// second call returns the same result.
zrz_error TableConversion::finish() {
  if (finished_) return error_;
  if (error_ == ZRZ_OK && !reader_) detect(true);
  if (error_ == ZRZ_OK) reader_->finish();
  if (error_ == ZRZ_OK && holding_) release();
  finished_ = true;
  close_parts(error_);
  fill_report();
  return error_;
}

// An earlier error outlasts the reason given here; a second call, or one after finish(), returns
// at once.
void TableConversion::abandon(zrz_error why) {
  if (finished_ && sheets_.empty()) return;
  finished_ = true;
  fail(why);
  close_parts(error_);
  fill_report();
}

// Assigns totals instead of adding to them, so a repeated call counts nothing twice. Without a
// reader, as after a failed detect(), the fields taken from its statistics keep their earlier
// values.
void TableConversion::fill_report() {
  if (reader_) {
    const TableStats& s = reader_->stats();
    report_.rows = s.rows;
    report_.cut_labels = s.cut_fields;
    if (s.cut_fields > 0) {
      report_.first_cut_row = s.first_cut_row + 1;
      report_.first_cut_column = s.first_cut_column + 1;
    }
    report_.invalid_bytes = s.invalid;
    report_.first_invalid_line = s.first_invalid_line;
    report_.skipped_lines = s.skipped_lines;
    report_.unclosed_quote_line =
        s.unclosed_quote_line != 0 ? s.unclosed_quote_line : look_open_quote_line_;
  }
  const LabelStats& h = header_labels_.stats();
  const LabelStats none;
  const LabelStats& t = typer_ ? typer_->label_stats() : none;
  report_.replaced = h.replaced + t.replaced;
  // The header row comes before the typed cells, so its first replaced character is the earlier
  // one.
  report_.first_replaced =
      static_cast<uint32_t>(h.replaced > 0 ? h.first_replaced : t.first_replaced);
  report_.spaced = h.spaced + t.spaced;
}

}  // namespace zrz::plaintext
