// The worksheet reader's C interface (zrz20t/reader.h): the options checked,
// a file or the host's read function as the source, and the calls passed on
// to the reader.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "include/zrz20t/reader.h"
#include "toolkit/codepages/label_decoding.h"
#include "toolkit/reader/cell_export.h"
#include "toolkit/reader/record_kinds.h"
#include "toolkit/reader/sheet_reader.h"
#include "toolkit/records/sized_options.h"
#include "toolkit/writer/system_error.h"

struct zrz_reader {
  int fd = -1;  // the file zrz_reader_open() opened; -1 for a host's source
  zrz::reader::ReadFunction read = nullptr;
  void* user_data = nullptr;
  zrz::reader::Settings settings;
  std::unique_ptr<zrz::reader::SheetReader> sheet;
  // The file that could not be opened (the reader then reads nothing), and
  // the errno of that open or of the file's read that failed.
  zrz_error open_error = ZRZ_OK;
  int system_error = 0;
  std::string path;
  mutable std::string message;  // the sheet's message with the system's reason
  bool read_from = false;       // a cell or record was asked for

  ~zrz_reader() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

int64_t read_file(void* user_data, void* buffer, std::size_t size) {
  auto* r = static_cast<zrz_reader*>(user_data);
  for (;;) {
    const ssize_t n = ::read(r->fd, buffer, size);
    if (n >= 0) return n;
    if (errno != EINTR) {
      r->system_error = errno;
      zrz::writer::note_system_error(errno, "reading the worksheet %s failed", r->path.c_str());
      return -1;
    }
  }
}

zrz_error settings_from(const zrz_reader_options* given, zrz::reader::Settings& settings) {
  zrz_reader_options o;
  switch (
      zrz::check_sized_options(given, ZRZ_OPTIONS_FIRST_SIZE(zrz_reader_options, currency), o)) {
    case zrz::SizedCheck::ok:
      break;
    case zrz::SizedCheck::not_set:
      return ZRZ_ERROR_OPTIONS_NOT_SET;
    case zrz::SizedCheck::unknown_members:
      return ZRZ_ERROR_BAD_OPTION;
  }
  if (o.charset < ZRZ_READER_CHARSET_AUTO || o.charset > ZRZ_READER_CHARSET_RAW) {
    return ZRZ_ERROR_BAD_OPTION;
  }
  settings.charset = o.charset;
  if (o.currency != nullptr) settings.currency = o.currency;
  return ZRZ_OK;
}

// The same file read again from its start, for a second reading beside the
// first: each keeps its own offset.
struct Rescan {
  int fd;
  off_t offset = 0;
};

int64_t read_again(void* user_data, void* buffer, std::size_t size) {
  auto* r = static_cast<Rescan*>(user_data);
  for (;;) {
    const ssize_t n = ::pread(r->fd, buffer, size, r->offset);
    if (n >= 0) {
      r->offset += n;
      return n;
    }
    if (errno != EINTR) return -1;
  }
}

// Reads the first record; the reader is handed over also when the file is
// no worksheet or one of a later generation, so that the host can ask why.
zrz_error start(std::unique_ptr<zrz_reader> r, const zrz::reader::Settings& settings,
                zrz_reader** out) {
  void* source = r->fd >= 0 ? static_cast<void*>(r.get()) : r->user_data;
  r->settings = settings;
  r->sheet = std::make_unique<zrz::reader::SheetReader>(r->read, source, settings);
  if (r->open_error != ZRZ_OK) {
    *out = r.release();
    return (*out)->open_error;
  }
  const zrz_error e = r->sheet->open();
  *out = r.release();
  return e;
}

}  // namespace

