// ORBSET.DAT and ORBSET.OUT as FIFOs: the deck is read until its writer
// closes it, the report is written while its reader reads, and a report
// whose reader is missing or gone stops the run with the error stop.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e.hpp"

namespace orbset::test {
namespace {

// The last line of an error stop: the reason.
bool stopped_for(const outcome& r, const std::string& why) {
  const std::string tail = "Run-time error: " + why + "\n";
  return r.err.size() >= tail.size() && r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs orbset in w through sh with a shell line before it, ended after 30
// seconds by timeout (status 124) where it would hang.
outcome run_with(const workdir& w, const std::string& before) {
  command c;
  c.argv = {"/bin/sh", "-c", before + " exec timeout 30 \"$0\"", ORBSET_EXE};
  c.dir = w.path();
  return run_program(c);
}

TEST(Fifo, DeckReadUntilItsWriterCloses) {
  const std::string deck = worked_deck + worked_deck;
  const result regular = run_deck(deck);
  ASSERT_EQ(regular.status, 0);

  workdir w;
  w.write("deck.txt", deck);
  ASSERT_EQ(::mkfifo(w.file("ORBSET.DAT").c_str(), 0600), 0);
  const outcome r = run_with(w, "cat deck.txt > ORBSET.DAT &");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(w.read("ORBSET.OUT"), regular.report);
}

TEST(Fifo, ReportWithoutReaderIsABrokenPipe) {
  workdir w;
  w.write("ORBSET.DAT", worked_deck);
  ASSERT_EQ(::mkfifo(w.file("ORBSET.OUT").c_str(), 0600), 0);
  const outcome r = run_with(w, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, error_stop("while opening the report ORBSET.OUT", "Broken pipe"));
}

TEST(Fifo, ReportReadThroughAndReaderGoneEarly) {
  std::string deck;
  for (int b = 0; b < 2000; ++b) deck += worked_deck;
  const result regular = run_deck(deck);
  ASSERT_EQ(regular.status, 0);
  ASSERT_GT(regular.report.size(), 1u << 20);  // far beyond what a pipe holds

  for (const bool quits : {false, true}) {
    SCOPED_TRACE(quits ? "reader quits after its first read" : "reader reads to the end");
    workdir w;
    w.write("ORBSET.DAT", deck);
    ASSERT_EQ(::mkfifo(w.file("ORBSET.OUT").c_str(), 0600), 0);
    // The reader is there before orbset starts: opened without waiting for
    // a writer, then read in blocking mode.
    const int fd = ::open(w.file("ORBSET.OUT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string got;
    std::thread reader([&] {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 30000);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      char buf[4096];
      for (;;) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k <= 0) break;
        got.append(buf, static_cast<std::size_t>(k));
        if (quits) break;
      }
      ::close(fd);
    });
    const outcome r = run_with(w, "");
    reader.join();
    if (quits) {
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(stopped_for(r, "Broken pipe")) << r.err;
      EXPECT_NE(r.err.find("while writing the report ORBSET.OUT"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(got == regular.report);
    }
  }
}

}  // namespace
}  // namespace orbset::test
