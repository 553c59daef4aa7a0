// --list-formats and --info: what the converter's information queries answer.
#pragma once

#include <string>

namespace xnv2wk1 {

// One line per target format: the version code, a tab, the description.
std::string list_formats();

// Every answer of the information queries, one per line.
std::string converter_info();

}  // namespace xnv2wk1
