#include "conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "code_pages.h"
#include "exit_status.h"
#include "host_file_table.h"
#include "interrupt.h"
#include "messages.h"
#include "output_file.h"
#include "zrz20t.h"

namespace xnv2wk1 {
namespace {

constexpr std::size_t MAX_BLOCK = 65535;  // the most one PUTXNVTEMPBLOCK takes
constexpr std::size_t TEXT_READ = 16384;  // plain text grows when encoded

// Ctrl-C stops a conversion at its next progress report.
int16_t on_progress(int16_t) { return interrupted() ? -1 : 0; }

std::string lower(std::string s) {
  for (char& ch : s) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return s;
}

// The option strings for the converter: the user's, then /DT. The input is
// always kept by the converter; --delete-input removes it only once the
// worksheet is written, so that a failed or interrupted conversion never
// loses it.
struct OptionArray {
  explicit OptionArray(const std::vector<std::string>& options) {
    for (const std::string& o : options) pointers.push_back(o.c_str());
    pointers.push_back("/DT");
    pointers.push_back(nullptr);
  }
  std::vector<const char*> pointers;
};

const char* format_or(const std::string& format, const char* fallback) {
  return format.empty() ? fallback : format.c_str();
}

// True when the worksheet holds at least one cell record (BLANK, INTEGER,
// NUMBER, LABEL or FORMULA) before its end. Only the record heads are read,
// up to the first cell.
bool holds_a_cell(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to say about a file that cannot be read
  bool cell = false;
  std::array<unsigned char, 4> head{};
  for (off_t at = 0; ::pread(fd, head.data(), head.size(), at) == 4;) {
    const unsigned type = head[0] | head[1] << 8;
    const unsigned length = head[2] | head[3] << 8;
    if (type >= 0x0C && type <= 0x10) {
      cell = true;
      break;
    }
    if (type == 0x01) break;  // EOF
    at += 4 + static_cast<off_t>(length);
  }
  ::close(fd);
  return cell;
}

// What a conversion ended with, before messages and the worksheet's fate.
struct Result {
  int code = 0;  // the converter's result code
  bool interrupted = false;
  bool started = false;     // the converter may have created the worksheet
  bool finished = false;    // the converter ended and gave its code
  std::string own_failure;  // a failure of the tool's own reading, as a message
  int own_status = 0;
  int write_error = 0;  // errno of the write to the worksheet that failed
  uint64_t bytes = 0;
  uint32_t rows_not_written = 0;  // rows past the worksheet's last row
  std::optional<TextStats> text;
};

// True when the file begins as a worksheet does: a BOF record of 2 bytes.
bool is_worksheet(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<unsigned char, 4> head{};
  const bool bof = ::read(fd, head.data(), head.size()) == 4 && head == decltype(head){0, 0, 2, 0};
  ::close(fd);
  return bof;
}

// A document file through XNVTOIFS with the tool's own file functions,
// whose reads give the progress in bytes.
Result convert_file(const std::string& input, const std::string& output,
                    const ConversionSettings& settings, const ProgressFn& progress) {
  Result r;
  struct stat st {};
  uint64_t size = 0;
  if (::stat(input.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      r.own_failure = message(input + ": is a folder, not a document");
      r.own_status = EXIT_OPEN_FAILED;
      return r;
    }
    if (S_ISREG(st.st_mode)) size = static_cast<uint64_t>(st.st_size);
  }
  if (size > 0 && is_worksheet(input)) {
    r.own_failure = message(input + ": is a Lotus worksheet already, not a document to convert (" +
                            "xnv2wk1 dump shows what it holds)");
    r.own_status = EXIT_READ_FAILED;
    return r;
  }
  DocumentReads reads;
  reads.document = input;
  reads.worksheet = output;
  if (progress) reads.on_read = [&](uint64_t bytes) { progress(bytes, std::max(size, bytes)); };
  const OptionArray options(settings.options);
  r.started = true;
  {
    const WatchedReads watch(reads);
    r.code = XNVTOIFS(input.c_str(), output.c_str(), format_or(settings.format, nullptr),
                      options.pointers.data(), on_progress, host_file_table());
  }
  r.rows_not_written = ZRZ_RowsNotWritten();
  r.finished = true;
  r.interrupted = interrupted();
  if (reads.cut_short && (r.code == 0 || r.code == 12)) {
    // Without progress reports (/N) nothing stopped the converter: it wrote
    // the rows it had, which are not the document.
    remove_file(output);
    r.code = 13;  // stopped, as by the progress callback
  }
  r.bytes = reads.bytes;
  r.write_error = reads.write_error;
  return r;
}

// A name for the pushed document that cannot be mistaken for the worksheet.
std::string stream_name_for(const std::string& output) {
  std::string name = "xnv2wk1-input.xnv";
  while (name == output) name += '~';
  return name;
}

Result convert_stream(const std::string& input, const std::string& output, InputKind kind,
                      const ConversionSettings& settings, const ProgressFn& progress) {
  Result r;
  int fd = STDIN_FILENO;
  if (input != "-") {
    fd = -1;
    while (fd < 0 && !interrupted()) {
      fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 && errno != EINTR) break;
    }
    if (fd < 0 && interrupted()) {
      r.interrupted = true;
      return r;
    }
    if (fd < 0) {
      r.own_failure = message(input + ": cannot open the text: " + std::strerror(errno));
      r.own_status = EXIT_OPEN_FAILED;
      return r;
    }
  }
  uint64_t total = 0;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      r.own_failure = message(input + ": is a folder, not a document");
      r.own_status = EXIT_OPEN_FAILED;
      ::close(fd);
      return r;
    }
    if (S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);
  }
  const bool text = kind != InputKind::xnv;
  std::optional<TextEncoder> encoder;
  if (text) {
    const TextKind k = kind == InputKind::tsv   ? TextKind::tsv
                       : kind == InputKind::csv ? TextKind::csv
                                                : TextKind::text;
    encoder.emplace(k, settings.encoding, settings.delimiter);
  }
  const OptionArray options(settings.options);
  const std::string stream_name = stream_name_for(output);
  DocumentReads reads;  // the worksheet only: the document comes in blocks
  reads.worksheet = output;
  const WatchedReads watch(reads);
  const uint16_t handle = STARTXNVCONVERTER(stream_name.c_str(), output.c_str(),
                                            format_or(settings.format, text ? "1" : nullptr),
                                            options.pointers.data(), host_file_table());
  if (handle == 0) {
    r.code = 8;
    if (fd != STDIN_FILENO) ::close(fd);
    return r;
  }

  bool& finished = r.finished;
  auto push = [&](const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size && !finished;) {
      const std::size_t n = std::min(MAX_BLOCK, size - at);
      r.started = true;
      const int16_t answer = PUTXNVTEMPBLOCK(data + at, static_cast<uint16_t>(n), handle);
      // A document may end before its input does (at a byte 0); the
      // converter has then closed the worksheet, and the rest of the input
      // is not read.
      if (answer != 0 || reads.worksheet_closed) {
        finished = true;
        r.code = -answer;
      }
      at += n;
    }
  };

  std::vector<char> buffer(text ? TEXT_READ : MAX_BLOCK);
  std::string encoded;
  while (!finished) {
    if (!wait_readable(fd)) {
      r.interrupted = true;
      break;
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.own_failure =
          message(display_name(input) + ": the input could not be read: " + std::strerror(errno));
      r.own_status = EXIT_READ_FAILED;
      break;
    }
    if (n == 0) break;
    r.bytes += static_cast<uint64_t>(n);
    if (encoder) {
      encoded.clear();
      encoder->encode({reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(n)},
                      encoded);
      push(encoded.data(), encoded.size());
    } else {
      push(buffer.data(), static_cast<std::size_t>(n));
    }
    if (progress) progress(r.bytes, total);
  }
  if (!finished && !r.interrupted && r.own_failure.empty()) {
    if (encoder) {
      encoded.clear();
      encoder->finish(encoded);
      push(encoded.data(), encoded.size());
    }
    if (!finished) {
      r.started = true;
      r.code = -PUTXNVTEMPBLOCK(nullptr, 0, handle);
      finished = true;
    }
  }
  if (finished) r.rows_not_written = ZRZ_RowsNotWritten();
  STOPXNVCONVERTER(handle);
  r.write_error = reads.write_error;
  if (fd != STDIN_FILENO) ::close(fd);
  if (encoder) r.text = encoder->stats();
  if (!r.interrupted && interrupted()) r.interrupted = true;
  // A converter abandoned in the middle leaves no partial worksheet behind.
  if (!finished && r.started) remove_file(output);
  return r;
}

