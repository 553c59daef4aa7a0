// The floor a byte-at-a-time converter is measured against: it reads the
// document in blocks, takes every byte through an inline reader, and writes
// as many bytes as the worksheet has, one at a time through an out-of-line
// put function into blocks of the same size that go to the output file.
// Nothing else is done, so no conversion of the same document can be faster
// by design; the benchmark reports the converter's time as a multiple of
// this one.
//
//   bench_floor IN OUT WORKSHEET_BYTES [BLOCK]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Output {
  int fd = -1;
  std::vector<uint8_t> buffer;
  std::size_t used = 0;
  bool failed = false;
};

Output output;

void flush() {
  std::size_t done = 0;
  while (done < output.used) {
    const ssize_t n = ::write(output.fd, output.buffer.data() + done, output.used - done);
    if (n <= 0) {
      output.failed = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  output.used = 0;
}

__attribute__((noinline)) void put(uint8_t byte) {
  output.buffer[output.used++] = byte;
  if (output.used == output.buffer.size()) flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: bench_floor IN OUT WORKSHEET_BYTES [BLOCK]\n");
    return 64;
  }
  const uint64_t out_total = std::strtoull(argv[3], nullptr, 10);
  const std::size_t block = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 2048;
  const int in = ::open(argv[1], O_RDONLY);
  output.fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || output.fd < 0 || block == 0) {
    std::fprintf(stderr, "bench_floor: %s\n", std::strerror(errno));
    return 1;
  }
  output.buffer.resize(block);
  const off_t end_offset = ::lseek(in, 0, SEEK_END);
  ::lseek(in, 0, SEEK_SET);
  const uint64_t in_total = end_offset > 0 ? static_cast<uint64_t>(end_offset) : 1;

  // Every input byte is taken one at a time; the output bytes are spread
  // evenly over the input, each a copy of the byte just taken.
  std::vector<uint8_t> in_buffer(block);
  uint64_t owed = 0;  // output bytes times input size, not yet put
  uint64_t put_count = 0;
  for (;;) {
    const ssize_t n = ::read(in, in_buffer.data(), in_buffer.size());
    if (n < 0) return 1;
    if (n == 0) break;
    const uint8_t* p = in_buffer.data();
    const uint8_t* const end = p + n;
    while (p < end) {
      const uint8_t b = *p++;
      owed += out_total;
      while (owed >= in_total) {
        owed -= in_total;
        put(b);
        ++put_count;
      }
    }
  }
  while (put_count < out_total) {
    put(0);
    ++put_count;
  }
  flush();
  ::close(in);
  if (::close(output.fd) != 0 || output.failed) return 1;
  return 0;
}
