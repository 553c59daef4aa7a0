#include "interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace xnv2wk1 {
namespace {

std::atomic<bool> g_interrupted{false};
int g_pipe[2] = {-1, -1};

static_assert(std::atomic<bool>::is_always_lock_free);

void on_sigint(int) {
  const int saved = errno;
  g_interrupted.store(true);
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void install_interrupt_handler() {
  if (::pipe(g_pipe) == 0) {
    for (const int fd : g_pipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGINT, &action, nullptr);
  // A mask inherited from whoever started the tool must not hold Ctrl-C back.
  sigset_t interrupt_only;
  sigemptyset(&interrupt_only);
  sigaddset(&interrupt_only, SIGINT);
  ::pthread_sigmask(SIG_UNBLOCK, &interrupt_only, nullptr);
}

bool interrupted() { return g_interrupted.load(); }

int interrupt_descriptor() { return g_pipe[0]; }

void exit_by_interrupt() {
  std::fflush(nullptr);
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(130);
}

bool wait_readable(int fd) {
  for (;;) {
    if (interrupted()) return false;
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    const nfds_t count = g_pipe[0] >= 0 ? 2 : 1;
    const int r = ::poll(fds, count, -1);
    if (r < 0 && errno == EINTR) continue;
    if (interrupted()) return false;
    if (r < 0) return true;  // let the read report what is wrong
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace xnv2wk1
