// A table's formulas in the worksheets of its split: references moved to
// the cells they mean, refused where the worksheet does not hold them.
#include "toolkit/tables/part_formula.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zrz::plaintext::formula_in_part;
using zrz::plaintext::PartPlace;

TEST(PartFormula, ReferencesMoveToTheirCellOrTheFormulaIsRefused) {
  // The first part, the rows after the first 32,767 (the header repeated
  // in row 1), and the columns from the table's 257th (index 256).
  const PartPlace first{0, 0, true, 32768, 256};
  const PartPlace second_rows{32767, 0, true, 32768, 256};
  const PartPlace second_columns{0, 256, true, 32768, 256};
  struct Case {
    const char* name;
    PartPlace part;
    const char* text;
    std::optional<std::string> moved;
  };
  const std::vector<Case> cases = {
      {"the first part keeps its references", first, "=A2*1", "=A2*1"},
      {"functions and ranges", first, "=LOG10(A2)+SUM(B2:C9)", "=LOG10(A2)+SUM(B2:C9)"},
      {"a row past the first part", first, "=A32769", std::nullopt},
      // Table row 2 lies in the first part: refused in the second.
      {"a row of an earlier part", second_rows, "=A2*1", std::nullopt},
      // Table row 32,770 is the second part's row 3 (row 1 the header).
      {"a row of the same part", second_rows, "=A32770*1", "=A3*1"},
      {"the header row, repeated", second_rows, "=A$1&B32769", "=A$1&B2"},
      {"absolute marks kept", second_rows, "=$C$32800", "=$C$33"},
      // Column KN is the table's 300th (index 299): the part's 44th, AR.
      {"a column of the same part", second_columns, "=KN5", "=AR5"},
      {"a column of another part", second_columns, "=A5", std::nullopt},
      {"a range leaving the part", second_columns, "=SUM(IV2:IX2)", std::nullopt},
      {"text in quotes is no reference", second_rows, "=\"A1\"&A32770", "=\"A1\"&A3"},
      {"no reference at all", second_rows, "=1+2", "=1+2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formula_in_part(c.text, c.part), c.moved);
  }
}

}  // namespace
