// Read before every source of the WebAssembly build: what the C++ library
// emscripten brings lacks of C++20 and the sources use, from the compiler's
// own built-ins.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
