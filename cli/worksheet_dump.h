// xnv2wk1 dump: a worksheet as a person wants to see it (a grid of cells at
// their column widths, numbers in their formats), as a list of its records,
// or as CSV.
#pragma once

#include <cstdio>
#include <string>

#include "code_pages.h"
#include "worksheet_reader.h"

namespace xnv2wk1 {

struct DumpSettings {
  enum class View { grid, records, csv };
  View view = View::grid;
  Charset charset = Charset::latin1;
  bool charset_given = false;  // else chosen by the labels (choose_charset)
  std::string currency = "$";
  bool fit = false;            // widen columns so that every value shows in full
  bool decimal_comma = false;  // numbers shown with a decimal comma: 1.234,50
};

// Latin-1, what version 2.x conversions write, unless a label, header or
// footer holds a byte from 0x80 to 0x9F, which Latin-1 gives no character
// and code page 437 (written for version 1A, whose characters are not
// translated) gives its accented letters: then code page 437.
Charset choose_charset(const Worksheet& worksheet);

std::string render_grid(const Worksheet& worksheet, const DumpSettings& settings);
std::string render_csv(const Worksheet& worksheet, const DumpSettings& settings);
std::string render_records(const RecordWalk& walk, const DumpSettings& settings);

// Reads path ("-": standard input), writes the view to out and notes about
// what was skipped to err; returns the exit status: 0 shown, 2 not a
// worksheet or cut short (what could be read is shown), 3 cannot be opened.
int run_dump(const std::string& path, const DumpSettings& settings, std::FILE* out, std::FILE* err);

}  // namespace xnv2wk1
