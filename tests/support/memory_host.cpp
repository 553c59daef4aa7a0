#include "tests/support/memory_host.h"

#include <algorithm>
#include <cstring>

namespace zrz::testing {
namespace {

struct OpenFile {
  std::string name;
  std::size_t position = 0;
  bool live = false;
};
thread_local std::vector<OpenFile> open_files;

OpenFile* file_of(uint32_t handle) {
  if (handle == 0 || handle > open_files.size() || !open_files[handle - 1].live) return nullptr;
  return &open_files[handle - 1];
}

uint32_t host_open(const char* path, int16_t mode, int16_t /*kind*/) {
  MemoryHost& h = MemoryHost::get();
  h.calls.push_back(std::string("open ") + path);
  if (mode == 1 && h.files.count(path) == 0) return 0;
  if (mode == 2) h.files[path].clear();
  open_files.push_back(OpenFile{path, 0, true});
  ++h.open_count;
  return static_cast<uint32_t>(open_files.size());
}

int16_t host_read(uint32_t handle, void* buffer, uint16_t count) {
  MemoryHost& h = MemoryHost::get();
  h.calls.push_back("read");
  if (++h.reads == h.fail_read_at) return h.read_failure;
  OpenFile* f = file_of(handle);
  if (f == nullptr) return -1;
  const std::string& data = h.files[f->name];
  const std::size_t asked =
      h.short_read > 0 && count > h.short_read ? static_cast<std::size_t>(h.short_read) : count;
  const std::size_t n =
      std::min<std::size_t>(asked, data.size() - std::min(f->position, data.size()));
  std::memcpy(buffer, data.data() + f->position, n);
  f->position += n;
  return static_cast<int16_t>(n);
}

int16_t host_write(uint32_t handle, const void* buffer, uint16_t count) {
  MemoryHost& h = MemoryHost::get();
  h.calls.push_back("write " + std::to_string(count));
  h.write_sizes.push_back(count);
  if (++h.writes == h.fail_write_at) return h.write_result;
  OpenFile* f = file_of(handle);
  if (f == nullptr) return -1;
  const uint16_t n =
      h.short_write > 0 && count > h.short_write ? static_cast<uint16_t>(h.short_write) : count;
  h.files[f->name].append(static_cast<const char*>(buffer), n);
  return static_cast<int16_t>(n);
}

void host_close(uint32_t handle) {
  MemoryHost& h = MemoryHost::get();
  OpenFile* f = file_of(handle);
  h.calls.push_back(f != nullptr ? "close " + f->name : std::string("close"));
  if (f != nullptr) {
    f->live = false;
    --h.open_count;
  }
}

int32_t host_seek(uint32_t, int32_t, int16_t) { return -1; }

void host_delete(const char* path) {
  MemoryHost& h = MemoryHost::get();
  h.calls.push_back(std::string("delete ") + path);
  h.files.erase(path);
}

int32_t host_size(const char* path) {
  MemoryHost& h = MemoryHost::get();
  h.calls.push_back(std::string("size ") + path);
  auto it = h.files.find(path);
  return it == h.files.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int16_t host_exists(const char* path, int16_t) {
  return MemoryHost::get().files.count(path) != 0 ? 0 : -1;
}

}  // namespace

MemoryHost& MemoryHost::get() {
  thread_local MemoryHost host;
  return host;
}

void MemoryHost::reset() {
  *this = MemoryHost{};
  open_files.clear();
}

const zrz_host_function* MemoryHost::table() {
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

}  // namespace zrz::testing
