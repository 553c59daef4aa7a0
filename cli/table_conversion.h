// Plain text (CSV, TSV, text) into worksheets through the library's table
// conversion: the input read block by block, every worksheet (the first and
// each further part of a split table) written to a temporary file and put
// in place only when whole, and what the conversion reports said once per
// file.
#pragma once

#include <string>

#include "conversion.h"

namespace xnv2wk1 {

struct TableJob {
  std::string input;        // "-": standard input
  std::string output;       // "-": standard output
  int kind = 0;             // a zrz_table_kind
  bool guessed = false;     // the kind comes from the file name or a look at the input
  std::string first_bytes;  // read from the input already, converted first
};

Outcome convert_table(const TableJob& job, const ConversionSettings& settings,
                      const ProgressFn& progress);

}  // namespace xnv2wk1
