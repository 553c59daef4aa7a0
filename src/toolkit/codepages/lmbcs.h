// Text of the Lotus Multi-Byte Character Set (LMBCS), in which 1-2-3
// release 3 and later write labels, sheet and range names and the texts in
// formulas, to UTF-8.
//
// LMBCS keeps ASCII, tab, line feed and carriage return as single bytes. A
// byte from 0x80 stands for a character of the worksheet's default group
// (its BOF record names it; group 1, code page 850, in the West). A byte
// below 0x20 starts a longer character: a group byte and one byte of that
// group's page, 0x0F and a control character (C0 controls moved up by
// 0x20), or 0x14 and a big-endian UTF-16 unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zrz::codepages {

// Whether a group byte names a single-byte group this decoder knows.
bool is_lmbcs_group(uint8_t group);

// Appends the UTF-8 text of LMBCS bytes (up to the end of bytes: the
// caller cuts at the terminating 0). Characters of the double-byte groups
// (Japanese, Korean, Chinese), unknown group bytes and sequences cut short
// give U+FFFD, one for each character.
void decode_lmbcs(std::string_view bytes, uint8_t default_group, std::string& out);

}  // namespace zrz::codepages
