// Puts a save in the state a test kills it in, loaded with LD_PRELOAD into a real program (or linked
// into a test). Everything is read from the environment at each call:
//   FIGURES_SAVE_IN=FOLDER         only files inside FOLDER count
//   FIGURES_SAVE_HOLD=fsync|rename the first fsync of a file there, or the first rename onto a name
//                                  there, writes its name to FIGURES_SAVE_SIGNAL and never returns
//                                  (the call is not made)
//   FIGURES_SAVE_NO_TMPFILE=1      unnamed files (O_TMPFILE) are refused there with EOPNOTSUPP, as a
//                                  file system without them refuses them
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int held;

// The folder's real path, "" when none is set or it does not exist.
static const char* folder(char* buf) {
  const char* in = getenv("FIGURES_SAVE_IN");
  if (!in || !realpath(in, buf)) return "";
  return buf;
}

static int inside(const char* path) {
  char buf[PATH_MAX];
  const char* f = folder(buf);
  const size_t n = strlen(f);
  return n > 0 && strncmp(path, f, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// The path a file name relative to dirfd stands for, for the check above.
static void absolute(int dirfd, const char* name, char* out) {
  char base[PATH_MAX] = "";
  if (name[0] == '/') {
    snprintf(out, PATH_MAX, "%s", name);
    return;
  }
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) base[0] = '\0';
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = readlink(link, base, sizeof base - 1);
    base[n > 0 ? n : 0] = '\0';
  }
  if (snprintf(out, PATH_MAX, "%s/%s", base, name) >= PATH_MAX) out[0] = '\0';  // no such path: nothing held
}

static void hold(const char* call, const char* path) {
  const char* at = getenv("FIGURES_SAVE_HOLD");
  if (held || !at || strcmp(at, call) != 0 || !inside(path)) return;
  // the file's own folder, not the folder itself (its fsync comes after the rename)
  char buf[PATH_MAX];
  if (strlen(path) <= strlen(folder(buf)) + 1) return;
  held = 1;
  const char* signal = getenv("FIGURES_SAVE_SIGNAL");
  if (signal) {
    char temp[PATH_MAX];
    snprintf(temp, sizeof temp, "%s.part", signal);
    FILE* f = fopen(temp, "w");
    if (f) {
      fputs(call, f);
      fclose(f);
      rename(temp, signal);  // the real one: the signal lies outside the folder
    }
  }
  for (;;) pause();
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
    hold("fsync", path);
  }
  return real(fd);
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags) {
  static int (*real)(int, const char*, int, const char*, unsigned);
  if (!real) real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
  char path[PATH_MAX];
  absolute(newdirfd, newpath, path);
  hold("rename", path);
  return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  return renameat2(olddirfd, oldpath, newdirfd, newpath, 0);
}

int rename(const char* oldpath, const char* newpath) { return renameat2(AT_FDCWD, oldpath, AT_FDCWD, newpath, 0); }

static int refused(int dirfd, const char* name, int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE) return 0;
  const char* off = getenv("FIGURES_SAVE_NO_TMPFILE");
  if (!off || strcmp(off, "1") != 0) return 0;
  char path[PATH_MAX];
  absolute(dirfd, name, path);
  if (!inside(path)) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

typedef int (*openat_fn)(int, const char*, int, ...);

static int open_through(const char* symbol, int dirfd, const char* name, int flags, mode_t mode) {
  if (refused(dirfd, name, flags)) return -1;
  openat_fn real = (openat_fn)dlsym(RTLD_NEXT, symbol);
  return real(dirfd, name, flags, mode);
}

static mode_t mode_of(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

// The writer asks for unnamed files through openat (openat64 where off_t is made 64-bit).
#define OPENAT(symbol)                                      \
  int symbol(int dirfd, const char* name, int flags, ...) { \
    va_list ap;                                             \
    va_start(ap, flags);                                    \
    const mode_t mode = mode_of(flags, ap);                 \
    va_end(ap);                                             \
    return open_through(#symbol, dirfd, name, flags, mode); \
  }
OPENAT(openat)
OPENAT(openat64)
