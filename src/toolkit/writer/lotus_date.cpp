#include "toolkit/writer/lotus_date.h"

#include <cmath>
#include <cstdint>

namespace zrz::writer {
namespace {

bool is_leap(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t days_in_month(int32_t year, int32_t month) {
  static constexpr int32_t DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Lotus 1-2-3 takes 1900 for a leap year.
  if (month == 2 && (is_leap(year) || year == 1900)) return 29;
  return DAYS[month - 1];
}

// Days since 1 January 1900 of the proleptic Gregorian calendar, 0 for that
// day itself.
int32_t days_since_1900(int32_t year, int32_t month, int32_t day) {
  static constexpr int32_t BEFORE_MONTH[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  const int32_t y = year - 1900;
  // Leap days of the years 1901 up to the year before this one (1900 is not
  // one in the calendar; 2000 is; 2100 lies outside the range).
  const int32_t leap_days = y > 0 ? (y - 1) / 4 : 0;
  int32_t days = 365 * y + leap_days + BEFORE_MONTH[month - 1] + day - 1;
  if (month > 2 && is_leap(year) && year != 1900) ++days;
  return days;
}

}  // namespace

std::optional<double> lotus_serial(const zrz_datetime& d) {
  if (d.year < 1900 || d.year > 2099 || d.month < 1 || d.month > 12) return std::nullopt;
  if (d.day < 1 || d.day > days_in_month(d.year, d.month)) return std::nullopt;
  if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59) return std::nullopt;
  if (!(d.second >= 0.0 && d.second < 60.0)) return std::nullopt;
  int32_t serial = days_since_1900(d.year, d.month, d.day) + 1;
  // The 29 February 1900 of the count lies before every day from March on.
  if (d.year > 1900 || d.month > 2) ++serial;
  const double seconds = (d.hour * 60.0 + d.minute) * 60.0 + d.second;
  return serial + seconds / 86400.0;
}

}  // namespace zrz::writer

extern "C" zrz_error zrz_lotus_date_serial(const zrz_datetime* date, double* serial) {
  if (date == nullptr || serial == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  const std::optional<double> s = zrz::writer::lotus_serial(*date);
  if (!s) return ZRZ_ERROR_BAD_DATE;
  *serial = *s;
  return ZRZ_OK;
}

extern "C" zrz_error zrz_lotus_serial_from_unix(double seconds, double* serial) {
  if (serial == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  // 1 January 1970 is day 25569; before 1 March 1900 (day 61) the count
  // has no 29 February to pass over.
  constexpr double UNIX_DAY = 25569.0;
  constexpr double MARCH_1900 = 61.0;
  if (!std::isfinite(seconds)) return ZRZ_ERROR_BAD_DATE;
  double s = UNIX_DAY + seconds / 86400.0;
  if (s < MARCH_1900) s -= 1.0;
  if (!(s >= 1.0 && s < zrz::writer::LAST_LOTUS_DAY + 1.0)) return ZRZ_ERROR_BAD_DATE;
  *serial = s;
  return ZRZ_OK;
}
