#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "interrupt.h"

namespace xnv2wk1 {
namespace {

namespace fs = std::filesystem;

// The umask, read once before any thread runs: asking for it means setting
// it, which must not race with files other threads create.
const mode_t UMASK = [] {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}();

constexpr const char TEMP_MARK[] = ".xnv2wk1-XXXXXX";

// .NAME.xnv2wk1-XXXXXX beside name, NAME cut short where the whole would
// exceed the longest file name.
std::string temporary_name_beside(const std::string& name) {
  const fs::path p(name);
  std::string base = p.filename().string();
  const std::size_t room = NAME_MAX - 1 - (sizeof TEMP_MARK - 1);
  if (base.size() > room) base.resize(room);
  return (p.parent_path() / ("." + base + TEMP_MARK)).string();
}

std::string temporary_name_for_stdout() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/xnv2wk1-" +
         std::to_string(::getpid()) + "-standard-output-XXXXXX.wk1";
}

// Copies what fd holds from its start to standard output; 0 or errno.
int copy_to_stdout(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return errno;
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR && !interrupted()) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const ssize_t w = ::write(STDOUT_FILENO, buffer.data() + at, static_cast<size_t>(n - at));
      if (w < 0 && errno == EINTR && !interrupted()) continue;
      if (w < 0) return errno;
      if (w == 0) return EIO;
      at += w;
    }
  }
}

std::string folder_of(const std::string& name) {
  std::string dir = fs::path(name).parent_path().string();
  return dir.empty() ? "." : dir;
}

// The rename itself reaches the disk with its folder's entries.
void sync_folder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

OutputFile::OutputFile(std::string final_name) : final_(std::move(final_name)) {
  if (final_ == "-") {
    path_ = temporary_name_for_stdout();
    fd_ = ::mkstemps(path_.data(), 4);
    if (fd_ < 0) error_ = errno;
    return;
  }
  struct stat st {};
  target_ = final_;
  if (::stat(final_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      path_ = final_;
      return;
    }
    // Through a symbolic link the file it names is replaced; the link stays.
    struct stat link {};
    if (::lstat(final_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::error_code ignored;
      const fs::path resolved = fs::canonical(final_, ignored);
      if (!resolved.empty()) target_ = resolved.string();
    }
    // A worksheet the user may not write stays, as an overwrite would.
    if (::access(target_.c_str(), W_OK) != 0) {
      error_ = errno;
      return;
    }
    replaces_ = true;
  }
  path_ = temporary_name_beside(target_);
  // Found now: commit() takes no memory.
  folder_ = folder_of(target_);
  folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fd_ = ::mkstemp(path_.data());
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  // The worksheet gets the permissions an overwrite would have kept, or a
  // new file would have had.
  if (replaces_) {
    ::fchmod(fd_, st.st_mode & 07777);
    [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
  } else {
    ::fchmod(fd_, 0666 & ~UMASK);
  }
}

OutputFile::~OutputFile() {
  discard();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

// The temporary file removed from the folder it was made in, wherever
// that folder stands now.
void OutputFile::remove_temporary() {
  // The name within the folder, taking no memory (a destructor calls it).
  const std::size_t slash = path_.rfind('/');
  const char* const name = path_.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  if (folder_fd_ < 0 || ::unlinkat(folder_fd_, name, 0) != 0) {
    ::unlink(path_.c_str());
  }
}

int OutputFile::seal() {
  if (done_ || !ok()) return error_ != 0 ? error_ : EINVAL;
  if (direct_ || final_ == "-" || sealed_) return 0;
  const int error = ::fsync(fd_) != 0 ? errno : 0;
  ::close(fd_);
  fd_ = -1;
  sealed_ = true;
  return error;
}

int OutputFile::commit() {
  if (done_ || !ok()) return error_ != 0 ? error_ : EINVAL;
  done_ = true;
  if (direct_) return 0;
  int error = 0;
  if (final_ == "-") {
    // Unnamed from here on, the copy leaves nothing behind whatever ends it.
    ::unlink(path_.c_str());
    error = copy_to_stdout(fd_);
  } else if (!sealed_ && ::fsync(fd_) != 0) {
    error = errno;
    remove_temporary();
  } else if (::rename(path_.c_str(), target_.c_str()) != 0) {
    error = errno;
    remove_temporary();
  } else {
    sync_folder(folder_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return error;
}

void OutputFile::discard() {
  if (done_) return;
  done_ = true;
  if (direct_ || !ok()) return;
  remove_temporary();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace xnv2wk1
