// Cells in any order (ZRZ_ORDER_ANY): held, spilled in sorted runs to
// temporary files past their memory, merged at close into the very bytes
// that writing the same cells in row and column order gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "include/zrz20t.h"

namespace {

int32_t append(void* out, const void* bytes, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return 0;
}

// One write: where, and what (the call itself).
struct Write {
  uint32_t row;
  uint16_t column;
  std::function<zrz_error(zrz_worksheet*, uint32_t, uint16_t)> call;
};

std::vector<Write> writes() {
  static const zrz_cell_format money{ZRZ_FORMAT_CURRENCY, 2};
  static const zrz_datetime day{2024, 3, 15, 8, 0, 0.0};
  std::vector<Write> w;
  // Some 11,000 cells of every kind over 1,500 rows and 12 columns, a few
  // cells written twice (both records stay, in the order written).
  for (uint32_t row = 0; row < 1500; row += 1 + row % 3) {
    for (uint16_t column = 0; column < 12; column += 1 + (row + column) % 2) {
      switch ((row + column) % 6) {
        case 0:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         return zrz_worksheet_write_number(s, r, c, r * 0.25 + c, nullptr);
                       }});
          break;
        case 1:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         const std::string text = "label " + std::to_string(r * 100 + c);
                         return zrz_worksheet_write_label(s, r, c, text.c_str());
                       }});
          break;
        case 2:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         // Relative references: compiled for the cell's place.
                         return zrz_worksheet_write_formula(s, r, c, "=SUM(A1:B2)*2", 1.5, &money);
                       }});
          break;
        case 3:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         return zrz_worksheet_write_string_formula(s, r, c, "+\"x\"&\"y\"", "xy",
                                                                   nullptr);
                       }});
          break;
        case 4:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         return zrz_worksheet_write_blank(s, r, c, &money);
                       }});
          break;
        default:
          w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                         return zrz_worksheet_write_date(s, r, c, &day, nullptr);
                       }});
      }
      if (row % 97 == 5 && column == 3) {
        w.push_back({row, column, [](zrz_worksheet* s, uint32_t r, uint16_t c) {
                       return zrz_worksheet_write_label_aligned(s, r, c, "again", ZRZ_ALIGN_RIGHT);
                     }});
      }
    }
  }
  return w;
}

std::string write_all(const std::vector<Write>& cells, int32_t order, uint32_t sort_memory,
                      bool widths_first) {
  zrz_worksheet_options o;
  zrz_worksheet_options_init(&o);
  o.cell_order = order;
  o.sort_memory = sort_memory;
  o.buffer_size = 4096;
  std::string bytes;
  zrz_worksheet* ws = nullptr;
  EXPECT_EQ(zrz_worksheet_open_writer(append, nullptr, &bytes, &o, &ws), ZRZ_OK);
  if (widths_first) {
    EXPECT_EQ(zrz_worksheet_set_column_widths(ws, 1, 3, 14), ZRZ_OK);
  }
  for (const Write& w : cells) EXPECT_EQ(w.call(ws, w.row, w.column), ZRZ_OK);
  if (!widths_first) {
    EXPECT_EQ(zrz_worksheet_set_column_widths(ws, 1, 3, 14), ZRZ_OK);
  }
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  return bytes;
}

TEST(WriterAnyOrder, CellsInAnyOrderGiveTheBytesOfTheSameCellsInOrder) {
  const std::vector<Write> in_order = writes();
  const std::string expected = write_all(in_order, ZRZ_ORDER_ROWS, 0, true);
  // More than twice the least memory in records alone: several runs.
  ASSERT_GT(expected.size(), 2 * ZRZ_MIN_SORT_MEMORY);
  // The same writes shuffled, the twice-written cells still in their order.
  std::vector<std::size_t> order(in_order.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::mt19937 random(20240315);
  std::shuffle(order.begin(), order.end(), random);
  // A cell's writes take the places its writes got, in their first order.
  std::map<std::pair<uint32_t, uint16_t>, std::vector<std::size_t>> of_cell;
  for (std::size_t k = 0; k < in_order.size(); ++k) {
    of_cell[{in_order[k].row, in_order[k].column}].push_back(k);
  }
  std::map<std::pair<uint32_t, uint16_t>, std::size_t> taken;
  for (std::size_t& k : order) {
    const std::pair<uint32_t, uint16_t> cell{in_order[k].row, in_order[k].column};
    k = of_cell[cell][taken[cell]++];
  }
  std::vector<Write> shuffled;
  for (std::size_t k : order) shuffled.push_back(in_order[k]);
  // All in memory; and spilled in runs of the least memory, 64 KiB.
  for (const uint32_t memory : {0u, 1u}) {
    SCOPED_TRACE(memory == 0 ? "held in memory" : "spilled to runs");
    EXPECT_TRUE(write_all(shuffled, ZRZ_ORDER_ANY, memory, false) == expected);
    EXPECT_TRUE(write_all(in_order, ZRZ_ORDER_ANY, memory, true) == expected);
  }
}

TEST(WriterAnyOrder, ARowAboveIsNoErrorThereAndTheOptionIsChecked) {
  zrz_worksheet_options o;
  zrz_worksheet_options_init(&o);
  o.cell_order = ZRZ_ORDER_ANY;
  std::string any_order, in_order;
  zrz_worksheet* ws = nullptr;
  ASSERT_EQ(zrz_worksheet_open_writer(append, nullptr, &any_order, &o, &ws), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 9, 0, 1.0, nullptr), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 2.0, nullptr), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  ASSERT_EQ(zrz_worksheet_open_writer(append, nullptr, &in_order, nullptr, &ws), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 0, 0, 2.0, nullptr), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_write_number(ws, 9, 0, 1.0, nullptr), ZRZ_OK);
  EXPECT_EQ(zrz_worksheet_close(ws), ZRZ_OK);
  EXPECT_EQ(any_order, in_order);
  o.cell_order = 2;
  EXPECT_EQ(zrz_worksheet_open_writer(append, nullptr, &any_order, &o, &ws), ZRZ_ERROR_BAD_OPTION);
  EXPECT_EQ(ws, nullptr);
}

}  // namespace
