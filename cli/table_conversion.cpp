#include "table_conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "exit_status.h"
#include "interrupt.h"
#include "messages.h"
#include "output_file.h"
#include "utf8.h"
#include "zrz20t.h"

namespace xnv2wk1 {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t READ_BLOCK = 256 * 1024;

const char* kind_name(int kind) {
  switch (kind) {
    case ZRZ_TABLE_TSV:
      return "TSV";
    case ZRZ_TABLE_TEXT:
      return "text";
    default:
      return "CSV";
  }
}

std::string delimiter_name(int c) {
  if (c == '\t') return "tab";
  return std::string("'") + static_cast<char>(c) + "'";
}

// The option that names a separator, as typed in a shell.
std::string delimiter_option(int c) {
  if (c == '\t') return "--delimiter tab";
  if (c == ';' || c == '|') return std::string("--delimiter '") + static_cast<char>(c) + "'";
  return std::string("--delimiter ") + static_cast<char>(c);
}

const char* encoding_name(int encoding) {
  switch (encoding) {
    case ZRZ_ENCODING_LATIN1:
      return "Latin-1";
    case ZRZ_ENCODING_CP1252:
      return "Windows-1252";
    case ZRZ_ENCODING_UTF16:
      return "UTF-16";
    default:
      return "UTF-8";
  }
}

// The separator a file's name stands for; 0 when it names none.
int named_delimiter(int kind) {
  return kind == ZRZ_TABLE_CSV ? ',' : kind == ZRZ_TABLE_TSV ? '\t' : 0;
}

// What the look at the input found, in one line, when the name did not say
// it already; empty otherwise.
std::string guess_line(const TableJob& job, const zrz_table_report& r) {
  const bool delimiter = (r.guessed & ZRZ_TABLE_GUESSED_DELIMITER) != 0 &&
                         r.delimiter != named_delimiter(job.name_kind);
  // One column needs no word where the name says the kind, unless the
  // lines show columns of another kind: runs of spaces that split them
  // alike, or a quote never closed.
  const bool one_column =
      (r.guessed & ZRZ_TABLE_GUESSED_ONE_COLUMN) != 0 &&
      (named_delimiter(job.name_kind) == 0 || r.spaced_fields > 0 || r.unclosed_quote_line > 0);
  const bool decimal = (r.guessed & ZRZ_TABLE_GUESSED_DECIMAL) != 0;
  const bool encoding = (r.guessed & ZRZ_TABLE_GUESSED_ENCODING) != 0 ||
                        (r.encoding == ZRZ_ENCODING_UTF16 && job.encoding == ZRZ_ENCODING_AUTO);
  if (!delimiter && !one_column && !decimal && !encoding) return {};
  std::string what = "read as ";
  std::vector<std::string> options;
  if ((r.guessed & ZRZ_TABLE_GUESSED_ONE_COLUMN) != 0) {
    what += "one column of text";
    if (r.spaced_fields > 0) {
      what += ", though runs of spaces split each of its first lines into " +
              grouped(r.spaced_fields) + " fields alike, as in a fixed-width table";
    }
    options.emplace_back("--delimiter");
  } else {
    what += std::string(kind_name(r.kind)) + " separated by " + delimiter_name(r.delimiter);
    if (delimiter) options.emplace_back("--delimiter");
  }
  if (decimal) {
    what += ", with decimal commas";
    options.emplace_back("--decimal-comma");
  }
  if (encoding) {
    what += std::string(", in ") + encoding_name(r.encoding);
    options.emplace_back("--encoding");
  }
  std::string decide;
  for (std::size_t k = 0; k < options.size(); ++k) {
    decide += (k == 0 ? "" : k + 1 == options.size() ? " and " : ", ") + options[k];
  }
  // A fixed-width table is read as one column: what turns it into a table.
  const std::string spaced = r.spaced_fields > 0
                                 ? "; to read its columns, make each run of spaces one tab "
                                   "first (tr -s ' ' '\\t', where no field holds a space) and "
                                   "convert that with --from tsv"
                                 : "";
  return what + " (a guess from its first lines; " + decide +
         (options.size() == 1 ? " decides" : " decide") + spaced +
         (decimal ? ", --from csv " + delimiter_option(r.delimiter) + " keeps decimal points)"
                  : ")");
}

// A decimal mark guessed in doubt, as a warning: which reading was chosen
// and the option that reads the other; empty when there is no doubt.
std::string decimal_doubt_line(const zrz_table_report& r) {
  if ((r.guessed & ZRZ_TABLE_GUESSED_DECIMAL_DOUBT) == 0) return {};
  if (r.decimal_comma != 0) {
    return "read with decimal commas, though some numbers of its first lines show a decimal "
           "point; --from csv " +
           delimiter_option(r.delimiter) + " reads decimal points";
  }
  return "read with decimal points, no decimal comma showing in its first lines: numbers "
         "grouped like 1.513 or 1,513 change value under --decimal-comma, which reads '.' as "
         "the thousands separator";
}

std::string utf8_of(uint32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

// One worksheet of the table: its temporary file (or a device written as
// itself, without going back: the extent record then stands at the end),
// open for the writer's bytes.
struct PartFile {
  std::unique_ptr<OutputFile> out;
  std::string name;
  int fd = -1;
  int write_error = 0;  // errno of the write that failed
  bool put = false;     // in place under its name
  ~PartFile() {
    if (fd >= 0) ::close(fd);
  }
};

int32_t write_part(void* user, const void* bytes, size_t size) {
  PartFile& f = *static_cast<PartFile*>(user);
  for (size_t at = 0; at < size;) {
    const ssize_t w = ::write(f.fd, static_cast<const char*>(bytes) + at, size - at);
    if (w < 0 && errno == EINTR && !interrupted()) continue;
    if (w <= 0) {
      f.write_error = w < 0 ? errno : ENOSPC;
      return -1;
    }
    at += static_cast<size_t>(w);
  }
  return 0;
}

int32_t seek_part(void* user, uint64_t offset) {
  PartFile& f = *static_cast<PartFile*>(user);
  if (::lseek(f.fd, static_cast<off_t>(offset), SEEK_SET) >= 0) return 0;
  f.write_error = errno;
  return -1;
}

// The worksheets of one table, one unit: each is written to its temporary
// file and synced as the conversion closes it whole, and all are put in
// place together once the whole table is written (put_all()). A table that
// fails or is interrupted leaves none of them, and every earlier file under
// their names stays. A further part never takes the name of the input nor
// of a file that the same run reads or writes (taken).
class Parts {
 public:
  Parts(std::string input, std::string output, const std::vector<std::string>& taken)
      : input_(std::move(input)), output_(std::move(output)), taken_(taken) {}

  zrz_error open(const zrz_table_part* part, zrz_worksheet** sheet) {
    std::string name = output_;
    if (part != nullptr && part->index > 0) {
      std::string n(zrz_table_part_name(output_.c_str(), part, nullptr, 0), '\0');
      zrz_table_part_name(output_.c_str(), part, n.data(), n.size() + 1);
      name = n;
      const std::string* other = taken_by(name);
      if (other != nullptr) {
        failed_name = name;
        taken_name = *other;
        return ZRZ_ERROR_PART_NAME_TAKEN;
      }
    }
    auto file = std::make_unique<PartFile>();
    file->name = name;
    file->out = std::make_unique<OutputFile>(name);
    if (!file->out->ok()) {
      create_error = file->out->error();
      failed_name = name;
      return ZRZ_ERROR_CANNOT_CREATE;
    }
    file->fd = ::open(file->out->path().c_str(), O_WRONLY | O_CLOEXEC);
    if (file->fd < 0) {
      create_error = errno;
      failed_name = name;
      return ZRZ_ERROR_CANNOT_CREATE;
    }
    files_.reserve(files_.size() + 1);
    const zrz_error e = zrz_worksheet_open_writer(
        write_part, file->out->direct() ? nullptr : seek_part, file.get(), nullptr, sheet);
    if (e != ZRZ_OK) {
      failed_name = name;
      return e;
    }
    files_.push_back(std::move(file));
    return ZRZ_OK;
  }

  void closed(const zrz_table_part* part, zrz_error status) {
    if (part->index >= files_.size()) return;
    PartFile& f = *files_[part->index];
    if (f.fd >= 0) {
      ::close(f.fd);
      f.fd = -1;
    }
    if (status != ZRZ_OK) {
      f.out->discard();
      return;
    }
    const int error = f.out->seal();
    if (error != 0 && commit_error == 0) {
      commit_error = error;
      failed_name = f.name;
    }
  }

  // Every worksheet in place, once the table is whole; the first that
  // cannot be stops the rest, which are removed.
  void put_all() {
    for (const auto& f : files_) {
      if (commit_error != 0) {
        f->out->discard();
        continue;
      }
      const int error = f->out->commit();
      if (error == 0) {
        f->put = true;
      } else {
        commit_error = error;
        failed_name = f->name;
      }
    }
  }

  void discard_all() {
    for (const auto& f : files_) f->out->discard();
  }

  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& f : files_) names.push_back(f->name);
    return names;
  }

