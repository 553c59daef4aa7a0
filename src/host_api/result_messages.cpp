// The document converter's result codes (zrz20t.h) in words, as
// zrz_error_message() gives them for the zrz_ calls.
#include "core/result_codes.h"
#include "include/zrz20t.h"

extern "C" const char* zrz_result_message(int32_t code) {
  switch (code) {
    case zrz::RESULT_SUCCESS:
      return "the conversion succeeded";
    case zrz::RESULT_READ_FAILED:
      return "reading the intermediate document failed";
    case zrz::RESULT_CANNOT_OPEN:
      return "a file cannot be opened";
    case zrz::RESULT_WRITE_FAILED:
      return "writing the worksheet failed";
    case zrz::RESULT_NO_MEMORY:
      return "not enough memory";
    case zrz::RESULT_DISK_FULL:
      return "the disk is full";
    case zrz::RESULT_WARNINGS:
      return "the conversion succeeded with warnings";
    case zrz::RESULT_STOPPED:
      return "the conversion was stopped";
    case zrz::RESULT_BUSY:
      return "the library's shared data is in use by another conversion";
    default:
      return "unknown";
  }
}
