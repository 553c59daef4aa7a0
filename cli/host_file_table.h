// The tool's own file functions for XNVTOIFS and STARTXNVCONVERTER: plain
// POSIX calls that count the bytes read from the document and watch the
// worksheet. The converter's progress reports cover only the first few
// megabytes of a large document; the counted reads show how far it really
// is, whatever the size. Ctrl-C (or SIGTERM, SIGHUP) ends the document's
// input at the next read, or at once in a read or open that waits, so that
// the conversion comes to its last progress report, which stops it. The
// converter closes the worksheet when it has ended, which is how a host of
// the streaming entry points learns that it wants no more input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zrz20t.h"

namespace xnv2wk1 {

// What the file functions watch during one conversion on this thread.
struct DocumentReads {
  std::string document;                         // the document whose reads are counted
  std::function<void(uint64_t bytes)> on_read;  // after every read of the document
  uint64_t bytes = 0;                           // bytes of the document read so far
  bool cut_short = false;                       // Ctrl-C ended the input before its end
  int fd = -1;                                  // the document while it is open
  bool waits = false;                           // a pipe or device: wait for bytes or Ctrl-C
  std::string worksheet;                        // the file the worksheet is written to
  int worksheet_fd = -1;                        // the worksheet while it is open
  bool worksheet_closed = false;                // the converter is done with it
  int write_error = 0;                          // errno of the last failed write to it
};

// Makes reads the watched conversion of the calling thread while it lives.
class WatchedReads {
 public:
  explicit WatchedReads(DocumentReads& reads);
  ~WatchedReads();
  WatchedReads(const WatchedReads&) = delete;
  WatchedReads& operator=(const WatchedReads&) = delete;

 private:
  DocumentReads* previous_;
};

// The table for XNVTOIFS and STARTXNVCONVERTER: all eight slots, then the
// null end.
const zrz_host_function* host_file_table();

// Deletes path if it is an ordinary file: a worksheet written to a device
// or a pipe (/dev/null) is never deleted with the failed conversion.
void remove_file(const std::string& path);

}  // namespace xnv2wk1
