// The list of temporary files and folders to remove if the program ends before
// they are committed: at exit (the fatal path ends through exit) and on the
// ending signals, whose own action (the terminal restored, the default end)
// runs after.
#include "safefile/cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace safefile {
namespace {

constexpr int slots = 16;
constexpr int namesize = 256;  // a name within one folder (NAME_MAX + 1)

struct Entry {
  volatile sig_atomic_t used;
  int dirfd;
  int privfd;
  char name[namesize];
  char base[namesize];
};

Entry entries[slots];

constexpr int endsignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};
constexpr int nsignals = sizeof endsignals / sizeof endsignals[0];
struct sigaction previous[nsignals];
bool installed = false;

// What SQLite may leave beside a database: its journals.
constexpr const char* companions[] = {"", "-journal", "-wal", "-shm"};

// Removes what one entry names; only calls that are safe in a signal handler.
void removeone(Entry& e) {
  if (!e.used) return;
  if (e.privfd < 0) {
    unlinkat(e.dirfd, e.name, 0);
  } else {
    char name[namesize + 16];
    for (const char* tail : companions) {
      size_t n = strlen(e.base), t = strlen(tail);
      memcpy(name, e.base, n);
      memcpy(name + n, tail, t + 1);
      unlinkat(e.privfd, name, 0);
    }
    unlinkat(e.dirfd, e.name, AT_REMOVEDIR);
  }
  e.used = 0;
}

void removeall() {
  for (Entry& e : entries) removeone(e);
}

// An ending signal: the temporary files go, then the signal's own action.
void onsignal(int sig) {
  removeall();
  for (int i = 0; i < nsignals; i++) {
    if (endsignals[i] != sig) continue;
    const struct sigaction& old = previous[i];
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
      old.sa_handler(sig);
      return;
    }
    sigaction(sig, &old, nullptr);
    raise(sig);  // delivered when this handler returns
  }
}

// Installs the exit and signal cleanup once, keeping each signal's action to
// run after it; a signal that is ignored stays ignored.
void install() {
  if (installed) return;
  installed = true;
  std::atexit(removeall);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  for (int sig : endsignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_handler = onsignal;
  for (int i = 0; i < nsignals; i++) {
    sigaction(endsignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN && !(previous[i].sa_flags & SA_SIGINFO)) continue;
    sigaction(endsignals[i], &sa, nullptr);
  }
}

sigset_t heldset, oldset;

}  // namespace

int enlist(int dirfd, const char* name, int privfd, const char* base) {
  install();
  if (strlen(name) >= namesize || (base && strlen(base) >= namesize)) return -1;
  holdsignals();
  int slot = -1;
  for (int i = 0; i < slots && slot < 0; i++) {
    if (entries[i].used) continue;
    Entry& e = entries[i];
    e.dirfd = dirfd;
    e.privfd = privfd;
    strcpy(e.name, name);
    strcpy(e.base, base ? base : "");
    e.used = 1;
    slot = i;
  }
  releasesignals();
  return slot;
}

void delist(int slot) {
  if (slot >= 0 && slot < slots) entries[slot].used = 0;
}

void removeentry(int slot) {
  if (slot < 0 || slot >= slots) return;
  holdsignals();
  removeone(entries[slot]);
  releasesignals();
}

void holdsignals() {
  sigemptyset(&heldset);
  for (int sig : endsignals) sigaddset(&heldset, sig);
  sigprocmask(SIG_BLOCK, &heldset, &oldset);
}

void releasesignals() { sigprocmask(SIG_SETMASK, &oldset, nullptr); }

}  // namespace safefile