  std::vector<std::string> names_put() const {
    std::vector<std::string> names;
    for (const auto& f : files_) {
      if (f->put) names.push_back(f->name);
    }
    return names;
  }

  // The errno of the first write that failed, of any part.
  int write_error() const {
    for (const auto& f : files_) {
      if (f->write_error != 0) return f->write_error;
    }
    return 0;
  }

  bool replaces() const { return !files_.empty() && files_[0]->out->replaces(); }
  const std::string& input() const { return input_; }

  static zrz_error open_part(void* user, const zrz_table_part* part, zrz_worksheet** sheet) {
    try {
      return static_cast<Parts*>(user)->open(part, sheet);
    } catch (const std::bad_alloc&) {
      return ZRZ_ERROR_NO_MEMORY;
    }
  }
  static void part_closed(void* user, const zrz_table_part* part, zrz_error status) {
    static_cast<Parts*>(user)->closed(part, status);
  }

  int create_error = 0;  // errno of a worksheet that could not be begun
  int commit_error = 0;  // errno of one that could not be put in place
  std::string failed_name;
  std::string taken_name;  // what a part's name would have met

 private:
  // The input or a file of the run that name stands for, if any.
  const std::string* taken_by(const std::string& name) const {
    if (input_ != "-" && same_file(name, input_)) return &input_;
    const fs::path normal = fs::path(name).lexically_normal();
    for (const std::string& t : taken_) {
      if (t == output_) continue;
      if (fs::path(t).lexically_normal() == normal || same_file(name, t)) return &t;
    }
    return nullptr;
  }

