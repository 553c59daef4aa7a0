#include "toolkit/writer/output_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/writer/system_error.h"

namespace zrz::writer {
namespace {

zrz_error write_error(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT ? ZRZ_ERROR_DISK_FULL
                                                          : ZRZ_ERROR_WRITE_FAILED;
}

// Writes all bytes at offset (or at the file's position when offset is
// negative), going on after short writes and interruptions. A failure is
// noted with the system's reason, the file named by name.
zrz_error write_all(int fd, const uint8_t* bytes, std::size_t size, off_t offset,
                    const char* name) {
  while (size > 0) {
    const ssize_t n = offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
    if (n < 0) {
      const int error_number = errno;
      if (error_number == EINTR) continue;
      note_system_error(error_number, "writing the worksheet %s failed", name);
      return write_error(error_number);
    }
    // A write that takes nothing is a disk that takes no more.
    if (n == 0) {
      note_system_error(ENOSPC, "writing the worksheet %s failed", name);
      return ZRZ_ERROR_DISK_FULL;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return ZRZ_OK;
}

}  // namespace

zrz_error OutputSink::create_file(const char* path, PendingFiles* pending) {
  pending_ = pending;
  return file_.create(path);
}

void OutputSink::use_host(zrz_write_function write, zrz_seek_function seek, void* user_data) {
  write_ = write;
  seek_ = seek;
  user_data_ = user_data;
}

namespace {

// A host's function that failed: its answer, and no errno.
zrz_error host_failed(const char* pattern, int32_t answer) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(answer));
  note_system_error(0, pattern, number);
  return ZRZ_ERROR_WRITE_FAILED;
}

}  // namespace

zrz_error OutputSink::write(const uint8_t* bytes, std::size_t size) {
  if (file_.fd() >= 0) return write_all(file_.fd(), bytes, size, -1, file_.target().c_str());
  const int32_t answer = write_(user_data_, bytes, size);
  if (answer == 0) return ZRZ_OK;
  return host_failed("writing the worksheet failed: the host's write function returned %s", answer);
}

zrz_error OutputSink::patch(uint64_t offset, const uint8_t* bytes, std::size_t size) {
  if (file_.fd() >= 0) {
    return write_all(file_.fd(), bytes, size, static_cast<off_t>(offset), file_.target().c_str());
  }
  const int32_t answer = seek_(user_data_, offset);
  if (answer != 0) {
    return host_failed("writing the worksheet failed: the host's seek function returned %s",
                       answer);
  }
  return write(bytes, size);
}

zrz_error OutputSink::finish(bool keep) {
  if (file_.fd() < 0) return ZRZ_OK;
  if (keep) return file_.keep(pending_);
  file_.discard();
  return ZRZ_OK;
}

}  // namespace zrz::writer
