// Reads the CSV that the worksheet readers and xnv2wk1 write.
#pragma once

#include <string>
#include <vector>

namespace zrz::testing {

// The rows of a CSV text (RFC 4180 quoting, LF or CRLF line ends), each a
// list of fields; blank lines at the end carry no row.
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace zrz::testing