  std::string input_;
  std::string output_;
  const std::vector<std::string>& taken_;
  std::vector<std::unique_ptr<PartFile>> files_;
};

zrz_table_options options_for(const TableJob& job, const TableSettings& t,
                              std::vector<const char*>& columns) {
  zrz_table_options o{};
  zrz_table_options_init(&o);
  o.kind = job.kind;
  o.flags = job.guessed && job.kind != ZRZ_TABLE_AUTO ? ZRZ_TABLE_KIND_GUESSED : 0;
  o.encoding = t.encoding;
  o.delimiter = static_cast<unsigned char>(t.delimiter);
  o.decimal_comma = t.decimal_comma ? 1 : 0;
  o.no_inference = t.no_inference ? 1 : 0;
  o.formulas = t.formulas ? 1 : 0;
  o.dates = t.dates;
  o.currency = t.currency.empty() ? nullptr : t.currency.c_str();
  for (const std::string& c : t.text_columns) columns.push_back(c.c_str());
  o.text_columns = columns.empty() ? nullptr : columns.data();
  o.text_column_count = static_cast<uint32_t>(columns.size());
  o.skip_lines = t.skip_lines;
  o.comment = static_cast<unsigned char>(t.comment);
  o.charset = t.charset;
  o.header = t.header;
  o.on_limit = t.on_limit;
  o.max_rows = t.sheet_rows;
  return o;
}

