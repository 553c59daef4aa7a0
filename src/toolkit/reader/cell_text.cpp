#include "toolkit/reader/cell_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/number_text.h"

namespace zrz::reader {
namespace {

enum FormatType : unsigned {
  FIXED = 0,
  SCIENTIFIC = 1,
  CURRENCY = 2,
  PERCENT = 3,
  COMMA = 4,
  SPECIAL = 7,
};

enum Special : unsigned {
  BAR = 0,
  GENERAL = 1,
  DATE_DMY = 2,
  DATE_DM = 3,
  DATE_MY = 4,
  TEXT = 5,
  HIDDEN = 6,
  TIME_HMS_AMPM = 7,
  TIME_HM_AMPM = 8,
  DATE_MDY = 9,
  DATE_MD = 10,
  TIME_HMS = 11,
  TIME_HM = 12,
  DEFAULT = 15,
};

unsigned type_of(uint8_t format) { return (format >> 4) & 0x07U; }
unsigned places_of(uint8_t format) { return format & 0x0FU; }

// As printf's %.*f gives it, correctly rounded.
std::string fixed(double value, unsigned places) {
  char text[400];
  // Most cells: the value scaled to its places is well inside 2^53 and not
  // near a half, so that rounding the scaled double rounds the exact value
  // alike (the product's error is far below the distance to the half);
  // the integer's digits with the point put in.
  static constexpr double SCALES[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  if (places <= 6) {
    const double scaled = std::fabs(value) * SCALES[places];
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (scaled < 1e15 && std::fabs(fraction - 0.5) > 1e-6) {
      const auto digits = static_cast<long long>(fraction > 0.5 ? whole + 1 : whole);
      char* p = std::to_chars(text, text + 32, digits).ptr;
      std::string out = std::signbit(value) ? "-" : "";
      const auto count = static_cast<unsigned>(p - text);
      if (count <= places) {
        out += '0';
        if (places > 0) out += '.';
        out.append(places - count, '0');
        out.append(text, p);
      } else {
        out.append(text, p - places);
        if (places > 0) out += '.';
        out.append(p - places, p);
      }
      return out;
    }
  }
  return std::string(
      text, number_text::write_fixed(text, text + sizeof text, value, static_cast<int>(places)));
}

// Thousands separators in the integer part of a plain decimal text.
std::string grouped(const std::string& digits) {
  const std::size_t point = digits.find('.');
  const std::size_t end = point == std::string::npos ? digits.size() : point;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) {
    if (i > 0 && (end - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + digits.substr(end);
}

std::string upper_exponent(std::string s) {
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

std::string general(double value) { return upper_exponent(plain_number(value)); }

// Days since 1899-12-31 in the Lotus 1-2-3 count, which holds 29 February
// 1900; gives year, month and day.
void lotus_date(long serial, int& year, int& month, int& day) {
  if (serial == 60) {
    year = 1900;
    month = 2;
    day = 29;
    return;
  }
  if (serial > 60) --serial;
  // Days from 1970-01-01 to the date, then the civil calendar.
  const long z = serial - 25568 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string date_text(double value, unsigned special) {
  if (!(value >= 1 && value < 73051)) return general(value);  // 1-Jan-1900 to 31-Dec-2099
  int y = 0, m = 0, d = 0;
  lotus_date(static_cast<long>(std::floor(value)), y, m, d);
  // Two digits written by hand: this runs for every date cell shown.
  const auto two = [](std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
  };
  std::string text;
  switch (special) {
    case DATE_DMY:
      two(text, d);
      text += '-';
      text += MONTHS[m - 1];
      text += '-';
      two(text, y % 100);
      break;
    case DATE_DM:
      two(text, d);
      text += '-';
      text += MONTHS[m - 1];
      break;
    case DATE_MY:
      text += MONTHS[m - 1];
      text += '-';
      two(text, y % 100);
      break;
    case DATE_MDY:
      two(text, m);
      text += '/';
      two(text, d);
      text += '/';
      two(text, y % 100);
      break;
    default:
      two(text, m);
      text += '/';
      two(text, d);
      break;
  }
  return text;
}

std::string time_text(double value, unsigned special) {
  const double fraction = value - std::floor(value);
  long seconds = std::lround(fraction * 86400.0) % 86400;
  const int h = static_cast<int>(seconds / 3600);
  const int m = static_cast<int>(seconds / 60 % 60);
  const int s = static_cast<int>(seconds % 60);
  char text[32];
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  const char* half = h < 12 ? "AM" : "PM";
  switch (special) {
    case TIME_HMS_AMPM:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", h12, m, s, half);
      break;
    case TIME_HM_AMPM:
      std::snprintf(text, sizeof text, "%02d:%02d %s", h12, m, half);
      break;
    case TIME_HMS:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
      break;
    default:
      std::snprintf(text, sizeof text, "%02d:%02d", h, m);
      break;
  }
  return text;
}

}  // namespace

std::string plain_number(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool low_byte_clear = (bits & 0xFF) == 0;
  // Otherwise the shortest text that reads back as the value is the answer.
  if (!low_byte_clear) return exact_number(value);
  // So it is when that text has at most 12 significant digits: any shorter
  // decimal lies at least 10^-13 of the value away, farther than the 255
  // units in the last place a cleared byte can hide (5.7 * 10^-14).
  std::string exact = exact_number(value);
  int significant = 0;
  bool leading = true;
  for (const char c : exact) {
    if (c == 'e') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++significant;
  }
  if (significant <= 12) return exact;
  for (int digits = 1; digits <= 17; ++digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    const double read = std::strtod(text, nullptr);
    uint64_t read_bits;
    std::memcpy(&read_bits, &read, sizeof read_bits);
    if (read == value || (low_byte_clear && (read_bits & ~uint64_t{0xFF}) == bits)) {
      return exact_number(read);
    }
  }
  return exact_number(value);
}

std::string exact_number(double value) {
  char text[64];
  // A whole number below 10^15 is its integer's digits, as the shortest
  // text of the double, unless its trailing zeros make the exponent form
  // shorter (100000 is 1e+05); formatted as an integer, a fraction of the
  // work.
  if (value == std::trunc(value) && std::fabs(value) < 1e15 &&
      (value != 0 || !std::signbit(value))) {
    const auto result = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
    const char* first = text[0] == '-' ? text + 1 : text;
    const auto n = result.ptr - first;
    auto significant = n;
    while (significant > 1 && first[significant - 1] == '0') --significant;
    if (n <= significant + (significant > 1 ? 1 : 0) + 4) return std::string(text, result.ptr);
  } else if (value != std::trunc(value) && std::fabs(value) < 1e11) {
    // A number of one to four decimals (3.5, 1234.56) is the integer of its
    // digits with the point put in: the fewest decimals whose quotient
    // reads back as the value (a correctly rounded division is the double
    // nearest that decimal) are the shortest text, in the fixed form while
    // it is no longer than the exponent form (up to three decimals below 1).
    const double magnitude = std::fabs(value);
    double scale = 1;
    for (int places = 1; places <= (magnitude >= 1 ? 4 : 3); ++places) {
      scale *= 10;
      const double digits = std::round(value * scale);
      if (digits / scale != value) continue;
      auto end =
          std::to_chars(text, text + sizeof text, static_cast<long long>(std::fabs(digits))).ptr;
      // Zeros in front of a number below 1, then the point.
      std::string out = value < 0 ? "-" : "";
      const auto count = end - text;
      if (count <= places) {
        out += "0.";
        out.append(static_cast<std::size_t>(places - count), '0');
        out.append(text, end);
      } else {
        out.append(text, end - places);
        out += '.';
        out.append(end - places, end);
      }
      return out;
    }
  }
  return std::string(text, number_text::write_shortest(text, text + sizeof text, value));
}

std::string format_number(double value, uint8_t format, const std::string& currency) {
  if (!std::isfinite(value)) return value != value ? "NA" : "ERR";
  const unsigned places = places_of(format);
  switch (type_of(format)) {
    case FIXED:
      return fixed(value, places);
    case SCIENTIFIC: {
      char text[64];
      std::snprintf(text, sizeof text, "%.*E", static_cast<int>(places), value);
      return text;
    }
    case CURRENCY: {
      const std::string amount = currency + grouped(fixed(std::fabs(value), places));
      return value < 0 && fixed(value, places) != fixed(0.0, places) ? "(" + amount + ")" : amount;
    }
    case PERCENT:
      return fixed(value * 100.0, places) + "%";
    case COMMA: {
      const std::string amount = grouped(fixed(std::fabs(value), places));
      return value < 0 && fixed(value, places) != fixed(0.0, places) ? "(" + amount + ")" : amount;
    }
    case SPECIAL:
      switch (places) {
        case BAR: {
          // One sign a unit, at most a column's 240.
          const double n = std::round(std::fabs(value));
          if (n < 1) return ".";
          return std::string(n >= 240 ? 240 : static_cast<std::size_t>(n), value < 0 ? '-' : '+');
        }
        case DATE_DMY:
        case DATE_DM:
        case DATE_MY:
        case DATE_MDY:
        case DATE_MD:
          return date_text(value, places);
        case TIME_HMS_AMPM:
        case TIME_HM_AMPM:
        case TIME_HMS:
        case TIME_HM:
          return time_text(value, places);
        case HIDDEN:
          return "";
        default:
          return general(value);
      }
    default:
      return general(value);
  }
}

std::string fit_number(double value, uint8_t format, const std::string& currency, int width) {
  return fit_text(format_number(value, format, currency), value, format, width);
}

std::string fit_text(std::string text, double value, uint8_t format, int width) {
  const std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  if (text.size() <= room) return text;
  const bool is_general =
      type_of(format) > COMMA && (type_of(format) != SPECIAL || places_of(format) == GENERAL ||
                                  places_of(format) == DEFAULT || places_of(format) == TEXT);
  if (is_general && std::isfinite(value)) {
    for (int digits = 15; digits >= 1; --digits) {
      char shorter[64];
      std::snprintf(shorter, sizeof shorter, "%.*G", digits, value);
      if (std::string(shorter).size() <= room) return shorter;
    }
  }
  return std::string(room, '*');
}

std::string describe_format(uint8_t format) {
  const unsigned places = places_of(format);
  const std::string decimals = std::to_string(places) + (places == 1 ? " decimal" : " decimals");
  switch (type_of(format)) {
    case FIXED:
      return "fixed, " + decimals;
    case SCIENTIFIC:
      return "scientific, " + decimals;
    case CURRENCY:
      return "currency, " + decimals;
    case PERCENT:
      return "percent, " + decimals;
    case COMMA:
      return "comma, " + decimals;
    case SPECIAL:
      switch (places) {
        case BAR:
          return "+/- bar";
        case GENERAL:
          return "general";
        case DATE_DMY:
          return "date DD-MMM-YY";
        case DATE_DM:
          return "date DD-MMM";
        case DATE_MY:
          return "date MMM-YY";
        case TEXT:
          return "text";
        case HIDDEN:
          return "hidden";
        case TIME_HMS_AMPM:
          return "time HH:MM:SS AM/PM";
        case TIME_HM_AMPM:
          return "time HH:MM AM/PM";
        case DATE_MDY:
          return "date MM/DD/YY";
        case DATE_MD:
          return "date MM/DD";
        case TIME_HMS:
          return "time HH:MM:SS";
        case TIME_HM:
          return "time HH:MM";
        case DEFAULT:
          return "default";
        default:
          return "special " + std::to_string(places);
      }
    default:
      return "unknown format type " + std::to_string(type_of(format));
  }
}

DateKind date_kind(uint8_t format) {
  if (type_of(format) != SPECIAL) return DateKind::none;
  switch (places_of(format)) {
    case DATE_DMY:
    case DATE_DM:
    case DATE_MY:
    case DATE_MDY:
    case DATE_MD:
      return DateKind::date;
    case TIME_HMS_AMPM:
    case TIME_HM_AMPM:
    case TIME_HMS:
    case TIME_HM:
      return DateKind::time;
    default:
      return DateKind::none;
  }
}

std::string iso_date(double value, DateKind kind) {
  if (kind == DateKind::none || !(value >= 0 && value < 73051)) return {};
  // Milliseconds since the count's day 0, rounded once, so that 23:59:59.9996
  // becomes the next day rather than second 60.
  const auto total = static_cast<long long>(std::llround(value * 86400000.0));
  // A time of day alone stays one, also where it rounds up to midnight.
  const bool time_only = kind == DateKind::time && value < 1;
  const long day = time_only ? 0 : static_cast<long>(total / 86400000);
  const long long in_day = total % 86400000;
  const int ms = static_cast<int>(in_day % 1000);
  const int s = static_cast<int>(in_day / 1000 % 60);
  const int m = static_cast<int>(in_day / 60000 % 60);
  const int h = static_cast<int>(in_day / 3600000);
  // Digits written by hand: this runs for every date cell of a view.
  const auto digits = [](std::string& out, int value, int width) {
    char text[8];
    for (int i = width - 1; i >= 0; --i) {
      text[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out.append(text, static_cast<std::size_t>(width));
  };
  std::string time;
  digits(time, h, 2);
  time += ':';
  digits(time, m, 2);
  time += ':';
  digits(time, s, 2);
  if (ms != 0) {
    time += '.';
    digits(time, ms, 3);
  }
  if (kind == DateKind::time && day == 0) return time;
  if (day < 1 || day >= 73051) return {};
  int y = 0, mo = 0, d = 0;
  lotus_date(day, y, mo, d);
  std::string date;
  date.reserve(24);
  digits(date, y, 4);
  date += '-';
  digits(date, mo, 2);
  date += '-';
  digits(date, d, 2);
  if (kind == DateKind::date && in_day == 0) return date;
  return date + "T" + time;
}

}  // namespace zrz::reader