void text_warnings(const std::string& input, const TextStats& s, Outcome& o) {
  const std::string in = display_name(input);
  auto count = [](uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (s.invalid > 0) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", s.first_invalid_byte);
    std::string text = in + ": line " + std::to_string(s.first_invalid_line) +
                       ": not UTF-8 (byte " + byte + "), written as '?'";
    if (s.invalid > 1) text += "; " + count(s.invalid, "place", "places") + " in all";
    text += "; for Latin-1 text use --encoding latin1";
    o.lines.push_back(warning(text));
  }
  if (s.replaced > 0) {
    std::string first;
    append_utf8(first, s.first_replaced);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(s.first_replaced));
    o.lines.push_back(warning(in + ": " + count(s.replaced, "character has", "characters have") +
                              " no place in the worksheet's character set and " +
                              (s.replaced == 1 ? "was" : "were") + " written as '?'" +
                              (s.replaced == 1 ? ": '" : ", the first '") + first + "' (" + code +
                              ") on line " + std::to_string(s.first_replaced_line)));
  }
  if (s.dropped_controls > 0) {
    o.lines.push_back(warning(in + ": " +
                              count(s.dropped_controls, "control character", "control characters") +
                              " left out"));
  }
  if (s.unclosed_quote_line > 0) {
    o.lines.push_back(warning(in + ": line " + std::to_string(s.unclosed_quote_line) +
                              ": a quoted field is never closed; the rest of the text went into "
                              "that cell"));
  }
  if (!o.lines.empty()) o.warned = true;
}

}  // namespace

