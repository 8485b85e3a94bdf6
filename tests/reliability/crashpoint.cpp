// A library preloaded into a program under test (LD_PRELOAD) that counts the
// calls through which a program changes files (write, pwrite, writev,
// fsync, fdatasync, ftruncate, rename, unlink and their *at forms) and ends
// the program with SIGKILL in place of the k-th, as a power cut or the OOM
// killer would, before that call happens.
//
//   RODAZIR_CRASH_AT=k       the call to die at (unset or 0: never)
//   RODAZIR_CRASH_COUNT=FILE at a normal exit, the number of calls counted
//                            is written to FILE
//
// The count is the same for the same run, so every k from 1 to the count
// names one place in the program's writes.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

long counted = 0;
long dieat = -1;  // -1 not read yet, 0 never

// Counts one call and dies when it is the chosen one.
void point() {
  if (dieat < 0) {
    const char* at = std::getenv("RODAZIR_CRASH_AT");
    dieat = at ? std::atol(at) : 0;
  }
  if (++counted == dieat) kill(getpid(), SIGKILL);
}

// The next definition of a function (the C library's, or a sanitizer's).
template <typename F>
F next(F&, const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Writes the count at a normal exit.
struct Report {
  ~Report() {
    const char* file = std::getenv("RODAZIR_CRASH_COUNT");
    if (!file || !*file) return;
    if (FILE* f = std::fopen(file, "w")) {
      std::fprintf(f, "%ld\n", counted);
      std::fclose(f);
    }
  }
} report;

}  // namespace

// Each wrapper counts the call, then makes it.
#define PASS(ret, name, params, args)               \
  extern "C" ret name params {                      \
    static ret(*real) params = nullptr;             \
    if (!real) real = next(real, #name);            \
    point();                                        \
    return real args;                               \
  }

PASS(ssize_t, write, (int fd, const void* buf, size_t n), (fd, buf, n))
PASS(ssize_t, pwrite, (int fd, const void* buf, size_t n, off_t at), (fd, buf, n, at))
PASS(ssize_t, pwrite64, (int fd, const void* buf, size_t n, off64_t at), (fd, buf, n, at))
PASS(ssize_t, writev, (int fd, const struct iovec* v, int n), (fd, v, n))
PASS(int, fsync, (int fd), (fd))
PASS(int, fdatasync, (int fd), (fd))
PASS(int, ftruncate, (int fd, off_t len), (fd, len))
PASS(int, ftruncate64, (int fd, off64_t len), (fd, len))
PASS(int, rename, (const char* from, const char* to), (from, to))
PASS(int, renameat, (int fromdir, const char* from, int todir, const char* to), (fromdir, from, todir, to))
PASS(int, unlink, (const char* path), (path))
PASS(int, unlinkat, (int dir, const char* path, int flags), (dir, path, flags))
