// Numbers as Lotus 1-2-3 shows them in their cell format: fixed, scientific,
// currency, percent, comma (grouped), general, dates and times.
#pragma once

#include <cstdint>
#include <string>

namespace xnv2wk1 {

// The text of value in format, as long as it needs to be. Hidden cells give
// an empty text.
std::string format_number(double value, uint8_t format, const std::string& currency);

// The text for a column width columns wide: the formatted number if it fits
// (one column stays free on the right, as in Lotus 1-2-3), a general number
// with fewer digits if that fits, else asterisks.
std::string fit_number(double value, uint8_t format, const std::string& currency, int width);

// The shortest decimal text the value stands for ("0.99", "0.125", "1e-05").
// Worksheets may store numbers with the lowest eight bits of the mantissa
// cleared; such a value stands for the shortest text whose double, cleared
// the same way, is the value.
std::string plain_number(double value);

// The shortest decimal text that reads back as exactly value.
std::string exact_number(double value);

// "currency, 2 decimals", "general", "date DD-MMM-YY", ...
std::string describe_format(uint8_t format);

}  // namespace xnv2wk1
