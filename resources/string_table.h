// The module's string table.
#pragma once

#include <cstdint>
#include <span>

namespace zrz {

struct StringResource {
  uint16_t id;
  const char* text;
};

extern const std::span<const StringResource> STRING_TABLE;

}  // namespace zrz
