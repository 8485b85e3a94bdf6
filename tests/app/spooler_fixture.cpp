/*
 * Runs a private cupsd inside a temporary folder and gives tests print queues on it. The
 * constructor writes the configuration, starts a listener thread on a loopback port, spawns cupsd,
 * waits for its socket and then creates the queues with lpadmin; the first error stays in
 * failure_, to be checked before a queue is used. Jobs go in through lp and come out either in the
 * file pdf.out or as connections that the listener thread stores in raw_ under lock_. The
 * destructor ends cupsd first, then the listener. render stands apart and turns PostScript into
 * text and page images.
 */
#include "tests/app/spooler_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace spooler {

namespace {

using namespace std::chrono_literals;

constexpr auto deadline = 60s;  // for the spooler to start, a job to complete
// Has to be installed on the host: without it lpadmin fails for the pdf and driver queues, and
// failure_ tells of it.
constexpr const char* cupspdfppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// The configuration of the spooler: everything it writes stays in dir.
std::string cupsdconf(const std::string& dir) {
  // The socket path is the one Listen line, so no network port is opened. The policy's limit asks
  // for no authentication, which lets lpadmin create queues without a password prompt.
  return "Listen " + dir + "/cups.sock\n"
         "LogLevel warn\n"
         "Browsing No\n"
         "WebInterface No\n"
         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
}

std::string cupsfilesconf(const std::string& dir) {
  // cupsd keeps its queue definitions under ServerRoot, so the queues made by lpadmin land in dir
  // too and not in the host's own configuration.
  return "ServerRoot " + dir + "/etc\n"
         "RequestRoot " + dir + "/spool\n"
         "TempDir " + dir + "/spool/tmp\n"
         "CacheDir " + dir + "/cache\n"
         "StateDir " + dir + "/state\n"
         "ErrorLog " + dir + "/log/error_log\n"
         "AccessLog " + dir + "/log/access_log\n"
         "PageLog " + dir + "/log/page_log\n"
         "Printcap " + dir + "/printcap\n"
         "SystemGroup root\n"
         // A file: device URI is refused unless this says yes.
         "FileDevice Yes\n";
}

// A PPD whose one filter for text is /bin/false.
constexpr const char* brokenppd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"BROKEN.PPD\"\n*Manufacturer: \"Test\"\n"
    "*Product: \"(Broken)\"\n*ModelName: \"Broken Filter\"\n*ShortNickName: \"Broken Filter\"\n"
    "*NickName: \"Broken Filter\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n*cupsFilter2: \"text/plain application/vnd.cups-postscript 0 /bin/false\"\n"
    "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
    "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";

// The bytes of every file in dir whose name starts with prefix, in name order.
std::string filesof(const std::string& dir, const std::string& prefix) {
  // readdir gives names in no defined order, hence the sort. A folder that cannot be opened yields
  // an empty string, the same as one without a match.
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const auto& n : names) all += testcommon::readfile(dir + "/" + n);
  return all;
}

}  // namespace

// The raw and driver queues print to the same port, one without filters and one through the PPD's,
// so rawjobs returns the jobs of both in one list, in order of arrival.
Spooler::Spooler() {
  if (!start()) return;
  auto admin = [&](const std::vector<std::string>& argv) {
    auto r = client(argv);
    // Only the first error is kept; the later commands still run but cannot overwrite it.
    if (r.status != 0 && failure_.empty()) failure_ = argv[0] + " failed: " + r.err;
  };
  admin({"lpadmin", "-p", "pdf", "-E", "-v", "file://" + dir_.file("pdf.out"), "-P", cupspdfppd});
  admin({"lpadmin", "-d", "pdf"});
  std::string port = "socket://127.0.0.1:" + std::to_string(port_);
  admin({"lpadmin", "-p", "raw", "-E", "-v", port, "-m", "raw"});
  admin({"lpadmin", "-p", "driver", "-E", "-v", port, "-P", cupspdfppd});
}

// shutdown makes the blocked accept4 fail, which ends takejobs. The descriptor is closed only
// after the join, so the thread can never call accept4 on a number that has been reused. The
// folder outlives cupsd, since members are destroyed after this body.
Spooler::~Spooler() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  }
  if (listenfd_ >= 0) shutdown(listenfd_, SHUT_RDWR);
  if (listener_.joinable()) listener_.join();
  if (listenfd_ >= 0) close(listenfd_);
}

