// The exit statuses of xnv2wk1. A conversion's result code is its status.
#pragma once

namespace xnv2wk1 {

enum ExitStatus : int {
  EXIT_WRITTEN = 0,        // the worksheet was written
  EXIT_OTHER = 1,          // the converter answered a code not listed here
  EXIT_READ_FAILED = 2,    // the document could not be read
  EXIT_OPEN_FAILED = 3,    // a file could not be opened or created
  EXIT_WRITE_FAILED = 4,   // the worksheet could not be written
  EXIT_NO_MEMORY = 8,      // not enough memory
  EXIT_DISK_FULL = 10,     // the disk is full
  EXIT_WARNINGS = 12,      // written, with warnings
  EXIT_STOPPED = 13,       // the converter stopped the conversion
  EXIT_USAGE = 64,         // the command line is wrong
  EXIT_INTERRUPTED = 130,  // Ctrl-C (reported by the shell for death by SIGINT)
};

// The status for a result code of the converter.
int status_for_code(int code);

}  // namespace xnv2wk1
