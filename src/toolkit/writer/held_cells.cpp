#include "toolkit/writer/held_cells.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "toolkit/writer/system_error.h"

namespace zrz::writer {
namespace {

// A run holds its records one after the other, each after a head of row
// (4 bytes), column (2) and size (4), in the machine's byte order: the file
// is read back by the same process only.
constexpr std::size_t HEAD = 10;

zrz_error run_failed(int error_number, const char* what) {
  note_system_error(error_number, "%s a temporary file of the held cells failed", what);
  return error_number == ENOSPC || error_number == EDQUOT ? ZRZ_ERROR_DISK_FULL
                                                          : ZRZ_ERROR_WRITE_FAILED;
}

// One run being read back: its next record.
struct RunReader {
  explicit RunReader(std::FILE* f) : file(f) {}
  std::FILE* file;
  uint32_t row = 0;
  uint16_t column = 0;
  std::vector<uint8_t> record;
  bool live = false;

  // False at the end of the run; error set when the read failed.
  bool next(zrz_error& error) {
    uint8_t head[HEAD];
    const std::size_t n = std::fread(head, 1, HEAD, file);
    if (n == 0 && std::feof(file)) return live = false;
    uint32_t size = 0;
    if (n == HEAD) {
      std::memcpy(&row, head, 4);
      std::memcpy(&column, head + 4, 2);
      std::memcpy(&size, head + 6, 4);
      record.resize(size);
      if (std::fread(record.data(), 1, size, file) == size) return live = true;
    }
    error = run_failed(std::ferror(file) ? errno : EIO, "reading");
    return live = false;
  }
};

}  // namespace

HeldCells::~HeldCells() {
  for (std::FILE* f : runs_) std::fclose(f);
}

zrz_error HeldCells::hold(uint32_t row, uint16_t column, const uint8_t* record, std::size_t size) {
  if (!entries_.empty() && bytes_.size() + size + (entries_.size() + 1) * sizeof(Entry) > limit_) {
    const zrz_error e = spill();
    if (e != ZRZ_OK) return e;
  }
  entries_.push_back({row, column, static_cast<uint32_t>(size), bytes_.size()});
  bytes_.insert(bytes_.end(), record, record + size);
  return ZRZ_OK;
}

void HeldCells::sort_entries() {
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
}

zrz_error HeldCells::spill() {
  sort_entries();
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return run_failed(errno, "creating");
  runs_.push_back(f);
  for (const Entry& e : entries_) {
    uint8_t head[HEAD];
    std::memcpy(head, &e.row, 4);
    std::memcpy(head + 4, &e.column, 2);
    std::memcpy(head + 6, &e.size, 4);
    if (std::fwrite(head, 1, HEAD, f) != HEAD ||
        std::fwrite(bytes_.data() + e.offset, 1, e.size, f) != e.size) {
      return run_failed(errno, "writing");
    }
  }
  if (std::fflush(f) != 0) return run_failed(errno, "writing");
  entries_.clear();
  bytes_.clear();
  return ZRZ_OK;
}

zrz_error HeldCells::drain(const Emit& emit) {
  sort_entries();
  zrz_error error = ZRZ_OK;
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  for (std::FILE* f : runs_) {
    std::rewind(f);
    readers.emplace_back(f);
    readers.back().next(error);
    if (error != ZRZ_OK) return error;
  }
  std::size_t held = 0;
  for (;;) {
    // The least row and column; on a tie the earlier run, what is still
    // held coming last (written last).
    RunReader* least = nullptr;
    for (RunReader& r : readers) {
      if (r.live && (least == nullptr || r.row < least->row ||
                     (r.row == least->row && r.column < least->column))) {
        least = &r;
      }
    }
    const bool from_memory =
        held < entries_.size() &&
        (least == nullptr || entries_[held].row < least->row ||
         (entries_[held].row == least->row && entries_[held].column < least->column));
    if (from_memory) {
      const Entry& e = entries_[held++];
      if (!emit(e.row, e.column, bytes_.data() + e.offset, e.size)) return ZRZ_OK;
    } else if (least != nullptr) {
      if (!emit(least->row, least->column, least->record.data(), least->record.size())) {
        return ZRZ_OK;
      }
      least->next(error);
      if (error != ZRZ_OK) return error;
    } else {
      return ZRZ_OK;
    }
  }
}

}  // namespace zrz::writer
