#include "toolkit/writer/system_error.h"

#include <cstdio>
#include <cstring>

#include "include/zrz20t/common.h"

namespace zrz::writer {
namespace {

thread_local int last_error_number = 0;
thread_local char last_message[SYSTEM_MESSAGE_SIZE] = "";

}  // namespace

const char* note_system_error(int error_number, const char* pattern, const char* name) {
  last_error_number = error_number;
  // The pattern is the library's own, with one %s.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  const int n = std::snprintf(last_message, sizeof last_message, pattern, name);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  if (error_number != 0 && n >= 0 && static_cast<std::size_t>(n) < sizeof last_message) {
    std::snprintf(last_message + n, sizeof last_message - static_cast<std::size_t>(n), ": %s",
                  std::strerror(error_number));
  }
  return last_message;
}

int last_system_error() { return last_error_number; }
const char* last_system_message() { return last_message; }

}  // namespace zrz::writer

extern "C" int32_t zrz_system_error(void) { return zrz::writer::last_system_error(); }

extern "C" const char* zrz_system_message(void) { return zrz::writer::last_system_message(); }
