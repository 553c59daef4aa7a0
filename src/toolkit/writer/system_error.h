// The system's reason for the last failed file operation of the calling
// thread (zrz_system_error(), zrz_system_message()): its errno and a
// sentence naming what failed and why. Kept in fixed storage of the
// thread, so that noting a failure takes no memory.
#pragma once

#include <cstddef>

namespace zrz::writer {

// The longest sentence kept, its NUL included; longer ones are cut.
constexpr std::size_t SYSTEM_MESSAGE_SIZE = 1024;

// Notes a failure: what failed, as a pattern with one %s for name ("the
// worksheet %s cannot be created"), and error_number (errno; 0 for a
// failure without one, such as a host's function's). The sentence is that,
// then ": " and strerror's text when error_number is not 0. Returns the
// sentence as kept.
const char* note_system_error(int error_number, const char* pattern, const char* name);

int last_system_error();
const char* last_system_message();

}  // namespace zrz::writer
