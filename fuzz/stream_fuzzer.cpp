// One input through the streaming entry points: the version code and the
// option strings as for STARTXNVCONVERTER, the document pushed in blocks of
// the sizes the second line lists (decimal, cycled; 1000 when none). The
// same document pushed in one block must give the same result and the same
// worksheet, and a stream stopped halfway must leave nothing behind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "include/zrz20t.h"
#include "platform/global_memory.h"

namespace {

constexpr std::size_t MAX_SIZES = 32;

std::vector<std::size_t> block_sizes(const std::string& line) {
  std::vector<std::size_t> sizes;
  std::size_t value = 0;
  bool digits = false;
  for (char ch : line + ",") {
    if (ch >= '0' && ch <= '9') {
      value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(ch - '0'), 0xFFFF);
      digits = true;
    } else if (digits) {
      sizes.push_back(std::max<std::size_t>(value, 1));
      value = 0;
      digits = false;
      if (sizes.size() == MAX_SIZES) break;
    }
  }
  if (sizes.empty()) sizes.push_back(1000);
  return sizes;
}

struct Streamed {
  int16_t result = 0;
  std::string worksheet;
};

// Pushes the document in blocks of the given sizes, or, with stop_after,
// stops after that many blocks without ending the document.
Streamed stream(zrz::fuzz::Input& in, const std::vector<std::size_t>& sizes,
                std::size_t stop_after = 0) {
  using namespace zrz::fuzz;
  reset_memory_files();
  MemoryFiles& m = memory_files();
  std::string option_file;
  for (std::size_t i = 1; i < in.lines.size(); ++i) option_file += in.lines[i] + "\r\n";
  m.files["opts.txt"] = option_file;
  const uint32_t blocks = zrz::platform::global_live_blocks();
  Streamed s;
  const uint16_t handle =
      STARTXNVCONVERTER(nullptr, "out.wk1", in.version.c_str(), in.options(), table());
  if (handle == 0) fail("no streaming instance");
  const std::string& d = in.document;
  std::size_t at = 0;
  for (std::size_t n = 0; s.result == 0; ++n) {
    if (stop_after != 0 && n == stop_after) break;
    const std::size_t size = std::min(sizes[n % sizes.size()], d.size() - at);
    s.result = PUTXNVTEMPBLOCK(d.data() + at, static_cast<uint16_t>(size), handle);
    at += size;
    if (size == 0) break;
  }
  if (stop_after == 0 && s.result == 0 && PUTXNVTEMPBLOCK(d.data(), 1, handle) != 0) {
    fail("a block after the end changed the result");
  }
  if (STOPXNVCONVERTER(handle) != 0) fail("STOPXNVCONVERTER did not answer 0");
  if (PUTXNVTEMPBLOCK(d.data(), 0, handle) != 0) fail("a stopped stream took a block");
  if (m.open_count != 0) fail("a file is left open");
  if (zrz::platform::global_live_blocks() != blocks) fail("the instance is not released");
  auto it = m.files.find("out.wk1");
  if (it != m.files.end()) s.worksheet = it->second;
  reset_memory_files();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zrz::fuzz;
  Input in(data, size, 1);
  const std::vector<std::size_t> sizes = block_sizes(in.lines.empty() ? "" : in.lines[0]);
  const Streamed pieces = stream(in, sizes);
  const int16_t r = pieces.result;
  if (r != 0 && r != -3 && r != -12) fail("a result code no host file can cause");
  if (r != -3 && !names_another_intermediate(in) && !well_formed(pieces.worksheet)) {
    fail("the worksheet is not complete");
  }
  // A T= option may give the streamed document the name of the option file
  // or of the worksheet: their reads then take the pushed blocks as they
  // come, one block per read, so what they see follows the block sizes.
  if (!names_another_intermediate(in)) {
    const Streamed whole = stream(in, {0xFFFF});
    if (whole.result != r) fail("the result depends on the block sizes");
    if (whole.worksheet != pieces.worksheet) fail("the worksheet depends on the block sizes");
  }
  stream(in, sizes, 1 + in.document.size() / (2 * sizes[0] + 1));
  return 0;
}
