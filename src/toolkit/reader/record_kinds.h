// The kinds of worksheet this reader knows by their first record, and the
// Lotus names of record types.
#pragma once

#include <cstdint>
#include <string>

namespace zrz::reader {

enum : uint16_t {
  BOF = 0x00,
  END_OF_FILE = 0x01,
  RANGE = 0x06,
  COLW1 = 0x08,
  NAME = 0x0B,
  BLANK = 0x0C,
  INTEGER = 0x0D,
  NUMBER = 0x0E,
  LABEL = 0x0F,
  FORMULA = 0x10,
  FOOTER = 0x25,
  HEADER = 0x26,
  MARGINS = 0x28,
  STRING = 0x33,
  WORKS_BOF = 0xFF,         // the first record of Microsoft Works for Windows
  WORKS_DATABASE = 0x5420,  // the first record of a Microsoft Works database
};

// The BOF versions of the generations read here.
enum : uint16_t {
  VERSION_WKS = 0x0404,  // 1-2-3 release 1A
  VERSION_WRK = 0x0405,  // Symphony 1.0
  VERSION_WK1 = 0x0406,  // 1-2-3 release 2, Symphony 1.1 and later (WR1)
};

struct FileKind {
  bool readable = false;  // a generation this reader reads
  std::string name;       // "WK1 (Lotus 1-2-3 release 2)", "WK3 (...)", ...
};

// What a file is by the version word of its BOF record.
FileKind kind_of_version(uint16_t version);

// The Lotus name of a record type, or nullptr for a type without one.
const char* record_name(uint16_t type);

// The body length a record of a type the reader uses needs at least; 0 for
// types whose any length will do.
std::size_t minimum_body(uint16_t type);

}  // namespace zrz::reader
