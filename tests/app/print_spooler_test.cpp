// Printing on a real print spooler of the test's own (spooler_fixture.h):
// what the cups-pdf queue makes of a report equals what it makes of the
// report's UTF-8 text printed with lp by hand, in both command lines; a raw
// queue receives the board's bytes; a queue that does not print is status 1
// with one line naming the queue and the spooler's reason.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/app/batch_fixture.h"
#include "tests/app/spooler_fixture.h"
#include "tools/mkdemo/demodata.h"

namespace {

using batchtest::DataDir;
using spooler::Spooler;

// The words of a name as separate arguments (the slash command line).
std::vector<std::string> words(const std::string& name) {
  std::vector<std::string> out;
  std::istringstream in(name);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A report run's environment on the spooler, with more settings after.
std::vector<std::string> on(const Spooler& sp, const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = sp.env();
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// The text after the first line (a report file's date and time line).
std::string afterstamp(const std::string& report) { return report.substr(report.find('\n') + 1); }

// The lines of a list command.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// One report, named by its Linux command words (kind, User-ID, name) and its
// slash command words.
struct Report {
  std::vector<std::string> cli, slash;
};

// Prints the report through --printer and the slash command line's /p on
// the default (pdf) queue, and its UTF-8 text with lp by hand; all three
// must make the same pages.
void expectsameprint(const DataDir& d, Spooler& sp, const Report& rep) {
  std::string what = rep.cli.back();
  auto text = d.run([&] { auto a = rep.cli; a.insert(a.end(), {"-o", "-", "--encoding=utf-8"}); return a; }(), on(sp));
  ASSERT_EQ(text.status, 0) << what << text.err;
  ASSERT_TRUE(sp.lp("pdf", afterstamp(text.out))) << what;
  spooler::Rendered byhand = spooler::render(sp.takepdfout());
  ASSERT_FALSE(byhand.text.empty()) << what;
  ASSERT_FALSE(byhand.pages.empty()) << what;

  auto cli = rep.cli;
  cli.push_back("--printer");
  auto printed = d.run(cli, on(sp));
  EXPECT_EQ(printed.status, 0) << what << printed.err;
  EXPECT_EQ(printed.err, "") << what;
  spooler::Rendered viacli = spooler::render(sp.takepdfout());
  EXPECT_EQ(viacli.text, byhand.text) << what;
  EXPECT_TRUE(viacli.pages == byhand.pages) << what << ": the pages differ";

  auto slash = rep.slash;
  slash.push_back("/p");
  auto board = d.run(slash, on(sp));
  EXPECT_EQ(board.status, 0) << what << board.err;
  spooler::Rendered viaslash = spooler::render(sp.takepdfout());
  EXPECT_EQ(viaslash.text, byhand.text) << what;
  EXPECT_TRUE(viaslash.pages == byhand.pages) << what << ": the pages differ";
}

// The slash command words of a report.
Report report(const std::string& kind, const std::string& name, const std::string& uid = "") {
  Report r;
  r.cli = {kind};
  if (!uid.empty()) r.cli.push_back(uid);
  r.cli.push_back(name);
  r.slash = {kind == "poll" ? "/p" : kind == "user" ? "/u" : "/q"};
  if (!uid.empty()) {
    for (auto& w : words(uid)) r.slash.push_back(w);
    r.slash.push_back("/" + words(name)[0]);
    auto rest = words(name);
    r.slash.insert(r.slash.end(), rest.begin() + 1, rest.end());
  } else {
    for (auto& w : words(name)) r.slash.push_back(w);
  }
  return r;
}

TEST(app_Printing, EveryDemoSummaryPrintsAsItsUtf8Text) {
  Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  DataDir d(mkdemo::demodata());
  int count = 0;
  for (const char* kind : {"polls", "questionnaires"}) {
    auto listed = d.run({"list", kind}, on(sp));
    ASSERT_EQ(listed.status, 0) << listed.err;
    for (const auto& name : lines(listed.out)) {
      expectsameprint(d, sp, report(kind == std::string("polls") ? "poll" : "questionnaire", name));
      count++;
    }
  }
  EXPECT_GE(count, 10);
}

TEST(app_Printing, DemoUserReportsPrintAsTheirUtf8Text) {
  Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  DataDir d(mkdemo::demodata());
  auto users = lines(d.run({"list", "users"}, on(sp)).out);
  ASSERT_GE(users.size(), 2u);
  std::vector<std::string> names = lines(d.run({"list", "polls"}, on(sp)).out);
  for (const auto& q : lines(d.run({"list", "questionnaires"}, on(sp)).out)) names.push_back(q);
  int count = 0;
  for (const std::string& uid : {users.front(), users.back()}) {
    for (const auto& name : names) {
      if (d.run({"user", uid, name, "-o", "-"}, on(sp)).status != 0) continue;  // not completed
      expectsameprint(d, sp, report("user", name, uid));
      count++;
    }
  }
  EXPECT_GE(count, 2);
}

// A poll whose question holds every byte from 0x01 to 0xFF, BEL and DEL
// among them, and a choice of PC glyphs.
pqdata::DataSet hostile() {
  std::string every;
  for (int b = 1; b <= 0xFF; b++) every += char(b);
  pqdata::DataSet data;
  data.definitions = {{"EVERY BYTE", 1, false}};
  data.questions = {{"EVERY BYTE", 0, 4, {"\x07 bell \x7F del", "\xDB\xDB\xB0\xB1\xB2 Jos\x82 M\x81ller"}, every}};
  data.tallies = {{"EVERY BYTE", {{0, {3, 1}}}}};
  return data;
}

TEST(app_Printing, HostilePollPrintsWhole) {
  Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  DataDir d(hostile());
  expectsameprint(d, sp, report("poll", "every byte"));
  // The pages of the board's bytes typed as text differ from those of the
  // UTF-8 text: the comparison above sees what was sent.
  auto board = d.run({"poll", "every byte", "-o", "-"}, on(sp));
  ASSERT_EQ(board.status, 0);
  ASSERT_TRUE(sp.lp("pdf", afterstamp(board.out), {"-o", "document-format=text/plain"}));
  spooler::Rendered cp437 = spooler::render(sp.takepdfout());
  auto utf8 = d.run({"poll", "every byte", "-o", "-", "--encoding=utf-8"}, on(sp));
  ASSERT_TRUE(sp.lp("pdf", afterstamp(utf8.out)));
  spooler::Rendered text = spooler::render(sp.takepdfout());
  EXPECT_FALSE(cp437.pages == text.pages);
  // Every glyph is in the text printed: BEL, DEL, blocks and letters.
  for (const char* glyph : {"\u2022", "\u2302", "\u2588", "\u2591", "\u00E9", "\u00FC", "\u263A", "\u00A0"})
    EXPECT_NE(utf8.out.find(glyph), std::string::npos) << glyph;
}

TEST(app_Printing, RawQueueReceivesTheBoardsBytes) {
  Spooler sp;
  ASSERT_EQ(sp.failed(), "");
  DataDir d(hostile());
  std::string board = afterstamp(d.run({"poll", "every byte", "-o", "-"}, on(sp)).out);
  std::string utf8 = afterstamp(d.run({"poll", "every byte", "-o", "-", "--encoding=utf-8"}, on(sp)).out);
  ASSERT_NE(board.find("\xDB\xDB\xB0"), std::string::npos);
  ASSERT_NE(board.find("\r\n"), std::string::npos);

  auto r = d.run({"poll", "every byte", "--printer=raw"}, on(sp));
  EXPECT_EQ(r.status, 0) << r.err;
  r = d.run({"/p", "Every", "Byte", "/p"}, on(sp, {"LPDEST=raw"}));
  EXPECT_EQ(r.status, 0) << r.err;
  // --encoding overrides what the queue takes, both ways.
  r = d.run({"poll", "every byte", "--printer=raw", "--encoding=utf-8"}, on(sp));
  EXPECT_EQ(r.status, 0) << r.err;
  auto jobs = sp.rawjobs(3);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_TRUE(jobs[0] == board) << "--printer=raw";
  EXPECT_TRUE(jobs[1] == board) << "/p";
  EXPECT_TRUE(jobs[2] == utf8) << "--encoding=utf-8";

  // A queue with a driver gets the text through its filters, or with
  // --encoding=cp437 the board's bytes as they are.
  r = d.run({"poll", "every byte", "--printer=driver"}, on(sp));
  EXPECT_EQ(r.status, 0) << r.err;
  r = d.run({"poll", "every byte", "--printer=driver", "--encoding=cp437"}, on(sp));
  EXPECT_EQ(r.status, 0) << r.err;
  jobs = sp.rawjobs(5);
  ASSERT_EQ(jobs.size(), 5u);
  EXPECT_EQ(jobs[3].rfind("%!PS", 0), 0u) << jobs[3].substr(0, 40);
  EXPECT_TRUE(jobs[4] == board) << "--printer=driver --encoding=cp437";
}

// A queue that does not print, in both command lines: status 1, one line
// naming the queue and the spooler's reason; the slash command line shows
// the printer notice first. Nothing is left in the queue to print later.
TEST(app_Printing, RefusedOrFailedJobsAreStatusOneWithTheReason) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> setup;  // client commands
    std::string queue;                           // --printer=QUEUE ("" the default), LPDEST for /p
    std::string line;                            // the message (a prefix when prefix is set)
    bool prefix = false;
  } cases[] = {
      {"stopped", {{"cupsdisable", "-r", "out of paper", "pdf"}}, "",
       "rodazir: cannot print on \"pdf\": the queue is stopped: \"out of paper\"\n"},
      {"rejecting", {{"cupsreject", "-r", "closed for the night\x1b[2J", "pdf"}}, "pdf",
       "rodazir: cannot print on \"pdf\": the queue is not accepting jobs: \"closed for the night\\e[2J\"\n"},
      {"missing", {}, "nosuch", "rodazir: cannot print on \"nosuch\": the spooler has no such queue\n"},
      {"no default", {{"lpadmin", "-x", "pdf"}}, "",
       "rodazir: cannot print: no default print queue is set (lpoptions -d QUEUE sets one)\n"},
      {"filter fails", {}, "broken", "rodazir: cannot print on \"broken\": the job ", true},
  };
  for (const Case& c : cases) {
    Spooler sp;
    ASSERT_EQ(sp.failed(), "");
    ASSERT_TRUE(sp.addbrokenqueue("broken"));
    for (const auto& cmd : c.setup) ASSERT_EQ(sp.client(cmd).status, 0) << c.what;
    DataDir d;
    std::vector<std::string> cli = {"poll", "favorite color", c.queue.empty() ? "--printer" : "--printer=" + c.queue};
    auto r = d.run(cli, on(sp));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    if (c.prefix) EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << c.what << ": " << r.err;
    else EXPECT_EQ(r.err, c.line) << c.what;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line";

    std::vector<std::string> more;
    if (!c.queue.empty()) more.push_back("LPDEST=" + c.queue);
    auto s = d.run({"/p", "Favorite", "Color", "/p"}, on(sp, more));
    EXPECT_EQ(s.status, 1) << c.what;
    EXPECT_EQ(s.out, "") << c.what;
    size_t notice = s.err.find("UNABLE TO ACCESS PRINTER!");
    size_t line = s.err.find("rodazir: ");
    EXPECT_NE(notice, std::string::npos) << c.what << ": " << s.err;
    ASSERT_NE(line, std::string::npos) << c.what << ": " << s.err;
    EXPECT_LT(notice, line) << c.what;
    std::string last = s.err.substr(line);
    if (c.prefix) EXPECT_EQ(last.rfind(c.line, 0), 0u) << c.what << ": " << last;
    else EXPECT_EQ(last, c.line) << c.what;
    if (c.prefix) {
      EXPECT_NE(last.find("Filter failed"), std::string::npos) << last;
    }

    auto waiting = sp.client({"lpstat", "-W", "not-completed", "-o"});
    EXPECT_EQ(waiting.out, "") << c.what << ": a job was left to print later";
  }
}

// No spooler to reach: the same, with the library's reason.
TEST(app_Printing, NoSpoolerIsStatusOne) {
  DataDir d;
  testcommon::TempDir none;
  std::vector<std::string> env = {"CUPS_SERVER=" + none.file("cups.sock"), "CUPS_SERVERROOT=" + none.path(),
                                  "HOME=" + none.path(), "LC_ALL=C.UTF-8"};
  auto r = d.run({"poll", "favorite color", "--printer=hall"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "rodazir: cannot print on \"hall\": the print spooler (" + none.file("cups.sock") +
                       ") cannot be reached\n");
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

}  // namespace
