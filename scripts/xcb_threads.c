/* Preloaded by scripts/tsan into the program under test: reports every thread other than a
 * process's first that enters libxcb (all of Xlib's traffic goes through it). The X client
 * libraries' lock-order inversions are suppressed only because the UI thread alone talks to the
 * X server; this keeps that true. Reports are appended to $XCB_THREADS_LOG (created when the
 * checker loads; default stderr).
 * Build: cc -shared -fPIC -O1 -o xcb_threads.so xcb_threads.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

static pid_t g_first;

static void forked(void) { g_first = getpid(); }

__attribute__((constructor)) static void start(void) {
  g_first = getpid();
  pthread_atfork(NULL, NULL, forked); /* a forked child's one thread is its first */
  /* the log exists once the checker is loaded, reports or not */
  const char* path = getenv("XCB_THREADS_LOG");
  const int fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : -1;
  if (fd >= 0) close(fd);
}

static void check(const char* fn) {
  static __thread int reported;
  if ((pid_t)syscall(SYS_gettid) == g_first || reported) return;
  reported = 1;
  const char* path = getenv("XCB_THREADS_LOG");
  const int fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND, 0644) : 2;
  if (fd < 0) return;
  char name[32] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  dprintf(fd, "xcb_threads: %s entered from thread %ld (%s) of process %d\n", fn, (long)syscall(SYS_gettid), name,
          (int)getpid());
  void* frames[32];
  backtrace_symbols_fd(frames, backtrace(frames, 32), fd);
  if (fd != 2) close(fd);
}

#define PASS(ret, fn, params, args)       \
  ret fn params {                         \
    static ret(*next) params;             \
    if (!next) next = dlsym(RTLD_NEXT, #fn); \
    check(#fn);                           \
    return next args;                     \
  }

typedef struct xcb_connection_t xcb_connection_t;
typedef struct xcb_extension_t xcb_extension_t;
typedef struct xcb_generic_error_t xcb_generic_error_t;
typedef struct xcb_protocol_request_t xcb_protocol_request_t;

PASS(int, xcb_writev, (xcb_connection_t * c, struct iovec* v, int n, uint64_t r), (c, v, n, r))
PASS(uint64_t, xcb_send_request64, (xcb_connection_t * c, int f, struct iovec* v, const xcb_protocol_request_t* r),
     (c, f, v, r))
PASS(uint64_t, xcb_send_request_with_fds64,
     (xcb_connection_t * c, int f, struct iovec* v, const xcb_protocol_request_t* r, unsigned nf, int* fds),
     (c, f, v, r, nf, fds))
PASS(void*, xcb_wait_for_reply, (xcb_connection_t * c, unsigned int r, xcb_generic_error_t** e), (c, r, e))
PASS(void*, xcb_wait_for_reply64, (xcb_connection_t * c, uint64_t r, xcb_generic_error_t** e), (c, r, e))
PASS(void*, xcb_poll_for_event, (xcb_connection_t * c), (c))
PASS(void*, xcb_wait_for_event, (xcb_connection_t * c), (c))
PASS(const void*, xcb_get_extension_data, (xcb_connection_t * c, xcb_extension_t* e), (c, e))
PASS(int, xcb_flush, (xcb_connection_t * c), (c))
