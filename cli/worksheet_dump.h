// xnv2wk1 dump: a worksheet as a person wants to see it (a grid of cells at
// their column widths, numbers in their formats), as a list of its records,
// as CSV or TSV, or as JSON Lines, one object per cell. The library's reader
// reads it; this file only shows what it gives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zrz20t/reader.h"

namespace xnv2wk1 {

struct DumpSettings {
  enum class View { grid, records, csv, tsv, json };
  View view = View::grid;
  int32_t charset = ZRZ_READER_CHARSET_AUTO;
  std::string currency = "$";
  bool fit = false;            // widen columns so that every value shows in full
  bool decimal_comma = false;  // numbers shown with a decimal comma: 1.234,50
  bool date_serials = false;   // CSV and TSV: dates as serial numbers, not ISO 8601
  bool formula_text = false;   // CSV and TSV: formulas as their text, not their values
  // The sheet to show: its number from 1, or its name; empty for every
  // sheet (CSV and TSV: the first, with a note when there are more).
  std::string sheet;
};

// The reader's charset for a --charset name; false for a name it does not know.
bool charset_named(const std::string& name, int32_t& charset);

// Reads each path ("-": standard input), writes the view to out and notes
// about what was skipped to err; returns the exit status: 0 shown, 2 not a
// worksheet, a generation not read, cut short (what could be read is shown)
// or without the sheet asked for, 3 cannot be opened. Several files give the status of the first
// that failed.
int run_dump(const std::vector<std::string>& paths, const DumpSettings& settings, std::FILE* out,
             std::FILE* err);

}  // namespace xnv2wk1