// The folders, the configuration, the raw queue's port, then cupsd in the
// foreground; true once its socket is there.
bool Spooler::start() {
  const std::string& d = dir_.path();
  // The filters run as the spooler's own user (lp, when started as root):
  // they must reach the spool folder.
  chmod(d.c_str(), 0755);
  for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "home"})
    mkdir((d + "/" + sub).c_str(), 0755);
  dir_.write("etc/cupsd.conf", cupsdconf(d));
  dir_.write("etc/cups-files.conf", cupsfilesconf(d));
  // sun_path must also hold the terminating zero, hence >=: with the 108 bytes of Linux a path of
  // 107 characters still fits.
  if ((d + "/cups.sock").size() >= sizeof(sockaddr_un{}.sun_path)) {
    failure_ = "the temporary folder's path is too long for a socket: " + d;
    return false;
  }
  // Close-on-exec keeps cupsd from inheriting the listening socket.
  listenfd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port in addr is still 0, so bind lets the kernel choose a free one and getsockname reads
  // back which. Test runs side by side therefore do not collide.
  if (listenfd_ < 0 || bind(listenfd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenfd_, 4) != 0 || getsockname(listenfd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    failure_ = std::string("cannot listen for the raw queue: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(addr.sin_port);
  listener_ = std::thread([this] { takejobs(); });

  std::string conf = d + "/etc/cupsd.conf", files = d + "/etc/cups-files.conf", log = d + "/log/cupsd.out";
  std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or go away before the
  // spawn; the same holds for envs below.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envs = testcommon::withenv({"LC_ALL=C.UTF-8"});
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the open of descriptor 1, so that errors join the output in cupsd.out.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself and need not set errno. With pid_ at -1 the
  // destructor has nothing to kill.
  if (rc != 0) {
    pid_ = -1;
    failure_ = std::string("cannot start cupsd: ") + std::strerror(rc);
    return false;
  }
  return waitsocket();
}

// Polls for the socket (generous deadline); a cupsd that ends first fails.
bool Spooler::waitsocket() {
  std::string sock = dir_.file("cups.sock");
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    struct stat sb;
    if (stat(sock.c_str(), &sb) == 0 && S_ISSOCK(sb.st_mode)) return true;
    int status;
    // A return of 0 means cupsd still runs. Once it has been reaped its number may go to another
    // process, so pid_ is cleared before the destructor could signal it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      failure_ = "cupsd ended at start: " + dir_.read("log/cupsd.out") + dir_.read("log/error_log");
      return false;
    }
    std::this_thread::yield();
  }
  failure_ = "cupsd made no socket: " + dir_.read("log/error_log");
  return false;
}

// Takes each connection to the raw queue's port whole, until shut down.
void Spooler::takejobs() {
  // Connections are served one after another, and each becomes one entry of raw_, even one that
  // brought no bytes. A read error ends the job but keeps what had come.
  for (;;) {
    int c = accept4(listenfd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::string bytes;
    char buf[65536];
    for (ssize_t n; (n = read(c, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      bytes.append(buf, size_t(n));
    }
    close(c);
    // Taken only once the connection has been read to its end, so rawjobs never sees half a job
    // and is not held up by a slow one.
    std::lock_guard<std::mutex> hold(lock_);
    raw_.push_back(bytes);
    arrived_.notify_all();
  }
}

std::vector<std::string> Spooler::env() const {
  // A path in CUPS_SERVER sends the client tools to this spooler's socket instead of the host's.
  return {"CUPS_SERVER=" + dir_.file("cups.sock"), "CUPS_SERVERROOT=" + dir_.file("etc"), "HOME=" + dir_.file("home"),
          "LC_ALL=C.UTF-8", "-LPDEST", "-PRINTER"};
}

testcommon::ProcessResult Spooler::client(const std::vector<std::string>& argv, const std::string& input) const {
  return testcommon::runprocess(argv, dir_.path(), input, env(), 60000);
}

// True once the job is listed as completed; false when lp refuses it or the deadline passes.
bool Spooler::lp(const std::string& queue, const std::string& text, const std::vector<std::string>& options) const {
  std::vector<std::string> argv = {"lp", "-d", queue};
  argv.insert(argv.end(), options.begin(), options.end());
  auto r = client(argv, text);
  // "request id is pdf-3 (0 file(s))"
  size_t at = r.out.find("request id is ");
  if (r.status != 0 || at == std::string::npos) return false;
  // The searched text is 14 characters long. In the example it starts at 0 and the next blank is
  // at 19, so 19 - 0 - 14 = 5 characters give "pdf-3".
  std::string id = r.out.substr(at + 14, r.out.find(' ', at + 14) - at - 14);
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    auto done = client({"lpstat", "-W", "completed", "-o", queue});
    // The blank after the id keeps pdf-3 from matching pdf-30.
    if (done.out.find(id + " ") != std::string::npos) return true;
    std::this_thread::yield();
  }
  return false;
}

// Call it after lp has returned true, or the file may still be growing. Removing it keeps one
// job's bytes out of the next call's result.
std::string Spooler::takepdfout() const {
  std::string bytes = dir_.read("pdf.out");
  unlink(dir_.file("pdf.out").c_str());
  return bytes;
}

bool Spooler::addbrokenqueue(const std::string& name) const {
  std::string ppd = dir_.write("broken.ppd", brokenppd);
  // Success means only that the queue exists; its text jobs fail later, in the filter.
  return client({"lpadmin", "-p", name, "-E", "-v", "file://" + dir_.file(name + ".out"), "-P", ppd}).status == 0;
}

std::vector<std::string> Spooler::rawjobs(size_t count) {
  std::unique_lock<std::mutex> hold(lock_);
  // raw_ is never emptied, so count is the total since the start, not the number of new jobs.
  // After the deadline the list comes back shorter than count, so callers must check its size.
  arrived_.wait_for(hold, deadline, [&] { return raw_.size() >= count; });
  return raw_;
}

Rendered render(const std::string& postscript) {
  testcommon::TempDir d;
  d.write("job.ps", postscript);
  Rendered r;
  // Empty input or a failing tool gives a Rendered with both fields unset; text and pages are
  // filled only when both tools succeed.
  if (postscript.empty() ||
      testcommon::runprocess({"ps2pdf", "job.ps", "job.pdf"}, d.path(), "", {}, 120000).status != 0)
    return r;
  auto text = testcommon::runprocess({"pdftotext", "-q", "-layout", "job.pdf", "-"}, d.path(), "", {}, 120000);
  // 36 dots per inch is half a pixel per point, so an A4 page of 595 by 842 points becomes about
  // 298 by 421 pixels.
  auto pages = testcommon::runprocess({"pdftoppm", "-q", "-r", "36", "-gray", "job.pdf", "page"}, d.path(), "", {}, 120000);
  if (text.status != 0 || pages.status != 0) return r;
  r.text = text.out;
  r.pages = filesof(d.path(), "page");
  return r;
}

}  // namespace spooler