// The --charset that holds a character, or nothing when none does: code
// page 437 first (libwps and LibreOffice show it), then 850 (Gnumeric),
// then Latin-1 (Lotus 1-2-3 2.x itself).
const char* charset_holding(uint32_t c) {
  static constexpr std::pair<int32_t, const char*> SETS[] = {{ZRZ_READER_CHARSET_CP437, "cp437"},
                                                             {ZRZ_READER_CHARSET_CP850, "cp850"},
                                                             {ZRZ_READER_CHARSET_LATIN1, "latin1"}};
  for (const auto& [set, name] : SETS) {
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      if (zrz_reader_character(set, static_cast<uint8_t>(b)) == c) return name;
    }
  }
  return nullptr;
}

// What the user reads of a table written whole: each note once, with its
// count. Notes give status 0, warnings (notes under --strict) 12.
void notes(const std::string& in, const zrz_table_report& r, const std::vector<std::string>& names,
           bool strict, Outcome& o) {
  std::vector<std::string> lines;
  if (r.replaced > 0) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(r.first_replaced));
    const char* charset = charset_holding(r.first_replaced);
    // A control character is named by its code alone, never printed.
    const uint32_t c = r.first_replaced;
    const bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0);
    std::string first;
    if (printable) first.append("'").append(utf8_of(c)).append("' (");
    first += code;
    if (printable) first += ')';
    lines.push_back(count(r.replaced, "character", "characters") +
                    " the worksheet's code page cannot hold became '?', the first " + first + "; " +
                    (charset != nullptr ? std::string("--charset ") + charset +
                                              " holds it, shown alike by fewer readers"
                                        : std::string("no code page of a worksheet holds it")));
  }
  if (r.invalid_bytes > 0) {
    lines.push_back("line " + grouped(r.first_invalid_line) + ": " +
                    count(r.invalid_bytes, "sequence of bytes is", "sequences of bytes are") +
                    " not UTF-8 and became '?'; --encoding cp1252 reads Windows-1252 and "
                    "Latin-1 text");
  }
  if (r.cut_labels > 0) {
    lines.push_back(count(r.cut_labels, "field was", "fields were") +
                    " cut to the 16,367 characters LibreOffice shows in one line, the first in "
                    "row " +
                    grouped(r.first_cut_row) + ", column " + grouped(r.first_cut_column));
  }
  if (r.formula_labels > 0) {
    lines.push_back(count(r.formula_labels, "field", "fields") +
                    " starting with = did not compile as a formula and stayed " +
                    (r.formula_labels == 1 ? "a label" : "labels"));
  }
  if (r.spaced > 0) {
    lines.push_back(count(r.spaced, "line break or tab", "line breaks or tabs") +
                    " inside fields became spaces");
  }
  if (r.unclosed_quote_line > 0 && r.kind != ZRZ_TABLE_TEXT) {
    lines.push_back("line " + grouped(r.unclosed_quote_line) +
                    ": a quoted field is never closed; the rest of the text went into that cell");
  } else if (r.unclosed_quote_line > 0) {
    lines.push_back("line " + grouped(r.unclosed_quote_line) +
                    ": a quote opens a field that its first lines never close, so no separator "
                    "splits them; read as lines of text, every quote kept (--from csv reads the "
                    "field as running to the end)");
  }
  if (r.ragged_rows > 0) {
    lines.push_back(count(r.ragged_rows, "row has", "rows have") +
                    " another number of fields than the first row's " +
                    grouped(r.first_row_fields) + ", the first row " + grouped(r.first_ragged_row) +
                    " with " + count(r.first_ragged_fields, "field", "fields") +
                    "; every field is written where it stands");
  }
  for (const std::string& l : lines) o.lines.push_back(strict ? warning(in, l) : note(in, l));
  o.warned = o.warned || (strict && !lines.empty());
  if (names.size() > 1) {
    o.lines.push_back(
        note(in, count(r.rows, "row", "rows") + " of " + count(r.columns, "column", "columns") +
                     (r.rows == 1 ? " does" : " do") +
                     " not fit one worksheet that every reader shows in full; "
                     "written as " +
                     grouped(names.size()) + " worksheets, " + names.front() + " to " +
                     names.back() + (r.header ? ", each with the header row" : "")));
  }
}

