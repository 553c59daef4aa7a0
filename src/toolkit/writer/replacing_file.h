// The file behind a worksheet path. A worksheet is written to a temporary
// file beside its name (.NAME.zrz20t-XXXXXX) and takes the name only once
// it is whole and its data is on the disk: the rename replaces an earlier
// file in one step, and the folder is synced after it. A host that dies
// while writing, or a worksheet that fails or is abandoned, leaves the
// earlier file as it was. A device or named pipe given as the path is
// written as itself, never created, truncated or removed; a symbolic link
// stays, and the file it names is replaced.
#pragma once

#include <string>
#include <vector>

#include "include/zrz20t/common.h"

namespace zrz::writer {

// Renames kept back until a set of worksheets is whole (the parts of a
// split table): each a synced temporary file and the name it is to take.
// What is not placed is removed when the set goes.
class PendingFiles {
 public:
  PendingFiles() = default;
  ~PendingFiles();
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;

  // Takes temporary as the future target (in folder); false for want of
  // memory (the temporary is removed then).
  bool add(std::string temporary, std::string target, std::string folder);
  // Renames every file in place, in the order added; the first failure
  // stops and removes the rest. ZRZ_ERROR_WRITE_FAILED when a rename fails.
  zrz_error place_all();
  // Removes every file not placed.
  void discard_all();

 private:
  struct Entry {
    std::string temporary;
    std::string target;
    std::string folder;  // synced after the rename
  };
  std::vector<Entry> entries_;
};

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the file that the worksheet for path is written to;
  // ZRZ_ERROR_CANNOT_CREATE when it cannot be had (a folder, a file the
  // caller may not write, a folder that takes no new file).
  zrz_error create(const char* path);

  int fd() const { return fd_; }
  // The name the worksheet takes.
  const std::string& target() const { return target_; }
  // A device or pipe written as itself: it cannot go back to patch.
  bool direct() const { return direct_; }

  // The worksheet is whole: its data to the disk, the file closed, then
  // renamed over its name (or handed to pending, which renames it later).
  // On failure nothing is left but the earlier file.
  zrz_error keep(PendingFiles* pending);
  // The worksheet failed: the temporary file is removed, the path left as
  // it was.
  void discard();

 private:
  int fd_ = -1;
  bool direct_ = false;
  std::string temporary_;  // empty when direct
  std::string target_;     // the name renamed over
  std::string folder_;     // its folder
};

// True when a and b name one existing file (through links or other
// spellings of the path).
bool same_existing_file(const char* a, const char* b);

}  // namespace zrz::writer
