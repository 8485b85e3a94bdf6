#pragma once
// A print spooler of the test's own: cupsd started on a configuration, spool,
// cache and log folders under a temporary folder, listening on a socket
// there, stopped by its process id at the end. Two queues: "pdf", the
// cups-pdf driver writing into a file of that folder (the default queue);
// "raw", a queue without a driver whose device is a socket this fixture
// listens on, as a printer's raw port would; and "driver", the cups-pdf
// driver on that same socket.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/tempdir.h"

namespace spooler {

class Spooler {
 public:
  Spooler();   // on failure, failed() says why
  ~Spooler();
  Spooler(const Spooler&) = delete;
  Spooler& operator=(const Spooler&) = delete;

  // Why the spooler could not be started; empty when it runs.
  const std::string& failed() const { return failure_; }

  // The environment of a client of this spooler: its socket, its
  // configuration folder (lpoptions included), a home of its own, UTF-8.
  std::vector<std::string> env() const;

  // Runs a client command (lp, lpadmin, cupsdisable ...) on this spooler.
  testcommon::ProcessResult client(const std::vector<std::string>& argv, const std::string& input = "") const;

  // Prints text on queue with lp as a sysop would by hand, and waits until
  // the job is completed; false when lp fails or the job does not complete.
  bool lp(const std::string& queue, const std::string& text, const std::vector<std::string>& options = {}) const;

  // What the pdf queue's device received from the last job (PostScript: the
  // cups-pdf driver's output, which its backend turns into PDF), removed
  // so that the next job starts from nothing.
  std::string takepdfout() const;

  // Adds a queue whose filter always fails.
  bool addbrokenqueue(const std::string& name) const;

  // The bytes of each job the socket device (queues raw and driver) has
  // received so far, in order; waits
  // (with a generous deadline) until at least count jobs have arrived.
  std::vector<std::string> rawjobs(size_t count);

  const std::string& path() const { return dir_.path(); }

 private:
  bool start();
  bool waitsocket();
  void takejobs();

  testcommon::TempDir dir_;
  std::string failure_;
  pid_t pid_ = -1;
  int listenfd_ = -1;
  int port_ = 0;
  std::thread listener_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> raw_;
};

// A PDF's text as pdftotext gives it, and its pages rendered in grey at a
// low resolution (the bytes of every page), from PostScript made into PDF
// with ghostscript as the cups-pdf backend does. Empty when a tool fails.
struct Rendered {
  std::string text, pages;
};
Rendered render(const std::string& postscript);

}  // namespace spooler