std::string binary_text(int binary) {
  switch (binary) {
    case ZRZ_TABLE_BINARY_ZIP:
      return "is a zip container (an .xlsx, .ods or .docx file?), not plain text; save it as CSV "
             "and convert that";
    case ZRZ_TABLE_BINARY_OLE:
      return "is a compound document (an .xls or .doc file?), not plain text; save it as CSV "
             "and convert that";
    case ZRZ_TABLE_BINARY_WORKSHEET:
      return "is a Lotus worksheet already, not a document to convert (xnv2wk1 dump shows what "
             "it holds)";
    case ZRZ_TABLE_BINARY_GZIP:
      return "is gzip-compressed; gunzip it first (or zcat it into xnv2wk1 - OUT)";
    case ZRZ_TABLE_BINARY_PDF:
      return "is a PDF document, not plain text";
    case ZRZ_TABLE_BINARY_UTF16:
      return "looks like UTF-16 without a byte-order mark; --encoding utf-16 reads it";
    case ZRZ_TABLE_BINARY_DOCUMENT:
      return "is an intermediate document, not plain text; --from xnv reads it so";
    default:
      return "holds NUL bytes: binary data, not plain text";
  }
}

// What splits a table that stopped at a worksheet's limit.
std::string split_hint(const std::string& output, const TableSettings& t) {
  if (output == "-") return "; a table for standard output cannot be split, name a file";
  return t.on_limit == ZRZ_ON_LIMIT_ERROR ? "; --on-limit split writes further worksheets" : "";
}

std::string failure_line(const std::string& in, const std::string& output, zrz_error e,
                         const zrz_table_report& r, const Parts& parts, const TableSettings& t,
                         int& status) {
  switch (e) {
    case ZRZ_ERROR_NOT_A_TABLE:
      status = EXIT_READ_FAILED;
      return in + ": " + binary_text(r.binary);
    case ZRZ_ERROR_UNDECIDED_DELIMITER: {
      status = EXIT_READ_FAILED;
      const std::string candidates = r.delimiter_candidates;
      std::string names, options;
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        const char* sep = k == 0 ? "" : k + 1 == candidates.size() ? " and " : ", ";
        names += sep + delimiter_name(candidates[k]);
        options += (k == 0                       ? ""
                    : k + 1 == candidates.size() ? " or "
                                                 : ", ") +
                   delimiter_option(candidates[k]);
      }
      return in + ": the first lines fit " + names + " equally well as the separator; " + options +
             " reads it";
    }
    case ZRZ_ERROR_TOO_MANY_ROWS:
      status = EXIT_STOPPED;
      return in + ": row " + grouped(r.limit_row) + " lies past the " +
             grouped(t.sheet_rows != 0 ? t.sheet_rows : ZRZ_TABLE_DEFAULT_ROWS) +
             " rows of a worksheet (libwps reads 32,768, Gnumeric and LibreOffice 65,536)" +
             split_hint(output, t);
    case ZRZ_ERROR_TOO_MANY_COLUMNS:
      status = EXIT_STOPPED;
      if (r.limit_column > ZRZ_TABLE_MAX_COLUMNS) {
        return in + ": column " + grouped(r.limit_column) + " (row " + grouped(r.limit_row) +
               ") lies past column 16,384, the widest table that 64 worksheets of 256 columns "
               "hold; nothing past it can be written";
      }
      return in + ": column " + grouped(r.limit_column) + " (row " + grouped(r.limit_row) +
             ") lies past column IV, the 256th" + split_hint(output, t);
    case ZRZ_ERROR_PART_NAME_TAKEN:
      status = EXIT_USAGE;
      return in + ": a further worksheet of the split table would be named " + parts.failed_name +
             (same_file(parts.taken_name, parts.input())
                  ? ", the input itself"
                  : ", a name this run also writes or reads") +
             "; give the worksheet another name";
    case ZRZ_ERROR_UNKNOWN_COLUMN:
      status = EXIT_USAGE;
      return in + ": --text-columns names '" + t.text_columns[r.unknown_column] +
             "', which the header row does not hold";
    case ZRZ_ERROR_BAD_OPTION:
      status = EXIT_USAGE;
      return in +
             ": the options do not go together (a column named by its header with "
             "--header no?)";
    case ZRZ_ERROR_CANNOT_CREATE:
      status = EXIT_OPEN_FAILED;
      return parts.failed_name + ": cannot create the worksheet" +
             (parts.create_error != 0 ? std::string(": ") + std::strerror(parts.create_error)
                                      : std::string());
    case ZRZ_ERROR_DISK_FULL:
      status = EXIT_DISK_FULL;
      return display_name(output, true) + ": the disk is full";
    case ZRZ_ERROR_NO_MEMORY:
      status = EXIT_NO_MEMORY;
      return in + ": not enough memory";
    default:
      if (const int error = parts.write_error(); error != 0) {
        const bool full = error == ENOSPC || error == EDQUOT;
        status = full ? EXIT_DISK_FULL : EXIT_WRITE_FAILED;
        return display_name(output, true) + (full ? std::string(": the disk is full")
                                                  : ": " + std::string(std::strerror(error)));
      }
      status = EXIT_WRITE_FAILED;
      return display_name(output, true) + ": " + zrz_error_message(e);
  }
}

