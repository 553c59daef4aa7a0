/* The WebAssembly build has no threads: a batch's workers never start, so
 * there is no thread to signal. emscripten's C library leaves the function
 * out altogether; this is it for a build without threads. */
#include <errno.h>
#include <pthread.h>

int pthread_kill(pthread_t thread, int sig) {
  (void)thread;
  (void)sig;
  return ESRCH;
}
