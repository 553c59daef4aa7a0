// The floor a byte-at-a-time converter is measured against: it reads the
// document in blocks, takes every byte through an inline reader, and writes
// as many bytes as the worksheet has, one at a time through an out-of-line
// put function into blocks of the same size that go to the output file.
// Nothing else is done, so no conversion of the same document can be faster
// by design; the benchmark reports the converter's time as a multiple of
// this one.
//
// With --durable it writes as durably as the tool writes a worksheet: into
// a temporary file beside OUT, whose data is synced before it is renamed to
// OUT, then the folder is synced so that the name holds too. The tool's
// file conversion is measured against that floor, so that both sides of the
// ratio pay for the same syncs.
//
//   bench_floor [--durable] IN OUT WORKSHEET_BYTES [BLOCK]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// The folder of a path, for its sync: "." for a bare name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Syncs the temporary file, gives it its name and syncs the folder.
bool commit_durably(const std::string& temporary, const std::string& name) {
  if (::fsync(output.fd) != 0) return false;
  if (::close(output.fd) != 0) return false;
  output.fd = -1;
  if (::rename(temporary.c_str(), name.c_str()) != 0) return false;
  const int folder = ::open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return false;
  const bool synced = ::fsync(folder) == 0;
  return ::close(folder) == 0 && synced;
}

}  // namespace

int main(int argc, char** argv) {
  const bool durable = argc > 1 && std::strcmp(argv[1], "--durable") == 0;
  if (durable) {
    --argc;
    ++argv;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: bench_floor [--durable] IN OUT WORKSHEET_BYTES [BLOCK]\n");
    return 64;
  }
  const uint64_t out_total = std::strtoull(argv[3], nullptr, 10);
  const std::size_t block = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 2048;
  const std::string name = argv[2];
  const std::string temporary = durable ? name + ".floor-tmp" : name;
  const int in = ::open(argv[1], O_RDONLY);
  output.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  if (output.failed) return 1;
  if (durable) return commit_durably(temporary, name) ? 0 : 1;
  return ::close(output.fd) == 0 ? 0 : 1;
}
