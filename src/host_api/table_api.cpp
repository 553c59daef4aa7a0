// The table conversion's C interface (zrz20t/table.h): the options checked
// and turned into the conversion's own, the host's functions for further
// worksheets, the names of split parts, and the one-call file form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/zrz20t/table.h"
#include "toolkit/records/sized_options.h"
#include "toolkit/tables/table_conversion.h"
#include "toolkit/writer/system_error.h"
#include "toolkit/writer/worksheet_writer.h"

using zrz::plaintext::Charset;
using zrz::plaintext::ConversionOptions;
using zrz::plaintext::DateOrder;
using zrz::plaintext::HeaderMode;
using zrz::plaintext::LimitAction;
using zrz::plaintext::PartHost;
using zrz::plaintext::TableConversion;
using zrz::plaintext::TableKind;
using zrz::plaintext::TextEncoding;

namespace {

constexpr std::size_t READ_BLOCK = 256 * 1024;

bool is_separator_byte(int32_t c) {
  return c > 0 && c < 0x80 && c != '"' && c != '\n' && c != '\r';
}

// A column number from 1 when text is digits only.
bool column_number(std::string_view text, uint32_t& number) {
  if (text.empty() || text.size() > 9) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

zrz_error text_columns_from(const zrz_table_options& o, ConversionOptions& out) {
  if (o.text_column_count == 0) return ZRZ_OK;
  if (o.text_columns == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  for (uint32_t k = 0; k < o.text_column_count; ++k) {
    const char* entry = o.text_columns[k];
    if (entry == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
    const std::string_view text(entry);
    uint32_t number = 0;
    if (column_number(text, number)) {
      if (number == 0 || number > ZRZ_TABLE_MAX_COLUMNS) return ZRZ_ERROR_BAD_OPTION;
      std::vector<bool>& columns = out.types.text_columns;
      if (columns.size() < number) columns.resize(number);
      columns[number - 1] = true;
    } else if (text.empty() || o.header == ZRZ_HEADER_NO) {
      return ZRZ_ERROR_BAD_OPTION;  // a name needs a header to be found in
    } else {
      out.text_column_names.emplace_back(k, std::string(text));
    }
  }
  return ZRZ_OK;
}

zrz_error options_from(const zrz_table_options* given, ConversionOptions& out) {
  zrz_table_options o;
  switch (zrz::check_sized_options(given, ZRZ_OPTIONS_FIRST_SIZE(zrz_table_options, flags), o)) {
    case zrz::SizedCheck::ok:
      break;
    case zrz::SizedCheck::not_set:
      return ZRZ_ERROR_OPTIONS_NOT_SET;
    case zrz::SizedCheck::unknown_members:
      return ZRZ_ERROR_BAD_OPTION;
  }
  if (o.kind < ZRZ_TABLE_AUTO || o.kind > ZRZ_TABLE_TEXT) return ZRZ_ERROR_BAD_OPTION;
  if ((o.flags & ~(ZRZ_TABLE_KIND_GUESSED | ZRZ_TABLE_DECIMAL_POINT)) != 0) {
    return ZRZ_ERROR_BAD_OPTION;
  }
  const bool guessed = (o.flags & ZRZ_TABLE_KIND_GUESSED) != 0;
  out.detect_kind = o.kind == ZRZ_TABLE_AUTO || guessed;
  out.table.kind = o.kind == ZRZ_TABLE_TSV    ? TableKind::tsv
                   : o.kind == ZRZ_TABLE_TEXT ? TableKind::text
                                              : TableKind::csv;
  out.given.kind_hint_given = guessed && o.kind != ZRZ_TABLE_AUTO;
  out.given.kind_hint = out.table.kind;
  switch (o.encoding) {
    case ZRZ_ENCODING_UTF8:
      out.table.encoding = TextEncoding::utf8;
      break;
    case ZRZ_ENCODING_LATIN1:
      out.table.encoding = TextEncoding::latin1;
      break;
    case ZRZ_ENCODING_CP1252:
      out.table.encoding = TextEncoding::cp1252;
      break;
    case ZRZ_ENCODING_UTF16:
      // The byte order is looked for.
      out.table.encoding = TextEncoding::utf16le;
      out.detect_encoding = true;
      break;
    case ZRZ_ENCODING_AUTO:
      out.detect_encoding = true;
      break;
    default:
      return ZRZ_ERROR_BAD_OPTION;
  }
  out.given.encoding_given = o.encoding != ZRZ_ENCODING_AUTO;
  out.given.encoding = out.table.encoding;
  out.given.delimiter = static_cast<char>(o.delimiter);
  out.given.decimal_given = o.decimal_comma != 0 || (o.flags & ZRZ_TABLE_DECIMAL_POINT) != 0;
  out.given.decimal_comma = o.decimal_comma != 0;
  if (o.delimiter != 0 && !is_separator_byte(o.delimiter)) return ZRZ_ERROR_BAD_OPTION;
  out.table.delimiter = static_cast<char>(o.delimiter);
  if (o.comment != 0 && !is_separator_byte(o.comment)) return ZRZ_ERROR_BAD_OPTION;
  out.table.comment = static_cast<char>(o.comment);
  out.table.skip_lines = o.skip_lines;
  out.given.skip_lines = o.skip_lines;
  out.given.comment = static_cast<char>(o.comment);
  if (o.label_limit > ZRZ_MAX_LABEL_LENGTH) return ZRZ_ERROR_BAD_OPTION;
  out.table.field_cap = o.label_limit != 0 ? o.label_limit : ZRZ_TABLE_DEFAULT_LABEL_LIMIT;
  if (o.max_rows == 1 || o.max_rows > ZRZ_MAX_ROWS) return ZRZ_ERROR_BAD_OPTION;
  out.max_rows = o.max_rows != 0 ? o.max_rows : ZRZ_TABLE_DEFAULT_ROWS;
  if (o.dates < ZRZ_DATES_ISO_ONLY || o.dates > ZRZ_DATES_YMD) return ZRZ_ERROR_BAD_OPTION;
  static constexpr DateOrder ORDERS[] = {DateOrder::iso_only, DateOrder::dmy, DateOrder::mdy,
                                         DateOrder::ymd};
  out.types.dates = ORDERS[o.dates];
  if (o.charset < ZRZ_CHARSET_COMMON || o.charset > ZRZ_CHARSET_LATIN1) return ZRZ_ERROR_BAD_OPTION;
  static constexpr Charset CHARSETS[] = {Charset::common, Charset::cp437, Charset::cp850,
                                         Charset::latin1};
  out.charset = CHARSETS[o.charset];
  if (o.header < ZRZ_HEADER_AUTO || o.header > ZRZ_HEADER_NO) return ZRZ_ERROR_BAD_OPTION;
  static constexpr HeaderMode HEADERS[] = {HeaderMode::detect, HeaderMode::present,
                                           HeaderMode::absent};
  out.header = HEADERS[o.header];
  if (o.on_limit != ZRZ_ON_LIMIT_SPLIT && o.on_limit != ZRZ_ON_LIMIT_ERROR) {
    return ZRZ_ERROR_BAD_OPTION;
  }
  out.on_limit = o.on_limit == ZRZ_ON_LIMIT_ERROR ? LimitAction::stop : LimitAction::split;
  out.types.no_inference = o.no_inference != 0;
  out.types.decimal_comma = o.decimal_comma != 0;
  out.formulas = o.formulas != 0;
  if (o.currency != nullptr) out.types.currency = o.currency;
  return text_columns_from(o, out);
}

// The host's functions, as the conversion asks for further worksheets.
class HostParts final : public PartHost {
 public:
  explicit HostParts(const zrz_table_parts* parts) {
    if (parts != nullptr) parts_ = *parts;
  }
  bool can_open() const override { return parts_.open != nullptr; }
  zrz_error open(const zrz_table_part& part, zrz_worksheet** sheet) override {
    return parts_.open(parts_.user_data, &part, sheet);
  }
  void closed(const zrz_table_part& part, zrz_error status) override {
    if (parts_.closed != nullptr) parts_.closed(parts_.user_data, &part, status);
  }

 private:
  zrz_table_parts parts_{};
};

}  // namespace

struct zrz_table {
  zrz_table(ConversionOptions options, zrz_worksheet* sheet, const zrz_table_parts* parts)
      : host(parts), conversion(std::move(options), sheet, &host) {}
  HostParts host;
  TableConversion conversion;
};

extern "C" {

zrz_error zrz_table_open(zrz_worksheet* sheet, const zrz_table_options* options,
                         const zrz_table_parts* parts, zrz_table** table) {
  if (table != nullptr) *table = nullptr;
  // A table that cannot be begun leaves the worksheet's path as it was.
  if (sheet == nullptr || table == nullptr) {
    zrz::writer::discard(sheet);
    return ZRZ_ERROR_NULL_ARGUMENT;
  }
  try {
    ConversionOptions o;
    const zrz_error e = options_from(options, o);
    if (e != ZRZ_OK) {
      zrz::writer::discard(sheet);
      return e;
    }
    *table = new zrz_table(std::move(o), sheet, parts);
    return ZRZ_OK;
  } catch (const std::bad_alloc&) {
    zrz::writer::discard(sheet);
    return ZRZ_ERROR_NO_MEMORY;
  }
}

zrz_error zrz_table_feed(zrz_table* table, const void* bytes, size_t size) {
  if (table == nullptr || (bytes == nullptr && size > 0)) return ZRZ_ERROR_NULL_ARGUMENT;
  try {
    return table->conversion.feed(static_cast<const uint8_t*>(bytes), size);
  } catch (const std::bad_alloc&) {
    table->conversion.abandon(ZRZ_ERROR_NO_MEMORY);
    return table->conversion.error();
  }
}

zrz_error zrz_table_finish(zrz_table* table, zrz_table_report* report) {
  if (table == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  std::unique_ptr<zrz_table> owned(table);
  // A report whose size was never set cannot be filled: the table ends as
  // abandoned, rather than written past the host's structure.
  if (!zrz::sized_report_ok(report, ZRZ_OPTIONS_FIRST_SIZE(zrz_table_report, formula_labels)))
    return ZRZ_ERROR_REPORT_NOT_SET;
  zrz_error e;
  try {
    e = owned->conversion.finish();
  } catch (const std::bad_alloc&) {
    owned->conversion.abandon(ZRZ_ERROR_NO_MEMORY);
    e = owned->conversion.error();
  }
  zrz::write_sized_report(owned->conversion.report(), report);
  return e;
}

void zrz_table_abandon(zrz_table* table) { delete table; }

int32_t zrz_table_guess_kind(const void* bytes, size_t size, int32_t whole) {
  if (bytes == nullptr) size = 0;
  using zrz::plaintext::Detection;
  const Detection d = zrz::plaintext::detect_input(
      std::string_view(static_cast<const char*>(bytes), size), whole != 0, {});
  if (d.what == Detection::What::document || d.what == Detection::What::binary) {
    return ZRZ_TABLE_AUTO;
  }
  if (d.what == Detection::What::undecided) return ZRZ_TABLE_CSV;
  return d.kind == TableKind::tsv   ? ZRZ_TABLE_TSV
         : d.kind == TableKind::csv ? ZRZ_TABLE_CSV
                                    : ZRZ_TABLE_TEXT;
}

size_t zrz_table_part_name(const char* path, const zrz_table_part* part, char* out, size_t size) {
  if (path == nullptr || part == nullptr) return 0;
  const std::string_view p(path);
  const std::size_t slash = p.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::size_t dot = p.rfind('.');
  // A leading dot names a hidden file, no extension.
  if (dot == std::string_view::npos || dot <= name_start) dot = p.size();
  char suffix[64] = "";
  int n = 0;
  if (part->row_part > 0) {
    n = std::snprintf(suffix, sizeof suffix, "-%u", static_cast<unsigned>(part->row_part + 1));
  }
  if (part->column_part > 0) {
    std::snprintf(suffix + n, sizeof suffix - static_cast<std::size_t>(n), "-cols%u-%u",
                  static_cast<unsigned>(part->first_column),
                  static_cast<unsigned>(part->first_column + ZRZ_MAX_COLUMNS - 1));
  }
  const std::string name = std::string(p.substr(0, dot)) + suffix + std::string(p.substr(dot));
  if (out != nullptr && size > 0) {
    const std::size_t k = std::min(name.size(), size - 1);
    std::memcpy(out, name.data(), k);
    out[k] = '\0';
  }
  return name.size();
}

}  // extern "C"

namespace {

// The file form's worksheets: each part a file named after the first, and
// the conversion one unit: every part waits as a synced temporary file, and
// all take their names once the whole table is written. A failed or stopped
// conversion leaves every earlier file as it was.
class FileParts final : public PartHost {
 public:
  FileParts(std::string first, const struct stat& input)
      : first_(std::move(first)), input_(input) {}
  bool can_open() const override { return true; }
  zrz_error open(const zrz_table_part& part, zrz_worksheet** sheet) override {
    const std::size_t size = zrz_table_part_name(first_.c_str(), &part, nullptr, 0);
    std::string name(size, '\0');
    zrz_table_part_name(first_.c_str(), &part, name.data(), size + 1);
    // A part never takes the input's name (NAME-2.csv read as NAME.csv).
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && st.st_dev == input_.st_dev &&
        st.st_ino == input_.st_ino) {
      return ZRZ_ERROR_PART_NAME_TAKEN;
    }
    return open_sheet(name.c_str(), sheet);
  }
  void closed(const zrz_table_part&, zrz_error) override {}
  zrz_error open_sheet(const char* name, zrz_worksheet** sheet) {
    return zrz::writer::open_file(name, nullptr, &pending_, sheet);
  }
  zrz_error place_all() { return pending_.place_all(); }

 private:
  std::string first_;
  struct stat input_;
  zrz::writer::PendingFiles pending_;
};

zrz_error convert_file(int fd, const char* in_path, const char* out_path,
                       const zrz_table_options* options, zrz_table_report* report) {
  struct stat input {};
  if (::fstat(fd, &input) != 0) {
    zrz::writer::note_system_error(errno, "the table %s cannot be read", in_path);
    return ZRZ_ERROR_READ_FAILED;
  }
  if (S_ISDIR(input.st_mode)) {
    zrz::writer::note_system_error(EISDIR, "the table %s cannot be opened", in_path);
    return ZRZ_ERROR_CANNOT_OPEN;
  }
  // The output names the input, through a link or another spelling.
  struct stat output {};
  if (::stat(out_path, &output) == 0 && output.st_dev == input.st_dev &&
      output.st_ino == input.st_ino) {
    return ZRZ_ERROR_SAME_FILE;
  }
  ConversionOptions o;
  zrz_error e = options_from(options, o);
  if (e != ZRZ_OK) return e;
  FileParts parts(out_path, input);
  zrz_worksheet* first = nullptr;
  e = parts.open_sheet(out_path, &first);
  if (e != ZRZ_OK) return e;
  {
    std::optional<TableConversion> made;
    try {
      made.emplace(std::move(o), first, &parts);
    } catch (const std::bad_alloc&) {
      zrz::writer::discard(first);  // not yet the conversion's
      return ZRZ_ERROR_NO_MEMORY;
    }
    TableConversion& conversion = *made;
    std::unique_ptr<uint8_t[]> block(new uint8_t[READ_BLOCK]);
    for (;;) {
      const ssize_t n = ::read(fd, block.get(), READ_BLOCK);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        zrz::writer::note_system_error(errno, "reading the table %s failed", in_path);
        conversion.abandon(ZRZ_ERROR_READ_FAILED);
        e = conversion.error();
        break;
      }
      if (n == 0 || conversion.feed(block.get(), static_cast<std::size_t>(n)) != ZRZ_OK) {
        e = conversion.finish();
        break;
      }
    }
    zrz::write_sized_report(conversion.report(), report);
  }
  if (e == ZRZ_OK) e = parts.place_all();
  return e;
}

}  // namespace

extern "C" zrz_error zrz_table_convert_file(const char* in_path, const char* out_path,
                                            const zrz_table_options* options,
                                            zrz_table_report* report) {
  if (!zrz::sized_report_ok(report, ZRZ_OPTIONS_FIRST_SIZE(zrz_table_report, formula_labels)))
    return ZRZ_ERROR_REPORT_NOT_SET;
  zrz::write_sized_report(zrz_table_report{}, report);
  if (in_path == nullptr || out_path == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  const int fd = ::open(in_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    zrz::writer::note_system_error(errno, "the table %s cannot be opened", in_path);
    return ZRZ_ERROR_CANNOT_OPEN;
  }
  zrz_error e;
  try {
    e = convert_file(fd, in_path, out_path, options, report);
  } catch (const std::bad_alloc&) {
    e = ZRZ_ERROR_NO_MEMORY;
  }
  ::close(fd);
  return e;
}
