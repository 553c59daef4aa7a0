// A descriptor host: FILTERRUN with callbacks that serve the document from
// memory (the file mapped into the host) as stream 1 and write the
// worksheet, stream 2, into the output file at the positions asked.
//
//   bench_descriptor IN OUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zrz20t.h"

namespace {

constexpr uint16_t DOCUMENT_STREAM = 1;
constexpr uint16_t WORKSHEET_STREAM = 2;
constexpr int32_t FAILED = 7;

struct Host {
  const unsigned char* document = nullptr;
  std::size_t document_size = 0;
  int worksheet_fd = -1;
};

Host host;

int32_t run_read(uint16_t stream, void* buffer, uint32_t position, uint32_t count,
                 uint32_t* bytes_read, uint32_t) {
  uint32_t n = 0;
  if (stream == DOCUMENT_STREAM && position < host.document_size) {
    const std::size_t left = host.document_size - position;
    n = count < left ? count : static_cast<uint32_t>(left);
    std::memcpy(buffer, host.document + position, n);
  }
  *bytes_read = n;
  return 0;
}

int32_t run_write(uint16_t stream, const void* buffer, uint32_t position, uint32_t count,
                  uint32_t) {
  if (stream != WORKSHEET_STREAM) return FAILED;
  const auto* p = static_cast<const unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(host.worksheet_fd, p + done, count - done, position + done);
    if (n <= 0) return FAILED;
    done += static_cast<uint32_t>(n);
  }
  return 0;
}

int32_t run_progress(int16_t) { return 0; }
uint16_t run_open(const char*) { return 0; }
int32_t run_size(uint16_t stream) {
  return stream == DOCUMENT_STREAM ? static_cast<int32_t>(host.document_size) : 0;
}
uint16_t run_create_temp(uint32_t) { return 0; }
void run_release(uint16_t) {}
int32_t run_exists(const char*) { return 1; }

// FILTERRUN takes a format description, not a version code: the one whose
// version code is "1" (Lotus 1-2-3 version 2.x), as the other ways use.
// description holds 256 bytes.
bool version_2x_description(char* description) {
  char code[256];
  if (XNVGETINFO(2, 0, nullptr) >= static_cast<int16_t>(sizeof code)) return false;
  const int16_t formats = XNVGETINFO(1, 0, nullptr);
  for (int16_t i = 0; i < formats; ++i) {
    if (XNVGETINFO(4, i, code) > 0 && std::strcmp(code, "1") == 0) {
      return XNVGETINFO(3, i, description) > 0;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_descriptor IN OUT\n");
    return 64;
  }
  const int in = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) {
    std::fprintf(stderr, "bench_descriptor: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  if (st.st_size > 0x7FFFFFFF) {
    std::fprintf(stderr, "bench_descriptor: stream sizes are 32-bit signed\n");
    return 1;
  }
  host.document_size = static_cast<std::size_t>(st.st_size);
  if (host.document_size != 0) {
    void* map = ::mmap(nullptr, host.document_size, PROT_READ, MAP_PRIVATE, in, 0);
    if (map == MAP_FAILED) return 1;
    host.document = static_cast<const unsigned char*>(map);
  }
  host.worksheet_fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (host.worksheet_fd < 0) {
    std::fprintf(stderr, "bench_descriptor: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  FilterRunRecord record{};
  record.capability_flags = ZRZ_RUN_CAPABILITIES;
  record.run_read = run_read;
  record.run_write = run_write;
  record.run_progress = run_progress;
  record.run_open = run_open;
  record.run_size = run_size;
  record.run_create_temp = run_create_temp;
  record.run_release = run_release;
  record.run_exists = run_exists;
  char description[256];
  if (!version_2x_description(description)) {
    std::fprintf(stderr, "bench_descriptor: no format with the version code 1\n");
    return 1;
  }
  const int32_t result = FILTERRUN(&record, argv[2], description);
  ::close(host.worksheet_fd);
  ::close(in);
  if (result != 0 && result != 12) {
    std::fprintf(stderr, "bench_descriptor: FILTERRUN gave %d\n", static_cast<int>(result));
    return 1;
  }
  return 0;
}
