// The format descriptions and their version codes, gathered from the string
// resources for the length of one call.
#pragma once

#include <cstdint>

#include "frame/conversion_instance.h"

namespace zrz {

constexpr int MAX_FORMAT_PAIRS = 20;
constexpr int16_t FORMAT_TEXT_BUFFER = 80;

struct FormatDescriptionTable {
  char* descriptions[MAX_FORMAT_PAIRS];
  char* version_codes[MAX_FORMAT_PAIRS];
  int16_t count;
};

// Loads the pairs into table with blocks from c's heap; returns their number.
int16_t load_format_descriptions(ConversionInstance& c, FormatDescriptionTable& table);
void free_format_descriptions(ConversionInstance& c, FormatDescriptionTable& table);

}  // namespace zrz
