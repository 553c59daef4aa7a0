#include "host_file_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "interrupt.h"

namespace xnv2wk1 {
namespace {

// The file functions take no argument of their own; each thread converts
// one document at a time and finds its watch here.
thread_local DocumentReads* t_reads = nullptr;

// Host handles are descriptors plus one: 0 means failure to the converter.
uint32_t handle_of(int fd) { return static_cast<uint32_t>(fd) + 1; }
int fd_of(uint32_t handle) { return static_cast<int>(handle - 1); }

// The most one call moves, so that the count fits the 16-bit result.
constexpr uint16_t MAX_COUNT = 0x7FFF;

uint32_t host_open(const char* path, int16_t mode, int16_t kind) {
  if (mode != 1 && mode != 2) return 0;
  int fd = -1;
  // A named pipe waits in open() for its other end; a signal ends the wait
  // (EINTR), and one that came just before it keeps it from beginning.
  while (fd < 0 && !interrupted()) {
    fd = mode == 1 ? ::open(path, O_RDONLY | O_CLOEXEC)
                   : ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EINTR) return 0;
  }
  if (fd < 0) return 0;
  DocumentReads* r = t_reads;
  if (r != nullptr && mode == 1 && kind == 0 && r->document == path) {
    struct stat st {};
    r->fd = fd;
    r->waits = ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode);
  }
  if (r != nullptr && mode == 2 && kind == 0 && r->worksheet == path) r->worksheet_fd = fd;
  return handle_of(fd);
}

int16_t host_read(uint32_t handle, void* buffer, uint16_t count) {
  const int fd = fd_of(handle);
  DocumentReads* r = t_reads;
  const bool document = r != nullptr && fd == r->fd;
  if (document && (interrupted() || (r->waits && !wait_readable(fd)))) {
    // The end of the input brings the conversion to its last progress
    // report, which answers that it is to stop.
    r->cut_short = true;
    return 0;
  }
  ssize_t n;
  do {
    n = ::read(fd, buffer, count > MAX_COUNT ? MAX_COUNT : count);
  } while (n < 0 && errno == EINTR && !interrupted());
  if (n < 0 && document && errno == EINTR) {
    r->cut_short = true;
    return 0;
  }
  if (n < 0) return -1;
  if (document && n > 0) {
    r->bytes += static_cast<uint64_t>(n);
    if (r->on_read) r->on_read(r->bytes);
  }
  return static_cast<int16_t>(n);
}

int16_t host_write(uint32_t handle, const void* buffer, uint16_t count) {
  const int fd = fd_of(handle);
  const auto* bytes = static_cast<const char*>(buffer);
  const std::size_t want = count > MAX_COUNT ? MAX_COUNT : count;
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::write(fd, bytes + done, want - done);
    if (n < 0 && errno == EINTR && !interrupted()) continue;
    if (n <= 0) {
      DocumentReads* r = t_reads;
      if (r != nullptr && fd == r->worksheet_fd) r->write_error = n < 0 ? errno : ENOSPC;
      if (done > 0) break;
      // Nothing written on a full disk reads as such; any other error as a
      // failed write.
      return n == 0 || errno == ENOSPC || errno == EDQUOT ? int16_t{0} : int16_t{-1};
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int16_t>(done);
}

void host_close(uint32_t handle) {
  const int fd = fd_of(handle);
  DocumentReads* r = t_reads;
  if (r != nullptr && fd == r->fd) r->fd = -1;
  if (r != nullptr && fd == r->worksheet_fd) {
    r->worksheet_fd = -1;
    r->worksheet_closed = true;
  }
  ::close(fd);
}

int32_t host_seek(uint32_t handle, int32_t offset, int16_t origin) {
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  const off_t at = ::lseek(fd_of(handle), offset, whence);
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

void host_delete(const char* path) {
  struct stat st {};
  if (::lstat(path, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path);
}

// The size of an ordinary file; 0 for anything else, as for a file not found.
int32_t host_size(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
}

int16_t host_exists(const char* path, int16_t) { return ::access(path, F_OK) == 0 ? 0 : -1; }

template <typename Fn>
zrz_host_function slot(Fn fn) {
  return reinterpret_cast<zrz_host_function>(fn);
}

const zrz_host_function TABLE[ZRZ_HOST_FILE_SLOTS + 1] = {
    slot(&host_open),   slot(&host_read), slot(&host_write),  slot(&host_close), slot(&host_seek),
    slot(&host_delete), slot(&host_size), slot(&host_exists), nullptr,
};

}  // namespace

WatchedReads::WatchedReads(DocumentReads& reads) : previous_(t_reads) { t_reads = &reads; }

WatchedReads::~WatchedReads() { t_reads = previous_; }

const zrz_host_function* host_file_table() { return TABLE; }

void remove_file(const std::string& path) { host_delete(path.c_str()); }

}  // namespace xnv2wk1
