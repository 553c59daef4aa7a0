// The converter needs only a small stack: conversions of deep, long and
// option-heavy documents, through every way in, run on private stacks of
// the smallest machine size. A frame too large, or recursion that grows
// with the document, runs into the guard page below the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/zrz20t.h"
#include "platform/stack_switch.h"
#include "tests/support/conversion_harness.h"
#include "tests/support/memory_host.h"

namespace zrz::testing {
namespace {

class SmallStack : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryHost::get().reset();
    platform::set_machine_stack_size(platform::MIN_MACHINE_STACK_SIZE);
  }
  void TearDown() override {
    platform::set_machine_stack_size(platform::DEFAULT_MACHINE_STACK_SIZE);
    MemoryHost::get().reset();
  }
};

int16_t go_on(int16_t) { return 0; }

std::string demanding_document() {
  std::string d = token("DID", {"1"}) + token("STB", {"1", "2", "3", "FF", "FF", "FF"}) +
                  token("TBT", {"3", "1", "2", "3"}) + token("HF1") + "Head|" + token("PPN") +
                  token("UCS", {"E9", "FC"}) + token("HFX") + token("HF2") + "Foot" + token("HFX");
  d += token("RSM", {"1", "2", "5", "70"}) +
       token("CDS", {"8", "3", "0", "10", "5", "12", "30", "5", "32", "60", "5"});
  for (int i = 0; i < 200; ++i) {
    d += "(" + std::to_string(i) + ".5)" + token("HCB") + "$1,234" + token("HCB") + "1.5E3%" +
         token("HCB") + "text" + token("HEX", {"E9"}) + token("HCB");
  }
  d += token("ECM");
  // Nesting far deeper than any stack could follow frame by frame.
  std::string deep = token("QQQ");
  deep.pop_back();
  for (int i = 0; i < 20000; ++i) deep += "\x1b\x1dXYZ";
  deep += std::string(20001, '\x1e');
  d += deep + std::string(3000, 'w');
  return d;
}

TEST_F(SmallStack, EveryWayInConvertsOnTheSmallestStack) {
  const std::string document = demanding_document();
  platform::set_machine_stack_size(platform::DEFAULT_MACHINE_STACK_SIZE);
  const Conversion reference = convert(document, "1");
  ASSERT_EQ(reference.code, 0);
  platform::set_machine_stack_size(platform::MIN_MACHINE_STACK_SIZE);

  // Files of the system, with progress reports.
  TempDir dir;
  write_file(dir.file("in.xnv"), document);
  const char* keep[] = {"/DT", nullptr};
  EXPECT_EQ(XNVTO(dir.file("in.xnv").c_str(), dir.file("out.wk1").c_str(), "1", keep, go_on), 0);
  EXPECT_TRUE(read_file(dir.file("out.wk1")) == reference.worksheet);

  // A host's file table, with option files nested as deep as they go.
  MemoryHost& h = MemoryHost::get();
  h.files["in.xnv"] = document;
  for (int i = 0; i < 10; ++i) {
    h.files["o" + std::to_string(i) + ".opt"] =
        "/Q" + std::to_string(i) + "\r\n/C=o" + std::to_string(i + 1) + ".opt\r\n/DT\r\n";
  }
  const char* nested[] = {"/C=o0.opt", nullptr};
  EXPECT_EQ(XNVTOIFS("in.xnv", "out.wk1", "1", nested, go_on, MemoryHost::table()), 0);
  EXPECT_TRUE(h.files["out.wk1"] == reference.worksheet);
  EXPECT_EQ(h.open_count, 0);

  // Streaming, in small blocks, and a stream abandoned in the middle.
  const uint16_t handle =
      STARTXNVCONVERTER(nullptr, "streamed.wk1", "1", nullptr, MemoryHost::table());
  ASSERT_NE(handle, 0);
  int16_t result = 0;
  for (std::size_t at = 0, n = 1; n != 0 && result == 0; at += n) {
    n = std::min<std::size_t>(333, document.size() - at);
    result = PUTXNVTEMPBLOCK(document.data() + at, static_cast<uint16_t>(n), handle);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(STOPXNVCONVERTER(handle), 0);
  EXPECT_TRUE(h.files["streamed.wk1"] == reference.worksheet);
  const uint16_t abandoned =
      STARTXNVCONVERTER(nullptr, "abandoned.wk1", "1", nullptr, MemoryHost::table());
  EXPECT_EQ(PUTXNVTEMPBLOCK(document.data(), 3000, abandoned), 0);
  EXPECT_EQ(STOPXNVCONVERTER(abandoned), 0);
}

}  // namespace
}  // namespace zrz::testing
