// The cells of a worksheet written in any order (ZRZ_ORDER_ANY): each
// cell's whole record is held with its row and column; past the memory
// limit the held records go, sorted, to a temporary file (a run). At close
// the runs and what is still held are merged in row and column order (a
// cell written twice keeps the order of its writes), so that the records
// leave exactly as they would had the cells been written in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "include/zrz20t/common.h"

namespace zrz::writer {

class HeldCells {
 public:
  explicit HeldCells(std::size_t limit) : limit_(limit) {}
  ~HeldCells();
  HeldCells(const HeldCells&) = delete;
  HeldCells& operator=(const HeldCells&) = delete;

  // Holds a record (may spill the held ones to a run first). A failed
  // spill's error (its reason noted); std::bad_alloc when memory runs out.
  zrz_error hold(uint32_t row, uint16_t column, const uint8_t* record, std::size_t size);

  // Every record in row and column order, handed to emit, which returns
  // false to stop. The error of reading a run back, ZRZ_OK otherwise.
  using Emit =
      std::function<bool(uint32_t row, uint16_t column, const uint8_t* record, std::size_t size)>;
  zrz_error drain(const Emit& emit);

 private:
  struct Entry {
    uint32_t row;
    uint16_t column;
    uint32_t size;
    std::size_t offset;
  };
  zrz_error spill();
  void sort_entries();

  std::size_t limit_;
  std::vector<uint8_t> bytes_;
  std::vector<Entry> entries_;
  std::vector<std::FILE*> runs_;
};

}  // namespace zrz::writer