InputKind input_kind_of(const std::string& path, const std::optional<InputKind>& from) {
  if (from) return *from;
  const std::string extension = lower(std::filesystem::path(path).extension().string());
  if (extension == ".tsv") return InputKind::tsv;
  if (extension == ".csv") return InputKind::csv;
  if (extension == ".txt") return InputKind::text;
  return InputKind::xnv;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The worksheet could not even be begun: the input is named first when it
// is what is wrong, as the converter would have found.
std::string not_begun_message(const std::string& input, const std::string& output, int error) {
  if (output == "-") {
    return message("cannot make a temporary file for the worksheet: " +
                   std::string(std::strerror(error)));
  }
  if (input != "-" && ::access(input.c_str(), F_OK) != 0) {
    return open_failure_message(input, output);
  }
  return message(output + ": cannot create the worksheet: " + std::strerror(error));
}

bool is_disk_full(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

Outcome convert_document(const std::string& input, const std::string& output,
                         const ConversionSettings& settings, const ProgressFn& progress) {
  Outcome o;
  const InputKind kind = input_kind_of(input, settings.from);
  const bool to_stdout = output == "-";
  const std::string shown_output = display_name(output, true);
  OutputFile out(output);
  if (!out.ok()) {
    o.lines.push_back(not_begun_message(input, output, out.error()));
    o.status = EXIT_OPEN_FAILED;
    return o;
  }

  const Result r = kind == InputKind::xnv && input != "-"
                       ? convert_file(input, out.path(), settings, progress)
                       : convert_stream(input, out.path(), kind, settings, progress);
  o.bytes = r.bytes;
  const bool converted =
      r.own_failure.empty() && (r.code == 0 || r.code == 12) && (!r.interrupted || r.finished);
  // What stays under the name when the worksheet is not put in place.
  const std::string kept_note =
      out.replaces() ? "; the earlier " + output + " is kept as it was" : std::string();
  const bool kept_output = out.direct();

  if (converted && !(r.interrupted && to_stdout)) {
    const bool empty = !out.direct() && !holds_a_cell(out.path());
    const int error = out.commit();
    if (error == 0) {
      o.written = true;
    } else if (interrupted()) {
      o.interrupted = true;
    } else {
      const std::string where = to_stdout ? shown_output : output;
      o.lines.push_back(message(
          where +
          (is_disk_full(error)
               ? ": the disk is full"
               : std::string(": cannot put the worksheet in place: ") + std::strerror(error)) +
          "; no worksheet was written" + kept_note));
      o.status = is_disk_full(error) ? EXIT_DISK_FULL : EXIT_WRITE_FAILED;
    }
    if (o.written && empty) {
      o.lines.push_back(warning(display_name(input) + ": the document yields no cell; " +
                                shown_output + " is an empty worksheet"));
      o.warned = true;
    }
  }

  if (r.interrupted || o.interrupted) {
    o.interrupted = true;
    o.status = EXIT_INTERRUPTED;
    if (o.written) {
      o.lines.push_back(message(display_name(input) + ": interrupted after " + shown_output +
                                " was complete; it was kept"));
    } else {
      o.lines.push_back(
          message(display_name(input) +
                  (kept_output ? ": interrupted; " + output + " is a device or pipe and was kept"
                               : ": interrupted; the partial worksheet was removed" + kept_note)));
    }
  } else if (!r.own_failure.empty()) {
    o.lines.push_back(r.own_failure);
    o.status = r.own_status;
  } else if (!converted) {
    o.lines.push_back(failure_message(r.code, input, to_stdout ? shown_output : output, kept_output,
                                      r.write_error) +
                      kept_note);
    o.status = status_for_code(r.code);
  } else if (o.written) {
    if (r.code == 12) {
      o.lines.push_back(r.rows_not_written > 0
                            ? rows_not_written_message(input, shown_output, r.rows_not_written)
                            : passed_over_message(input, shown_output));
      o.warned = true;
    }
    if (r.text) text_warnings(input, *r.text, o);
    o.status = o.warned ? EXIT_WARNINGS : EXIT_WRITTEN;
  }

  if (settings.delete_input && o.written && !o.interrupted && input != "-") {
    if (::unlink(input.c_str()) != 0) {
      o.lines.push_back(warning(input + ": could not be deleted: " + std::strerror(errno)));
      o.warned = true;
      if (o.status == EXIT_WRITTEN) o.status = EXIT_WARNINGS;
    }
  }
  return o;
}

}  // namespace xnv2wk1
