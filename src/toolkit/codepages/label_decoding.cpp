#include "toolkit/codepages/label_decoding.h"

#include "toolkit/codepages/code_page_tables.h"

namespace zrz::codepages {
namespace {

constexpr char32_t NO_GLYPH = 0xFFFD;

}  // namespace

char32_t character_of(uint8_t byte, Page page) {
  // ASCII, and the control bytes as the controls they are in a label (a
  // line break is CR LF, as Lotus stores a label of several lines), not as
  // the glyphs code page 437 draws for them on the screen.
  if (byte < 0x80) return byte == 0 ? NO_GLYPH : char32_t{byte};
  switch (page) {
    case Page::latin1:
      return byte >= 0xA0 ? char32_t{byte} : NO_GLYPH;
    case Page::cp437:
      return CP437_HIGH[byte - 0x80];
    case Page::cp850:
      return CP850_HIGH[byte - 0x80];
  }
  return NO_GLYPH;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void decode_label(std::string_view bytes, Page page, std::string& out) {
  for (const char b : bytes) {
    const auto u = static_cast<uint8_t>(b);
    if (u < 0x80 && u != 0) {
      out += b;
    } else {
      append_utf8(out, character_of(u, page));
    }
  }
}

}  // namespace zrz::codepages
