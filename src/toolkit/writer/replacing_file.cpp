#include "toolkit/writer/replacing_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>

#include "toolkit/writer/system_error.h"

namespace zrz::writer {
namespace {

constexpr const char TEMP_MARK[] = ".zrz20t-";
constexpr int SUFFIX_LENGTH = 6;
constexpr int ATTEMPTS = 100;

zrz_error write_error(int error_number) {
  return error_number == ENOSPC || error_number == EDQUOT ? ZRZ_ERROR_DISK_FULL
                                                          : ZRZ_ERROR_WRITE_FAILED;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Six letters or digits that differ from call to call and process to
// process; a name already taken is tried again with others.
std::string suffix() {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  uint64_t x = (static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30) +
               (static_cast<uint64_t>(::getpid()) << 40) + counter.fetch_add(0x9E3779B97F4A7C15u);
  static constexpr char LETTERS[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int k = 0; k < SUFFIX_LENGTH; ++k) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDu;
    x ^= x >> 29;
    s.push_back(LETTERS[x % (sizeof LETTERS - 1)]);
  }
  return s;
}

// .NAME.zrz20t- beside target, NAME cut short where the whole would exceed
// the longest file name.
std::string temporary_stem(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string base = target.substr(start);
  const std::size_t room = NAME_MAX - 1 - (sizeof TEMP_MARK - 1) - SUFFIX_LENGTH;
  if (base.size() > room) base.resize(room);
  return target.substr(0, start) + "." + base + TEMP_MARK;
}

// The rename reaches the disk with its folder's entries.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool same_existing_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a, &sa) != 0 || ::stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

PendingFiles::~PendingFiles() { discard_all(); }

bool PendingFiles::add(std::string temporary, std::string target, std::string folder) {
  try {
    entries_.reserve(entries_.size() + 1);
  } catch (const std::bad_alloc&) {
    ::unlink(temporary.c_str());
    return false;
  }
  entries_.push_back({std::move(temporary), std::move(target), std::move(folder)});
  return true;
}

zrz_error PendingFiles::place_all() {
  zrz_error e = ZRZ_OK;
  std::size_t placed = 0;
  for (; placed < entries_.size(); ++placed) {
    const Entry& f = entries_[placed];
    if (::rename(f.temporary.c_str(), f.target.c_str()) != 0) {
      e = write_error(errno);
      note_system_error(errno, "the worksheet %s cannot be put in place", f.target.c_str());
      break;
    }
    sync_folder(f.folder);
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(placed));
  discard_all();
  return e;
}

void PendingFiles::discard_all() {
  for (const Entry& f : entries_) ::unlink(f.temporary.c_str());
  entries_.clear();
}

ReplacingFile::~ReplacingFile() { discard(); }

namespace {

zrz_error cannot_create(int error_number, const char* path) {
  note_system_error(error_number, "the worksheet %s cannot be created", path);
  return ZRZ_ERROR_CANNOT_CREATE;
}

}  // namespace

zrz_error ReplacingFile::create(const char* path) {
  target_ = path;
  struct stat st {};
  const bool exists = ::stat(path, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return cannot_create(EISDIR, path);
    // A device or pipe: written as it is, with nothing of its own to remove.
    fd_ = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return cannot_create(errno, path);
    direct_ = true;
    return ZRZ_OK;
  }
  if (exists) {
    // Through a symbolic link the file it names is replaced; the link stays.
    struct stat link {};
    if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* resolved = ::realpath(path, nullptr)) {
        target_ = resolved;
        std::free(resolved);
      }
    }
    // A file the caller may not write stays, as an overwrite would fail.
    if (::access(target_.c_str(), W_OK) != 0) return cannot_create(errno, path);
  }
  // Found now: placing the worksheet takes no memory.
  folder_ = folder_of(target_);
  const std::string stem = temporary_stem(target_);
  int error_number = 0;
  for (int attempt = 0; attempt < ATTEMPTS && fd_ < 0; ++attempt) {
    temporary_ = stem + suffix();
    // Mode 0666 less the umask, as a new file gets.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error_number = errno;
    if (fd_ < 0 && error_number != EEXIST) break;
  }
  if (fd_ < 0) {
    temporary_.clear();
    return cannot_create(error_number, path);
  }
  if (exists) {
    // The permissions and owner an overwrite would have kept.
    ::fchmod(fd_, st.st_mode & 07777);
    [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
  }
  return ZRZ_OK;
}

zrz_error ReplacingFile::keep(PendingFiles* pending) {
  if (fd_ < 0) return ZRZ_ERROR_WRITE_FAILED;
  if (direct_) {
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (closed) return ZRZ_OK;
    const int error_number = errno;
    note_system_error(error_number, "the worksheet %s cannot be closed", target_.c_str());
    return write_error(error_number);
  }
  zrz_error e = ZRZ_OK;
  if (::fsync(fd_) != 0) {
    e = write_error(errno);
    note_system_error(errno, "the worksheet %s cannot be synced to the disk", target_.c_str());
  }
  if (::close(fd_) != 0 && e == ZRZ_OK) {
    e = write_error(errno);
    note_system_error(errno, "the worksheet %s cannot be closed", target_.c_str());
  }
  fd_ = -1;
  if (e != ZRZ_OK) {
    discard();
    return e;
  }
  if (pending != nullptr) {
    const bool added = pending->add(std::move(temporary_), std::move(target_), std::move(folder_));
    temporary_.clear();
    return added ? ZRZ_OK : ZRZ_ERROR_NO_MEMORY;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    e = write_error(errno);
    note_system_error(errno, "the worksheet %s cannot be put in place", target_.c_str());
    discard();
    return e;
  }
  temporary_.clear();
  sync_folder(folder_);
  return ZRZ_OK;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace zrz::writer
