#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrz::fuzz {
namespace {

struct OpenFile {
  std::string name;
  std::size_t position = 0;
  bool live = false;
};
std::vector<OpenFile> open_files;

OpenFile* file_of(uint32_t handle) {
  if (handle == 0 || handle > open_files.size() || !open_files[handle - 1].live) return nullptr;
  return &open_files[handle - 1];
}

uint32_t host_open(const char* path, int16_t mode, int16_t /*kind*/) {
  MemoryFiles& m = memory_files();
  if (mode == 1 && m.files.count(path) == 0) return 0;
  if (mode == 2) m.files[path].clear();
  if (mode != 1 && mode != 2) fail("open with an unknown mode");
  open_files.push_back(OpenFile{path, 0, true});
  ++m.open_count;
  return static_cast<uint32_t>(open_files.size());
}

int16_t host_read(uint32_t handle, void* buffer, uint16_t count) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) fail("read of a file that is not open");
  const std::string& data = memory_files().files[f->name];
  const std::size_t n =
      std::min<std::size_t>({count, 0x7FFF, data.size() - std::min(f->position, data.size())});
  std::memcpy(buffer, data.data() + f->position, n);
  f->position += n;
  return static_cast<int16_t>(n);
}

int16_t host_write(uint32_t handle, const void* buffer, uint16_t count) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) fail("write to a file that is not open");
  const uint16_t n = std::min<uint16_t>(count, 0x7FFF);
  memory_files().files[f->name].append(static_cast<const char*>(buffer), n);
  return static_cast<int16_t>(n);
}

void host_close(uint32_t handle) {
  OpenFile* f = file_of(handle);
  if (f == nullptr) fail("close of a file that is not open");
  f->live = false;
  --memory_files().open_count;
}

int32_t host_seek(uint32_t, int32_t, int16_t) { fail("seek is never called"); }

void host_delete(const char* path) { memory_files().files.erase(path); }

int32_t host_size(const char* path) {
  const MemoryFiles& m = memory_files();
  auto it = m.files.find(path);
  return it == m.files.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int16_t host_exists(const char*, int16_t) { fail("exists is never called"); }

}  // namespace

MemoryFiles& memory_files() {
  static MemoryFiles files;
  return files;
}

void reset_memory_files() {
  MemoryFiles& m = memory_files();
  m.files.clear();
  m.open_count = 0;
  open_files.clear();
  open_files.shrink_to_fit();
}

const zrz_host_function* table() {
  static const zrz_host_function entries[] = {
      reinterpret_cast<zrz_host_function>(&host_open),
      reinterpret_cast<zrz_host_function>(&host_read),
      reinterpret_cast<zrz_host_function>(&host_write),
      reinterpret_cast<zrz_host_function>(&host_close),
      reinterpret_cast<zrz_host_function>(&host_seek),
      reinterpret_cast<zrz_host_function>(&host_delete),
      reinterpret_cast<zrz_host_function>(&host_size),
      reinterpret_cast<zrz_host_function>(&host_exists),
      nullptr,
  };
  return entries;
}

Input::Input(const uint8_t* data, std::size_t size, std::size_t header_lines) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  auto next_line = [&](std::string& line) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) {
      line.assign(all.substr(at));
      at = all.size();
      return;
    }
    line.assign(all.substr(at, end - at));
    at = end + 1;
  };
  next_line(version);
  for (std::size_t i = 0; i < header_lines && at < all.size(); ++i) {
    lines.emplace_back();
    next_line(lines.back());
  }
  for (std::size_t n = 0; n < MAX_OPTIONS && at < all.size(); ++n) {
    std::string line;
    next_line(line);
    if (line.empty()) break;
    lines.push_back(line);
  }
  document.assign(all.substr(at));
  for (std::size_t i = header_lines; i < lines.size(); ++i) pointers_.push_back(lines[i].c_str());
  pointers_.push_back(nullptr);
}

const char* const* Input::options() { return pointers_.data(); }

bool names_another_intermediate(const Input& in) {
  for (const std::string& line : in.lines) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if ((line[i] == 'T' || line[i] == 't') && line[i + 1] == '=') return true;
    }
  }
  return false;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

bool well_formed(std::string_view w) {
  std::size_t p = 0;
  bool first = true;
  while (p + 4 <= w.size()) {
    const unsigned type = static_cast<uint8_t>(w[p]) | (static_cast<uint8_t>(w[p + 1]) << 8);
    const std::size_t length =
        static_cast<uint8_t>(w[p + 2]) | (static_cast<uint8_t>(w[p + 3]) << 8);
    if (first && type != 0x0000) return false;  // BOF comes first
    first = false;
    if (p + 4 + length > w.size()) return false;
    p += 4 + length;
    if (type == 0x0001) return length == 0 && p + 1 == w.size() && w[p] == '\x1a';
  }
  return false;
}

}  // namespace zrz::fuzz
