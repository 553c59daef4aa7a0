// Label bytes to UTF-8: the characters the bytes of a worksheet label stand
// for in the code page it was written in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zrz::codepages {

enum class Page { cp437, cp850, latin1 };

// The character a byte stands for: ASCII and the control bytes 0x01 to
// 0x1F and 0x7F as themselves in every page (a label's CR LF is a line
// break); U+FFFD for 0x00 and for a byte the page has no character for
// (0x80 to 0x9F in Latin-1).
char32_t character_of(uint8_t byte, Page page);

// Appends the UTF-8 form of a character.
void append_utf8(std::string& out, char32_t character);

// Appends the UTF-8 text of label bytes, each as character_of() gives it.
void decode_label(std::string_view bytes, Page page, std::string& out);

}  // namespace zrz::codepages
