// Ctrl-C: the first SIGINT asks every running conversion to stop; a second
// one ends the program at once.
#pragma once

namespace xnv2wk1 {

// Installs the SIGINT handler (restarting interrupted system calls).
void install_interrupt_handler();

// True once SIGINT has arrived.
bool interrupted();

// A descriptor that becomes readable when SIGINT arrives, for poll().
int interrupt_descriptor();

// Ends the program as the interrupt would have: by SIGINT with its default
// action, which the shell reports as status 130.
[[noreturn]] void exit_by_interrupt();

// Waits until fd can be read or SIGINT arrives; false on SIGINT.
bool wait_readable(int fd);

}  // namespace xnv2wk1