extern "C" {

ZRZ_API zrz_error zrz_reader_open(const char* path, const zrz_reader_options* options,
                                  zrz_reader** reader) {
  if (reader == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  *reader = nullptr;
  if (path == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz::reader::Settings settings;
  const zrz_error bad = settings_from(options, settings);
  if (bad != ZRZ_OK) return bad;
  try {
    auto r = std::make_unique<zrz_reader>();
    r->path = path;
    r->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (r->fd < 0) {
      // The reader is handed over all the same, so that it can say why.
      r->system_error = errno;
      r->open_error = ZRZ_ERROR_CANNOT_OPEN;
      r->message = zrz::writer::note_system_error(errno, "the worksheet %s cannot be opened", path);
    }
    r->read = read_file;
    return start(std::move(r), settings, reader);
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

ZRZ_API zrz_error zrz_reader_open_function(zrz_read_function read, void* user_data,
                                           const zrz_reader_options* options, zrz_reader** reader) {
  if (reader == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  *reader = nullptr;
  if (read == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz::reader::Settings settings;
  const zrz_error bad = settings_from(options, settings);
  if (bad != ZRZ_OK) return bad;
  try {
    auto r = std::make_unique<zrz_reader>();
    r->read = read;
    r->user_data = user_data;
    return start(std::move(r), settings, reader);
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

ZRZ_API zrz_error zrz_reader_next(zrz_reader* reader, const zrz_cell** cell) {
  if (cell != nullptr) *cell = nullptr;
  if (reader == nullptr || cell == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  if (reader->open_error != ZRZ_OK) return reader->open_error;
  if (reader->sheet->error() == ZRZ_ERROR_NOT_A_WORKSHEET ||
      reader->sheet->error() == ZRZ_ERROR_UNSUPPORTED_FORMAT) {
    return reader->sheet->error();
  }
  reader->read_from = true;
  try {
    return reader->sheet->next(*cell);
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

ZRZ_API zrz_error zrz_reader_next_record(zrz_reader* reader, const zrz_record** record,
                                         const zrz_cell** cell) {
  const zrz_cell* ignored = nullptr;
  if (cell == nullptr) cell = &ignored;
  *cell = nullptr;
  if (record != nullptr) *record = nullptr;
  if (reader == nullptr || record == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  if (reader->open_error != ZRZ_OK) return reader->open_error;
  if (reader->sheet->error() == ZRZ_ERROR_NOT_A_WORKSHEET ||
      reader->sheet->error() == ZRZ_ERROR_UNSUPPORTED_FORMAT) {
    return reader->sheet->error();
  }
  reader->read_from = true;
  try {
    return reader->sheet->next_record(*record, *cell);
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

ZRZ_API const zrz_sheet_facts* zrz_reader_facts(const zrz_reader* reader) {
  return reader == nullptr ? nullptr : &reader->sheet->facts();
}

ZRZ_API uint8_t zrz_reader_column_width(const zrz_reader* reader, uint16_t column) {
  return reader == nullptr ? 0 : reader->sheet->column_width(column);
}

ZRZ_API zrz_error zrz_reader_name(const zrz_reader* reader, uint32_t index, const char** name,
                                  zrz_range* range) {
  if (reader == nullptr || name == nullptr || range == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  const auto& names = reader->sheet->names();
  if (index >= names.size()) return ZRZ_ERROR_BAD_OPTION;
  *name = names[index].name.c_str();
  *range = names[index].range;
  return ZRZ_OK;
}

ZRZ_API uint64_t zrz_reader_skipped(const zrz_reader* reader, uint16_t type) {
  return reader == nullptr ? 0 : reader->sheet->skipped(type);
}

ZRZ_API uint32_t zrz_reader_character(int32_t charset, uint8_t byte) {
  using zrz::codepages::Page;
  switch (charset) {
    case ZRZ_READER_CHARSET_AUTO:
    case ZRZ_READER_CHARSET_CP437:
      return zrz::codepages::character_of(byte, Page::cp437);
    case ZRZ_READER_CHARSET_CP850:
      return zrz::codepages::character_of(byte, Page::cp850);
    case ZRZ_READER_CHARSET_LATIN1:
      return zrz::codepages::character_of(byte, Page::latin1);
    case ZRZ_READER_CHARSET_RAW:
      return byte;
    default:
      return 0xFFFD;
  }
}

ZRZ_API const char* zrz_reader_record_name(uint16_t type) { return zrz::reader::record_name(type); }

ZRZ_API const char* zrz_reader_format_name(const zrz_reader* reader) {
  return reader == nullptr ? "" : reader->sheet->format_name().c_str();
}

ZRZ_API zrz_error zrz_reader_export(zrz_reader* reader, const zrz_export_options* options,
                                    zrz_write_function write, void* user_data) {
  if (reader == nullptr || write == nullptr) return ZRZ_ERROR_NULL_ARGUMENT;
  zrz_export_options o;
  const zrz::SizedCheck sized =
      zrz::check_sized_options(options, ZRZ_OPTIONS_FIRST_SIZE(zrz_export_options, file), o);
  if (sized == zrz::SizedCheck::not_set) return ZRZ_ERROR_OPTIONS_NOT_SET;
  if (sized != zrz::SizedCheck::ok || o.view < ZRZ_EXPORT_CSV || o.view > ZRZ_EXPORT_JSON_LINES ||
      reader->read_from) {
    return ZRZ_ERROR_BAD_OPTION;
  }
  if (reader->open_error != ZRZ_OK) return reader->open_error;
  if (reader->sheet->error() == ZRZ_ERROR_NOT_A_WORKSHEET ||
      reader->sheet->error() == ZRZ_ERROR_UNSUPPORTED_FORMAT) {
    return reader->sheet->error();
  }
  reader->read_from = true;
  try {
    zrz::reader::ExportSettings settings;
    settings.view = o.view;
    settings.date_serials = o.date_serials != 0;
    settings.formula_text = o.formula_text != 0;
    if (o.file != nullptr) settings.file = o.file;
    std::unique_ptr<zrz::reader::RecordSource> rescan;
    Rescan again{reader->fd};
    if (reader->fd >= 0 && o.view != ZRZ_EXPORT_JSON_LINES) {
      rescan = std::make_unique<zrz::reader::RecordSource>(read_again, &again);
    }
    return zrz::reader::export_cells(*reader->sheet, rescan.get(), settings, write, user_data);
  } catch (const std::bad_alloc&) {
    return ZRZ_ERROR_NO_MEMORY;
  }
}

ZRZ_API const char* zrz_reader_message(const zrz_reader* reader) {
  if (reader == nullptr) return "";
  if (reader->open_error != ZRZ_OK) return reader->message.c_str();
  if (reader->sheet->error() == ZRZ_ERROR_READ_FAILED && reader->system_error != 0) {
    // The sheet's sentence with the system's reason, made once.
    const zrz_reader* r = reader;
    if (r->message.empty()) {
      try {
        r->message = r->sheet->message() + ": " + std::strerror(r->system_error);
      } catch (const std::bad_alloc&) {
        return reader->sheet->message().c_str();
      }
    }
    return r->message.c_str();
  }
  return reader->sheet->message().c_str();
}

ZRZ_API int32_t zrz_reader_system_error(const zrz_reader* reader) {
  return reader == nullptr ? 0 : reader->system_error;
}

ZRZ_API zrz_error zrz_reader_close(zrz_reader* reader) {
  if (reader == nullptr) return ZRZ_OK;
  const zrz_error e = reader->open_error != ZRZ_OK ? reader->open_error
                      : reader->sheet != nullptr   ? reader->sheet->error()
                                                   : ZRZ_OK;
  delete reader;
  return e;
}

}  // extern "C"
