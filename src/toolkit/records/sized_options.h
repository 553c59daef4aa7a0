// Options and report structures that grow at their end: the host's options
// are read as far as their `size` reaches, the rest are the defaults (a
// zeroed structure); a report is written as far as its size reaches, and
// never past the structure this library knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zrz {

// The size of the first published version of an options structure: the
// members up to and including LAST.
#define ZRZ_OPTIONS_FIRST_SIZE(type, last) (offsetof(type, last) + sizeof(type::last))

// The largest size any version of a structure may give; a larger one, or
// one that is not a multiple of 4, is the garbage of a structure never
// initialised, and is never followed.
constexpr std::uint32_t SIZED_STRUCTURE_LIMIT = 4096;

// What the size of a host's structure says.
enum class SizedCheck {
  ok,
  not_set,          // 0, smaller than the first version's, or no size at all
  unknown_members,  // options: members past those this library knows are set
};

inline bool plausible_size(std::uint32_t size, std::size_t first_size) {
  return size >= first_size && size <= SIZED_STRUCTURE_LIMIT && size % 4 == 0;
}

// Copies the host's options into `out` (the defaults when given is NULL).
template <typename Options>
SizedCheck check_sized_options(const Options* given, std::size_t first_size, Options& out) {
  out = Options{};
  out.size = static_cast<std::uint32_t>(sizeof(Options));
  if (given == nullptr) return SizedCheck::ok;
  std::uint32_t size = 0;
  std::memcpy(&size, given, sizeof size);
  if (!plausible_size(size, first_size)) return SizedCheck::not_set;
  const auto* bytes = reinterpret_cast<const unsigned char*>(given);
  for (std::size_t k = sizeof(Options); k < size; ++k) {
    if (bytes[k] != 0) return SizedCheck::unknown_members;
  }
  std::memcpy(&out, given, size < sizeof(Options) ? size : sizeof(Options));
  out.size = static_cast<std::uint32_t>(sizeof(Options));
  return SizedCheck::ok;
}

// As check_sized_options(), false for any refusal.
template <typename Options>
bool read_sized_options(const Options* given, std::size_t first_size, Options& out) {
  return check_sized_options(given, first_size, out) == SizedCheck::ok;
}

// True when the host's report structure has a size that a version of it
// gives; a NULL report (no report wanted) is fine too.
template <typename Report>
bool sized_report_ok(const Report* out, std::size_t first_size) {
  if (out == nullptr) return true;
  std::uint32_t size = 0;
  std::memcpy(&size, out, sizeof size);
  return plausible_size(size, first_size);
}

// Fills the host's report as far as its size reaches, at most the members
// this library knows: a larger structure's later members keep what the
// host's init gave them (0). The host's size stays. A report whose size
// sized_report_ok() refuses is not touched.
template <typename Report>
void write_sized_report(const Report& full, Report* out) {
  if (out == nullptr) return;
  std::uint32_t size = 0;
  std::memcpy(&size, out, sizeof size);
  if (!plausible_size(size, sizeof size)) return;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  const std::size_t known = size < sizeof(Report) ? size : sizeof(Report);
  std::memcpy(bytes, &full, known);
  std::memcpy(bytes, &size, sizeof size);
}

}  // namespace zrz
