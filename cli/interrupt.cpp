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

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free);

void on_signal(int number) {
  const int saved = errno;
  int none = 0;
  // The first signal decides how the program ends; later ones only wake.
  g_signal.compare_exchange_strong(none, number);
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
  action.sa_handler = on_signal;
  // While one signal is handled the others wait, so that the first one is
  // the one recorded.
  sigemptyset(&action.sa_mask);
  for (const int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;  // no SA_RESTART: a blocked open() or read() returns EINTR
  sigset_t endings;
  sigemptyset(&endings);
  for (const int s : ENDING_SIGNALS) {
    ::sigaction(s, &action, nullptr);
    sigaddset(&endings, s);
  }
  std::signal(SIGXFSZ, SIG_IGN);
  // A mask inherited from whoever started the tool must not hold them back.
  ::pthread_sigmask(SIG_UNBLOCK, &endings, nullptr);
}

bool interrupted() { return g_signal.load() != 0; }

int interrupt_signal() { return g_signal.load(); }

int interrupt_descriptor() { return g_pipe[0]; }

void exit_by_interrupt() {
  const int number = interrupt_signal() != 0 ? interrupt_signal() : SIGINT;
  std::fflush(nullptr);
  std::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(number);
  std::_Exit(128 + number);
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
