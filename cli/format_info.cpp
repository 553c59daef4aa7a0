#include "format_info.h"

#include <array>
#include <cctype>

#include "zrz20t.h"

namespace xnv2wk1 {
namespace {

enum Query : int16_t {
  FORMAT_COUNT = 1,
  LONGEST_TEXT = 2,
  DESCRIPTION = 3,
  VERSION_CODE = 4,
  NAME_TEXT = 6,
  VERSION_NUMBER = 7,
  EXTENSION = 9,
};

// Query answers are at most 79 characters long.
std::string text_answer(int16_t query, int16_t param) {
  std::array<char, 128> buffer{};
  const int16_t length = XNVGETINFO(query, param, buffer.data());
  if (length <= 0) return {};
  return std::string(buffer.data());
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

FormatChoice choose_format(const std::string& text) {
  FormatChoice choice{text, {}};
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) != 0) return choice;
  const int16_t count = XNVGETINFO(FORMAT_COUNT, 0, nullptr);
  for (int16_t i = 0; i < count; ++i) {
    const std::string description = text_answer(DESCRIPTION, i);
    if (lower(description) == lower(text)) {
      choice.format = description;
      return choice;
    }
  }
  choice.note = "--format '" + text +
                "' is neither a format description (--list-formats lists them) nor a version "
                "code, which begins with a digit; the converter takes it as a version code for "
                "version 2.x";
  return choice;
}

std::string list_formats() {
  std::string out;
  const int16_t count = XNVGETINFO(FORMAT_COUNT, 0, nullptr);
  for (int16_t i = 0; i < count; ++i) {
    out += text_answer(VERSION_CODE, i) + "\t" + text_answer(DESCRIPTION, i) + "\n";
  }
  return out;
}

std::string converter_info() {
  const int16_t count = XNVGETINFO(FORMAT_COUNT, 0, nullptr);
  std::string out;
  out += "formats: " + std::to_string(count) + "\n";
  for (int16_t i = 0; i < count; ++i) {
    out += "format " + std::to_string(i) + ": " + text_answer(DESCRIPTION, i) + " (version code " +
           text_answer(VERSION_CODE, i) + ")\n";
  }
  const std::string name = text_answer(NAME_TEXT, 0);
  out += "name: " + (name.empty() ? std::string("(none)") : name) + "\n";
  out += "version: " + std::to_string(XNVGETINFO(VERSION_NUMBER, 0, nullptr)) + "\n";
  std::string extensions;
  for (int16_t k = 0; k < 10; ++k) {
    const std::string e = text_answer(EXTENSION, k);
    if (e.empty()) break;
    extensions += (extensions.empty() ? "" : ", ") + e;
  }
  out += "file-name extension: " + (extensions.empty() ? std::string("(none)") : extensions) + "\n";
  out += "longest description or code: " + std::to_string(XNVGETINFO(LONGEST_TEXT, 0, nullptr)) +
         " characters\n";
  out +=
      "size of the block of all formats: " + std::to_string(XNVGETINFO(LONGEST_TEXT, 1, nullptr)) +
      " bytes\n";
  return out;
}

}  // namespace xnv2wk1
