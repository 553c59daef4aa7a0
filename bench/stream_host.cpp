// A streaming host: reads the document in blocks and pushes each through
// PUTXNVTEMPBLOCK, then ends the document with an empty block.
//
//   bench_stream IN OUT [BLOCK]      (BLOCK defaults to 4096 bytes)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zrz20t.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: bench_stream IN OUT [BLOCK]\n");
    return 64;
  }
  const unsigned long block = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 4096;
  if (block == 0 || block > 65535) {
    std::fprintf(stderr, "bench_stream: BLOCK must be 1 to 65535\n");
    return 64;
  }
  const int in = ::open(argv[1], O_RDONLY);
  if (in < 0) {
    std::fprintf(stderr, "bench_stream: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  const uint16_t instance = STARTXNVCONVERTER(nullptr, argv[2], "1", nullptr, nullptr);
  if (instance == 0) {
    std::fprintf(stderr, "bench_stream: the converter did not start\n");
    return 1;
  }
  std::vector<unsigned char> buffer(block);
  int16_t answer = 0;
  while (answer == 0) {
    // A block is filled completely unless the document ends.
    std::size_t filled = 0;
    while (filled < block) {
      const ssize_t n = ::read(in, buffer.data() + filled, block - filled);
      if (n < 0) {
        STOPXNVCONVERTER(instance);
        return 1;
      }
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    answer = PUTXNVTEMPBLOCK(buffer.data(), static_cast<uint16_t>(filled), instance);
    if (filled == 0) break;
  }
  STOPXNVCONVERTER(instance);
  ::close(in);
  const int code = answer < 0 ? -answer : answer;
  return code == 0 || code == 12 ? 0 : code;
}
