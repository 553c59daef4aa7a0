// Options and report structures a host never set up, handed to every call
// that takes one: garbage (a structure declared and not initialised) and
// zeros. Each is refused with the code that names the structure, and no
// byte past the structure the library knows is written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "include/zrz20t.h"
#include "tests/support/conversion_harness.h"

namespace zrz::testing {
namespace {

// A structure as a host may hand it over, with room behind it that the
// library must leave alone.
template <typename T>
struct Guarded {
  static constexpr unsigned char BEHIND = 0x5A;
  alignas(8) unsigned char bytes[sizeof(T) + 256];

  explicit Guarded(unsigned char fill) {
    std::memset(bytes, fill, sizeof(T));
    std::memset(bytes + sizeof(T), BEHIND, sizeof bytes - sizeof(T));
  }
  T* get() { return reinterpret_cast<T*>(bytes); }
  bool untouched_behind() const {
    for (std::size_t k = sizeof(T); k < sizeof bytes; ++k) {
      if (bytes[k] != BEHIND) return false;
    }
    return true;
  }
};

int32_t discard_bytes(void*, const void*, size_t) { return 0; }
int64_t no_bytes(void*, void*, size_t) { return 0; }

class SizedStructures : public ::testing::Test {
 public:
  void SetUp() override {
    write_file(dir_.file("in.csv"), "a,b\n1,2\n");
    in_ = dir_.file("in.csv").string();
    out_ = dir_.file("out.wk1").string();
  }
  TempDir dir_;
  std::string in_;
  std::string out_;
};

// The texts a host sees, written out here so that a swapped or vague one
// shows.
constexpr const char* OPTIONS_TEXT =
    "the options structure is not set up: call its _options_init() first";
constexpr const char* REPORT_TEXT =
    "the report structure is not set up: call zrz_table_report_init() first";

TEST_F(SizedStructures, OptionsNeverSetUpAreRefusedByName) {
  struct Call {
    const char* name;
    // The call with the options at o; what it returned.
    std::function<zrz_error(SizedStructures&, void* o)> run;
  };
  const Call calls[] = {
      {"zrz_worksheet_open",
       [](SizedStructures& t, void* o) {
         zrz_worksheet* sheet = nullptr;
         const zrz_error e = zrz_worksheet_open(
             t.out_.c_str(), static_cast<const zrz_worksheet_options*>(o), &sheet);
         EXPECT_EQ(sheet, nullptr);
         return e;
       }},
      {"zrz_worksheet_open_writer",
       [](SizedStructures&, void* o) {
         zrz_worksheet* sheet = nullptr;
         const zrz_error e = zrz_worksheet_open_writer(
             discard_bytes, nullptr, nullptr, static_cast<const zrz_worksheet_options*>(o), &sheet);
         EXPECT_EQ(sheet, nullptr);
         return e;
       }},
      {"zrz_table_open",
       [](SizedStructures&, void* o) {
         zrz_worksheet* sheet = nullptr;
         EXPECT_EQ(zrz_worksheet_open_writer(discard_bytes, nullptr, nullptr, nullptr, &sheet),
                   ZRZ_OK);
         zrz_table* table = nullptr;
         const zrz_error e =
             zrz_table_open(sheet, static_cast<const zrz_table_options*>(o), nullptr, &table);
         EXPECT_EQ(table, nullptr);
         return e;
       }},
      {"zrz_table_convert_file",
       [](SizedStructures& t, void* o) {
         return zrz_table_convert_file(t.in_.c_str(), t.out_.c_str(),
                                       static_cast<const zrz_table_options*>(o), nullptr);
       }},
      {"zrz_reader_open",
       [](SizedStructures& t, void* o) {
         zrz_reader* reader = nullptr;
         const zrz_error e =
             zrz_reader_open(t.in_.c_str(), static_cast<const zrz_reader_options*>(o), &reader);
         EXPECT_EQ(reader, nullptr);
         return e;
       }},
      {"zrz_reader_export",
       [](SizedStructures& t, void* o) {
         const std::string path = t.dir_.file("sheet.wk1").string();
         zrz_worksheet* sheet = nullptr;
         EXPECT_EQ(zrz_worksheet_open(path.c_str(), nullptr, &sheet), ZRZ_OK);
         EXPECT_EQ(zrz_worksheet_close(sheet), ZRZ_OK);
         zrz_reader* reader = nullptr;
         EXPECT_EQ(zrz_reader_open(path.c_str(), nullptr, &reader), ZRZ_OK);
         const zrz_error e = zrz_reader_export(reader, static_cast<const zrz_export_options*>(o),
                                               discard_bytes, nullptr);
         zrz_reader_close(reader);
         return e;
       }},
      {"zrz_reader_open_function",
       [](SizedStructures&, void* o) {
         zrz_reader* reader = nullptr;
         const zrz_error e = zrz_reader_open_function(
             no_bytes, nullptr, static_cast<const zrz_reader_options*>(o), &reader);
         EXPECT_EQ(reader, nullptr);
         return e;
       }},
  };
  for (const Call& call : calls) {
    for (const unsigned char fill : {0xA5, 0x00}) {
      SCOPED_TRACE(std::string(call.name) + (fill == 0 ? ", zeros" : ", garbage"));
      // The largest of the options structures holds each of them.
      Guarded<zrz_table_options> given(fill);
      const zrz_error e = call.run(*this, given.get());
      EXPECT_EQ(e, ZRZ_ERROR_OPTIONS_NOT_SET);
      EXPECT_STREQ(zrz_error_message(e), OPTIONS_TEXT);
      EXPECT_TRUE(given.untouched_behind());
      EXPECT_FALSE(std::filesystem::exists(out_));
    }
  }
}

TEST_F(SizedStructures, ReportsNeverSetUpAreRefusedAndNotWritten) {
  struct Call {
    const char* name;
    std::function<zrz_error(SizedStructures&, zrz_table_report*)> run;
  };
  const Call calls[] = {
      {"zrz_table_convert_file",
       [](SizedStructures& t, zrz_table_report* r) {
         return zrz_table_convert_file(t.in_.c_str(), t.out_.c_str(), nullptr, r);
       }},
      {"zrz_table_finish",
       [](SizedStructures& t, zrz_table_report* r) {
         zrz_worksheet* sheet = nullptr;
         EXPECT_EQ(zrz_worksheet_open(t.out_.c_str(), nullptr, &sheet), ZRZ_OK);
         zrz_table* table = nullptr;
         EXPECT_EQ(zrz_table_open(sheet, nullptr, nullptr, &table), ZRZ_OK);
         EXPECT_EQ(zrz_table_feed(table, "a,b\n", 4), ZRZ_OK);
         return zrz_table_finish(table, r);
       }},
  };
  for (const Call& call : calls) {
    for (const unsigned char fill : {0xA5, 0x00}) {
      SCOPED_TRACE(std::string(call.name) + (fill == 0 ? ", zeros" : ", garbage"));
      Guarded<zrz_table_report> given(fill);
      const zrz_error e = call.run(*this, given.get());
      EXPECT_EQ(e, ZRZ_ERROR_REPORT_NOT_SET);
      EXPECT_STREQ(zrz_error_message(e), REPORT_TEXT);
      // Not a byte of the report written, nor behind it.
      for (std::size_t k = 0; k < sizeof(zrz_table_report); ++k) {
        ASSERT_EQ(given.bytes[k], fill) << "byte " << k;
      }
      EXPECT_TRUE(given.untouched_behind());
      // The conversion did not go on as if the report had been good.
      EXPECT_FALSE(std::filesystem::exists(out_));
    }
  }
}

// A size that some later version could give is followed, but never past
// the structure this library knows: a host's garbage there stays.
TEST_F(SizedStructures, ALaterVersionsReportIsFilledOnlyAsFarAsTheLibraryKnows) {
  Guarded<zrz_table_report> given(0xA5);
  const uint32_t later = sizeof(zrz_table_report) + 64;
  std::memcpy(given.bytes, &later, sizeof later);
  ASSERT_EQ(zrz_table_convert_file(in_.c_str(), out_.c_str(), nullptr, given.get()), ZRZ_OK);
  EXPECT_EQ(given.get()->size, later);
  EXPECT_EQ(given.get()->rows, 2u);
  EXPECT_EQ(given.get()->cells, 4u);
  EXPECT_TRUE(given.untouched_behind());
}

}  // namespace
}  // namespace zrz::testing
