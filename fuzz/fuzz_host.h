// What both fuzz targets share: a host file table over files held in
// memory (nothing reaches the disk), the split of one input into its parts,
// and the checks every conversion must pass whatever its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "include/zrz20t.h"

namespace zrz::fuzz {

struct MemoryFiles {
  std::map<std::string, std::string> files;
  int open_count = 0;  // files open now
};

// The files behind table(); one conversion at a time.
MemoryFiles& memory_files();
// No files, none open; everything the last input made is given back.
void reset_memory_files();
// All eight slots, so that no operation falls through to the system's files.
const zrz_host_function* table();

// One input: the version code up to the first line end; then header_lines
// lines of the target's own; then option strings, one a line, up to an
// empty line or MAX_OPTIONS of them; the rest is the document. A short
// input leaves the later parts empty.
struct Input {
  static constexpr std::size_t MAX_OPTIONS = 6;
  std::string version;
  std::vector<std::string> lines;  // the header lines after the version code
  std::string document;

  Input(const uint8_t* data, std::size_t size, std::size_t header_lines);
  // The option strings as a null-ended array, valid while the Input lives.
  const char* const* options();

 private:
  std::vector<const char*> pointers_;
};

// Whether an option may name another intermediate document ("T="), which
// may then be the worksheet itself.
bool names_another_intermediate(const Input& in);

// Ends the process with a message: libFuzzer records the input.
[[noreturn]] void fail(const char* what);

// A complete worksheet: records up to EOF, then the closing 0x1A, nothing after.
bool well_formed(std::string_view worksheet);

}  // namespace zrz::fuzz
