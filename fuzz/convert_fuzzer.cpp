// One input through XNVTOIFS: the version code as the format name, the
// option strings as the host's options, the document as the intermediate
// file. The option lines are also the file "opts.txt", so that /C=opts.txt
// reads them again, and that file may name itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "include/zrz20t.h"
#include "platform/global_memory.h"

namespace {

std::vector<int16_t> reports;

int16_t record_progress(int16_t percent) {
  reports.push_back(percent);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zrz::fuzz;
  Input in(data, size, 0);
  reset_memory_files();
  MemoryFiles& m = memory_files();
  m.files["doc.xnv"] = in.document;
  std::string option_file;
  for (const std::string& line : in.lines) option_file += line + "\r\n";
  m.files["opts.txt"] = option_file;
  reports.clear();

  const uint32_t blocks = zrz::platform::global_live_blocks();
  const int16_t code =
      XNVTOIFS("doc.xnv", "out.wk1", in.version.c_str(), in.options(), record_progress, table());
  if (code != 0 && code != 3 && code != 12) fail("a result code no host file can cause");
  if (m.open_count != 0) fail("a file is left open");
  if (zrz::platform::global_live_blocks() != blocks) fail("the instance is not released");
  // Progress runs 0, 2, 4, ... and reaches 100 when the conversion ends well.
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (reports[i] != static_cast<int16_t>(2 * i)) fail("progress out of order");
  }
  if ((code == 0 || code == 12) && !reports.empty() && reports.back() != 100) {
    fail("progress of a finished conversion stops short of 100");
  }
  // The worksheet is complete, unless an option made it the document too.
  if ((code == 0 || code == 12) && !names_another_intermediate(in)) {
    auto it = m.files.find("out.wk1");
    if (it == m.files.end() || !well_formed(it->second)) fail("the worksheet is not complete");
  }
  reset_memory_files();
  reports.clear();
  reports.shrink_to_fit();
  return 0;
}
