// Cells that come out of row order (Lotus 1-2-3 saves its cells column by
// column), gathered and given back row by row in bounded memory: held in
// memory up to a bound, then in a temporary file, read back a band of rows
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zrz::reader {

class RowSpill {
 public:
  // bound: the bytes of fields (and their bookkeeping) held in memory at
  // most, at least the largest row's.
  explicit RowSpill(std::size_t bound = std::size_t{32} << 20);
  ~RowSpill();
  RowSpill(const RowSpill&) = delete;
  RowSpill& operator=(const RowSpill&) = delete;

  // Keeps a cell's field; a later field of the same cell replaces it. False
  // when the temporary file cannot be written.
  bool add(uint32_t row, uint16_t column, std::string_view field);

  struct Field {
    uint16_t column;
    std::string_view text;
  };
  // Calls row_done(row, fields) for every row from 0 to the last row given,
  // in order, with its fields by column (none for a row without cells);
  // stops when it returns false. False when row_done did, or the file could
  // not be read back.
  template <typename RowDone>
  bool give_rows(RowDone row_done);

  bool empty() const { return rows_.empty(); }

 private:
  struct Entry {
    uint32_t row;
    uint16_t column;
    uint32_t order;  // of arrival, so that the last field of a cell wins
    std::size_t at, length;
  };
  static constexpr std::size_t ENTRY_COST = sizeof(Entry);

  bool spill_memory();
  // Fills entries_ and arena_ with the rows [first, end) from the file.
  bool load_band(uint32_t first, uint32_t end);
  void sort_entries();

  std::size_t bound_;
  std::vector<uint64_t> rows_;  // the bytes each row holds
  std::vector<Entry> entries_;
  std::string arena_;
  std::size_t held_ = 0;  // bytes in memory, fields and entries
  uint32_t order_ = 0;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

template <typename RowDone>
bool RowSpill::give_rows(RowDone row_done) {
  std::vector<Field> fields;
  const auto give = [&](uint32_t first, uint32_t end) {
    sort_entries();
    std::size_t i = 0;
    for (uint32_t row = first; row < end; ++row) {
      fields.clear();
      for (; i < entries_.size() && entries_[i].row == row; ++i) {
        const Entry& e = entries_[i];
        const std::string_view text(arena_.data() + e.at, e.length);
        if (!fields.empty() && fields.back().column == e.column) {
          fields.back().text = text;  // the later field of the cell
        } else {
          fields.push_back({e.column, text});
        }
      }
      if (!row_done(row, fields)) return false;
    }
    return true;
  };
  const auto last = static_cast<uint32_t>(rows_.size());
  if (file_ == nullptr) return give(0, last);
  if (failed_) return false;
  for (uint32_t first = 0; first < last;) {
    uint32_t end = first + 1;
    uint64_t bytes = rows_[first];
    while (end < last && bytes + rows_[end] <= bound_) bytes += rows_[end++];
    if (!load_band(first, end) || !give(first, end)) return false;
    first = end;
  }
  return true;
}

}  // namespace zrz::reader
