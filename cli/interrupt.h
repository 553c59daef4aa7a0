// The endings a person or the system asks for: Ctrl-C (SIGINT), SIGTERM and
// SIGHUP all ask every running conversion to stop, and the program then
// cleans up and ends by the same signal. A further signal during the
// clean-up changes nothing; only SIGKILL cuts it short. The handler does not
// restart system calls, so that a wait in open() or read() ends at once.
#pragma once

#include <sys/types.h>

namespace xnv2wk1 {

// Installs the handler for SIGINT, SIGTERM and SIGHUP, and ignores SIGXFSZ
// so that a write beyond the file-size limit fails instead of killing the
// program.
void install_interrupt_handler();

// True once one of the signals has arrived.
bool interrupted();

// The first of them that arrived; 0 before.
int interrupt_signal();

// A descriptor that becomes readable when a signal arrives, for poll().
int interrupt_descriptor();

// Ends the program as the signal would have: by the signal with its default
// action, which the shell reports as status 128 + the signal.
[[noreturn]] void exit_by_interrupt();

// Waits until fd can be read or a signal arrives; false on a signal.
bool wait_readable(int fd);

}  // namespace xnv2wk1
