// The companions' output on every kind of thing a path can name: what is
// left there afterwards, and where a failure is reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "companion/output.hpp"
#include "e2e.hpp"

namespace {

namespace fs = std::filesystem;
using orbset::companion::output;
using orbset::test::workdir;

bool put(const std::string& path, const std::string& text) {
  output out;
  return out.open(path) && out.write(text) && out.commit();
}

TEST(CompanionOutput, FilesAreReplacedAndLinksFollowed) {
  struct row {
    const char* what;
    std::function<void(const workdir&)> make;  // what is there before
    const char* named;                          // the path written
    const char* holder;                         // the file that gets the text
    bool link_stays;
  };
  const row rows[] = {
      {"a new file", [](const workdir&) {}, "out.txt", "out.txt", false},
      {"a plain file", [](const workdir& d) { d.write("out.txt", "old\n"); }, "out.txt", "out.txt", false},
      {"a link to a file",
       [](const workdir& d) {
         d.write("real.txt", "old\n");
         fs::create_symlink("real.txt", d.file("link.txt"));
       },
       "link.txt", "real.txt", true},
      {"a link to a link to a file",
       [](const workdir& d) {
         d.write("real.txt", "old\n");
         fs::create_symlink("real.txt", d.file("inner.txt"));
         fs::create_symlink(d.file("inner.txt"), d.file("link.txt"));
       },
       "link.txt", "real.txt", true},
      {"a link to no file yet",
       [](const workdir& d) { fs::create_symlink("real.txt", d.file("link.txt")); }, "link.txt",
       "real.txt", true},
      {"a link into a subdirectory",
       [](const workdir& d) {
         fs::create_directory(d.file("sub"));
         fs::create_symlink("sub/real.txt", d.file("link.txt"));
       },
       "link.txt", "sub/real.txt", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    workdir d;
    r.make(d);
    ASSERT_TRUE(put(d.file(r.named).string(), "new\n"));
    EXPECT_EQ(d.read(r.holder), "new\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.file(r.holder))));
    EXPECT_EQ(fs::is_symlink(d.file(r.named)), r.link_stays);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(d.path()))
      files += fs::is_regular_file(fs::symlink_status(e.path())) ? 1 : 0;
    EXPECT_EQ(files, 1);
  }
}

TEST(CompanionOutput, DevicesAndFifosAreWrittenInPlace) {
  // /dev/null stays the device: as root a rename would replace it.
  ASSERT_TRUE(put("/dev/null", "new\n"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A fifo with a reader gets the text and stays a fifo.
  workdir d;
  const std::string fifo = d.file("fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(put(fifo, "new\n"));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got), "new\n");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// /dev/stdout names the file standard output goes to through /proc: it is
// written through that descriptor's file, which keeps what it had (as with
// the shell's >>), and is not replaced.
TEST(CompanionOutput, StandardOutputByNameKeepsWhatTheFileHad) {
  for (const char* named : {"/dev/stdout", "/proc/self/fd/1", "-"}) {
    SCOPED_TRACE(named);
    workdir d;
    d.write("log", "old\n");
    const std::string log = d.file("log").string();
    struct stat before;
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(3);
      ::_exit(put(named, "new\n") ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(d.read("log"), "old\nnew\n");
    struct stat after;
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

TEST(CompanionOutput, FailuresNameTheStageAndTheCause) {
  struct row {
    const char* what;
    std::function<void(const workdir&)> make;
    const char* named;
    int error;
  };
  const row rows[] = {
      {"no such directory", [](const workdir&) {}, "none/out.txt", ENOENT},
      {"a directory", [](const workdir& d) { fs::create_directory(d.file("dir")); }, "dir", EISDIR},
      {"a link to a directory",
       [](const workdir& d) {
         fs::create_directory(d.file("dir"));
         fs::create_symlink("dir", d.file("link"));
       },
       "link", EISDIR},
      {"a loop of links",
       [](const workdir& d) {
         fs::create_symlink("b", d.file("a"));
         fs::create_symlink("a", d.file("b"));
       },
       "a", ELOOP},
      {"a file where a directory should be", [](const workdir& d) { d.write("f", ""); }, "f/out.txt",
       ENOTDIR},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    workdir d;
    r.make(d);
    output out;
    const std::string path = d.file(r.named).string();
    EXPECT_FALSE(out.open(path));
    EXPECT_EQ(out.failed_at(), output::stage::create);
    EXPECT_EQ(out.error(), r.error);
    EXPECT_EQ(out.path(), path);
    EXPECT_FALSE(out.is_stdout());
  }
}

// A write that fails is reported at commit with its own cause, and the old
// file stays as it was.
TEST(CompanionOutput, AFailedWriteLeavesTheOldFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  output full;
  ASSERT_TRUE(full.open("/dev/full"));
  full.write(std::string(1 << 16, 'x'));
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(full.failed_at(), output::stage::write);
  EXPECT_EQ(full.error(), ENOSPC);

  workdir d;
  d.write("out.txt", "old\n");
  {
    output out;
    ASSERT_TRUE(out.open(d.file("out.txt").string()));
    out.write("half");
  }  // abandoned: never committed
  EXPECT_EQ(d.read("out.txt"), "old\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 1);
}

}  // namespace
