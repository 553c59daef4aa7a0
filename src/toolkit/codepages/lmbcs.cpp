#include "toolkit/codepages/lmbcs.h"

#include "toolkit/codepages/label_decoding.h"
#include "toolkit/codepages/lmbcs_tables.h"

namespace zrz::codepages {
namespace {

constexpr char32_t UNKNOWN = 0xFFFD;
constexpr uint8_t CONTROL_GROUP = 0x0F;
constexpr uint8_t CONTROL_OFFSET = 0x20;
constexpr uint8_t UNICODE_GROUP = 0x14;
// In a UTF-16 unit of the Unicode group, a first byte that stands for a
// zero low byte (so that no 0 byte ends the text early).
constexpr uint8_t UNICODE_ZERO = 0xF6;
constexpr uint8_t FIRST_DOUBLE_BYTE_GROUP = 0x10;
constexpr uint8_t LAST_DOUBLE_BYTE_GROUP = 0x13;

const LmbcsGroup* group_of(uint8_t group) {
  for (const LmbcsGroup& g : LMBCS_GROUPS) {
    if (g.group == group) return &g;
  }
  return nullptr;
}

// A byte that stands for itself wherever it appears.
bool is_single(uint8_t b) {
  return (b >= 0x20 && b < 0x80) || b == 0x09 || b == 0x0A || b == 0x0D || b == 0x19;
}

}  // namespace

bool is_lmbcs_group(uint8_t group) { return group_of(group) != nullptr; }

void decode_lmbcs(std::string_view bytes, uint8_t default_group, std::string& out) {
  const LmbcsGroup* fallback = group_of(default_group);
  if (fallback == nullptr) fallback = group_of(1);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (is_single(b)) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (b >= 0x80) {
      append_utf8(out, fallback->characters[b]);
      ++i;
      continue;
    }
    // A character of two bytes or more.
    const std::size_t left = n - i - 1;
    char32_t c = UNKNOWN;
    std::size_t size = 2;
    if (b == CONTROL_GROUP) {
      if (left >= 1) {
        const uint8_t d = p[i + 1];
        if (d >= 0x80) {
          c = d;
        } else if (d >= CONTROL_OFFSET && d < CONTROL_OFFSET + 0x20) {
          c = static_cast<char32_t>(d - CONTROL_OFFSET);
        }
      }
    } else if (b == UNICODE_GROUP) {
      size = 3;
      if (left >= 2) {
        const uint8_t high = p[i + 1], low = p[i + 2];
        c = high == UNICODE_ZERO ? char32_t{low} << 8 : (char32_t{high} << 8) | low;
        if (c >= 0xD800 && c < 0xE000) c = UNKNOWN;
      }
    } else if (b >= FIRST_DOUBLE_BYTE_GROUP && b <= LAST_DOUBLE_BYTE_GROUP) {
      // Two bytes of the page, or a doubled group byte and one.
      size = 3;
    } else if (const LmbcsGroup* g = group_of(b); g != nullptr && left >= 1) {
      c = g->characters[p[i + 1]];
    }
    if (c == 0) c = UNKNOWN;
    append_utf8(out, c);
    i += size <= left + 1 ? size : left + 1;
  }
}

}  // namespace zrz::codepages
