// The report stream's writes: CR LF stored for every LF, in few large writes.
// The stream writes into a SOCK_SEQPACKET socket, where every write(2) arrives
// as one message, so the messages count the writes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/textstream.h"

namespace {

// Everything written through a text stream by put, as messages.
std::vector<std::string> writes(void (*put)(FILE*)) {
  int sv[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  std::vector<std::string> got;
  std::thread reader([&] {
    std::vector<char> buf(1 << 20);
    ssize_t n;
    while ((n = read(sv[1], buf.data(), buf.size())) > 0) got.emplace_back(buf.data(), size_t(n));
  });
  FILE* f = platform::fdstream(sv[0], "w", true, 0);
  EXPECT_NE(f, nullptr);
  if (f) {
    put(f);
    EXPECT_EQ(fclose(f), 0);
  }
  reader.join();
  close(sv[1]);
  return got;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

// 6,000 lines of 50 bytes, one fprintf each: 306,000 bytes with CR LF.
void manylines(FILE* f) {
  for (int i = 0; i < 6000; i++) fprintf(f, "%-49.49s\n", std::to_string(i).c_str());
}

TEST(ReportStream, ManyLinesInFewWrites) {
  std::vector<std::string> got = writes(manylines);
  std::string expect;
  for (int i = 0; i < 6000; i++) {
    std::string n = std::to_string(i);
    expect += n + std::string(49 - n.size(), ' ') + "\r\n";
  }
  EXPECT_EQ(joined(got), expect);
  EXPECT_LE(got.size(), 6u);  // 300,000 bytes of text in 64 KiB buffers
}

// Line feeds at the start, at the end and side by side, and a line longer
// than the stream's buffer, come out as CR LF each, nothing else changed.
void edges(FILE* f) {
  fputs("\n\nA\rB\n", f);
  std::string longline(200000, 'x');
  longline[65535] = '\n';
  longline[65536] = '\n';
  fputs(longline.c_str(), f);
  fputs("\n", f);
}

TEST(ReportStream, LineFeedsBecomeCrLfAcrossBuffers) {
  std::string expect = "\r\n\r\nA\rB\r\n";
  std::string longline(200000, 'x');
  longline[65535] = '\n';
  longline[65536] = '\n';
  for (char c : longline) expect += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expect += "\r\n";
  std::vector<std::string> got = writes(edges);
  EXPECT_EQ(joined(got), expect);
  EXPECT_LE(got.size(), 6u);
}

}  // namespace