int open_input(const std::string& input, Outcome& o) {
  if (input == "-") return STDIN_FILENO;
  int fd = -1;
  while (fd < 0 && !interrupted()) {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != EINTR) break;
  }
  if (fd < 0) {
    if (interrupted()) {
      o.interrupted = true;
    } else {
      o.lines.push_back(message(input + ": cannot open the text: " + std::strerror(errno)));
      o.status = EXIT_OPEN_FAILED;
    }
  }
  return fd;
}

}  // namespace

Outcome convert_table(const TableJob& job, const ConversionSettings& settings,
                      const ProgressFn& progress) {
  Outcome o;
  const std::string in = display_name(job.input);
  const TableSettings& t = settings.table;
  const int fd = open_input(job.input, o);
  if (fd < 0) {
    if (o.interrupted) {
      o.status = EXIT_INTERRUPTED;
      o.lines.push_back(message(in + ": interrupted"));
    }
    return o;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd != STDIN_FILENO) ::close(fd);
    }
  } closer{fd};
  uint64_t total = 0;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      o.lines.push_back(message(in + ": is a folder, not a table"));
      o.status = EXIT_OPEN_FAILED;
      return o;
    }
    if (S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);
  }

  Parts parts(job.input, job.output, settings.batch_files);
  // What stays under the name when no worksheet is put in place.
  auto kept = [&] {
    return parts.replaces() ? "; the earlier " + job.output + " is kept as it was" : std::string();
  };
  auto fail = [&](zrz_error e, const zrz_table_report& report, bool begun) {
    int status = 0;
    o.lines.push_back(message(failure_line(in, job.output, e, report, parts, t, status) +
                              (begun ? "; no worksheet was written" + kept() : std::string())));
    o.status = status;
    return o;
  };
  zrz_worksheet* first = nullptr;
  zrz_error e = parts.open(nullptr, &first);
  if (e != ZRZ_OK) return fail(e, zrz_table_report{}, false);
  std::vector<const char*> columns;
  const zrz_table_options options = options_for(job, t, columns);
  // Standard output takes one worksheet: a table too long for it stops.
  const zrz_table_parts hooks{job.output == "-" ? nullptr : Parts::open_part, Parts::part_closed,
                              &parts};
  zrz_table* opened = nullptr;
  e = zrz_table_open(first, &options, &hooks, &opened);
  if (e != ZRZ_OK) return fail(e, zrz_table_report{}, false);
  // Abandoned on every way out but the finish, before parts goes.
  std::unique_ptr<zrz_table, void (*)(zrz_table*)> table(opened, zrz_table_abandon);

  e = zrz_table_feed(table.get(), job.first_bytes.data(), job.first_bytes.size());
  o.bytes = job.first_bytes.size();
  std::vector<char> buffer(READ_BLOCK);
  bool stopped = false;
  while (e == ZRZ_OK) {
    if (!wait_readable(fd)) {
      stopped = true;
      break;
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      o.lines.push_back(message(in + ": the input could not be read: " + std::strerror(errno) +
                                "; no worksheet was written" + kept()));
      o.status = EXIT_READ_FAILED;
      stopped = true;
      break;
    }
    if (n == 0) break;
    o.bytes += static_cast<uint64_t>(n);
    e = zrz_table_feed(table.get(), buffer.data(), static_cast<std::size_t>(n));
    if (progress) progress(o.bytes, total);
    if (interrupted()) {
      stopped = true;
      break;
    }
  }
  if (stopped) {
    table.reset();
    if (o.status == 0) {
      o.interrupted = true;
      o.status = EXIT_INTERRUPTED;
      o.lines.push_back(message(in + ": interrupted; no worksheet was written" + kept()));
    }
    return o;
  }
  zrz_table_report report{};
  zrz_table_report_init(&report);
  e = zrz_table_finish(table.release(), &report);
  if (e == ZRZ_ERROR_NOT_A_TABLE && report.binary == ZRZ_TABLE_BINARY_DOCUMENT && job.guessed) {
    o.document = true;
  }
  if (e != ZRZ_OK) {
    parts.discard_all();
    return fail(e, report, true);
  }
  // What is said of the worksheets is made before they are put in place,
  // so that no want of memory comes between them and the status.
  Outcome written = o;
  written.written = true;
  const std::string guess = guess_line(job, report);
  if (!guess.empty()) written.lines.push_back(note(in, guess));
  if (const std::string doubt = decimal_doubt_line(report); !doubt.empty()) {
    written.lines.push_back(warning(in, doubt));
    written.warned = true;
  }
  if (report.formula_part_labels > 0) {
    written.lines.push_back(
        warning(in, count(report.formula_part_labels, "formula refers", "formulas refer") +
                        " to cells outside the worksheet of the split table that holds " +
                        (report.formula_part_labels == 1 ? "it" : "them") + " and stayed " +
                        (report.formula_part_labels == 1 ? "a label" : "labels") +
                        "; references to cells of the same worksheet were moved to them "
                        "(--sheet-rows 65536 holds more rows in one worksheet)"));
    written.warned = true;
  }
  if (report.decimal_comma_labels > 0) {
    written.lines.push_back(
        warning(in, count(report.decimal_comma_labels, "field is a number", "fields are numbers") +
                        " only with a decimal comma (3,50) and stayed " +
                        (report.decimal_comma_labels == 1 ? "a label" : "labels") +
                        ", the first in row " + grouped(report.first_decimal_comma_row) +
                        "; the first lines showed none, --decimal-comma reads " +
                        (report.decimal_comma_labels == 1 ? "it" : "them")));
    written.warned = true;
  }
  notes(in, report, parts.names(), t.strict, written);
  if (report.cells == 0) {
    written.lines.push_back(warning(
        in,
        "the table yields no cell; " + display_name(job.output, true) + " is an empty worksheet"));
    written.warned = true;
  }
  written.status = written.warned ? EXIT_WARNINGS : EXIT_WRITTEN;
  written.outputs = parts.names();
  written.cells = report.cells;
  parts.put_all();
  if (parts.commit_error != 0) {
    const std::vector<std::string> put = parts.names_put();
    std::string placed;
    for (const std::string& n : put) placed += (placed.empty() ? "" : ", ") + n;
    o.lines.push_back(message(
        parts.failed_name +
        ": cannot put the worksheet in place: " + std::strerror(parts.commit_error) +
        (put.empty() ? "; no worksheet was written" + kept()
                     : "; the table is incomplete: only " + placed + " were put in place")));
    o.status = parts.commit_error == ENOSPC || parts.commit_error == EDQUOT ? EXIT_DISK_FULL
                                                                            : EXIT_WRITE_FAILED;
    return o;
  }
  return written;
}

}  // namespace xnv2wk1
