// The command line of xnv2wk1 and its help text.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"
#include "worksheet_dump.h"

namespace xnv2wk1 {

enum class Mode { convert, batch, dump, list_formats, info, help, version };

struct CommandLine {
  Mode mode = Mode::convert;
  ConversionSettings conversion;
  std::vector<std::string> paths;  // IN OUT, the batch's files, or dump's file
  std::string output_dir;          // -o
  unsigned jobs = 0;               // -j; 0: one per processor
  bool quiet = false;
  DumpSettings dump;
  std::string error;  // what is wrong with the command line; empty when nothing
};

CommandLine parse_command_line(int argc, char** argv);

// The complete --help text.
const char* help_text();
// The short reminder printed after a usage error.
const char* usage_text();

}  // namespace xnv2wk1
