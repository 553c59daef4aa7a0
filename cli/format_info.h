// --list-formats and --info: what the converter's information queries answer.
#pragma once

#include <string>

namespace xnv2wk1 {

// One line per target format: the version code, a tab, the description.
std::string list_formats();

// Every answer of the information queries, one per line.
std::string converter_info();

// What --format TEXT hands the converter, which takes a description only in
// its exact letter case and anything else as a version code: a description
// in other letter case becomes the description; note (empty when all is
// well) warns of a text that is neither a description nor a version code,
// which begins with a digit.
struct FormatChoice {
  std::string format;
  std::string note;
};
FormatChoice choose_format(const std::string& text);

}  // namespace xnv2wk1
