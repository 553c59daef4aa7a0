#include "toolkit/reader/row_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zrz::reader {
namespace {

// A temporary file that no name keeps: in TMPDIR, else /tmp.
std::FILE* temporary_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string name =
      std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/.zrz20t-rows-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return nullptr;
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) ::close(fd);
  return file;
}

struct Head {
  uint32_t row;
  uint16_t column;
  uint16_t pad;
  uint32_t length;
};

}  // namespace

RowSpill::RowSpill(std::size_t bound) : bound_(bound) {}

RowSpill::~RowSpill() {
  if (file_ != nullptr) std::fclose(file_);
}

bool RowSpill::add(uint32_t row, uint16_t column, std::string_view field) {
  if (failed_) return false;
  if (row >= rows_.size()) rows_.resize(row + std::size_t{1}, 0);
  rows_[row] += field.size() + ENTRY_COST;
  if (file_ != nullptr) {
    const Head h{row, column, 0, static_cast<uint32_t>(field.size())};
    if (std::fwrite(&h, sizeof h, 1, file_) != 1 ||
        std::fwrite(field.data(), 1, field.size(), file_) != field.size()) {
      failed_ = true;
    }
    return !failed_;
  }
  entries_.push_back({row, column, order_++, arena_.size(), field.size()});
  arena_.append(field);
  held_ += field.size() + ENTRY_COST;
  if (held_ > bound_) return spill_memory();
  return true;
}

bool RowSpill::spill_memory() {
  file_ = temporary_file();
  if (file_ == nullptr) {
    // No file to spill to: the cells stay in memory, as far as it goes.
    bound_ = static_cast<std::size_t>(-1);
    return true;
  }
  for (const Entry& e : entries_) {
    const Head h{e.row, e.column, 0, static_cast<uint32_t>(e.length)};
    if (std::fwrite(&h, sizeof h, 1, file_) != 1 ||
        std::fwrite(arena_.data() + e.at, 1, e.length, file_) != e.length) {
      failed_ = true;
      return false;
    }
  }
  entries_ = {};
  arena_ = {};
  held_ = 0;
  return true;
}

bool RowSpill::load_band(uint32_t first, uint32_t end) {
  entries_.clear();
  arena_.clear();
  order_ = 0;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  Head h{};
  std::string skip;
  while (std::fread(&h, sizeof h, 1, file_) == 1) {
    if (h.row >= first && h.row < end) {
      entries_.push_back({h.row, h.column, order_++, arena_.size(), h.length});
      arena_.resize(arena_.size() + h.length);
      if (h.length > 0 &&
          std::fread(arena_.data() + arena_.size() - h.length, 1, h.length, file_) != h.length) {
        return false;
      }
    } else if (std::fseek(file_, static_cast<long>(h.length), SEEK_CUR) != 0) {
      return false;
    }
  }
  return std::ferror(file_) == 0;
}

void RowSpill::sort_entries() {
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.row != b.row) return a.row < b.row;
    if (a.column != b.column) return a.column < b.column;
    return a.order < b.order;
  });
}

}  // namespace zrz::reader
