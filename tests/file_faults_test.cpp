// Faults of the file system at opening, reading and writing: the two lines on
// standard error, the exit status, and what each file holds afterwards.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "e2e.hpp"
#include "orbset/deck.hpp"

namespace orbset::test {
namespace {

namespace fs = std::filesystem;

const std::string& deck2 = worked_deck;

unsigned mode_of(const fs::path& p) {
  struct stat sb {};
  if (::lstat(p.c_str(), &sb) != 0) return ~0u;
  return sb.st_mode & 07777;
}

// A file of the user who runs orbset, with mode bits m. As root the runs of
// these cases go as nobody, so the file is handed to nobody: its owner bits
// then decide, as they would for a user's own deck.
void put(const workdir& w, const std::string& name, const std::string& bytes, unsigned m) {
  w.write(name, bytes);
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("nobody");
    const group* gr = ::getgrnam("nogroup");
    ASSERT_TRUE(pw && gr);
    ASSERT_EQ(::chown(w.file(name).c_str(), pw->pw_uid, gr->gr_gid), 0);
  }
  ASSERT_EQ(::chmod(w.file(name).c_str(), m), 0);
}

const std::string old_text = "an earlier report\r\nof two lines\r\n";

struct fault {
  const char* name;
  bool unprivileged;  // permission cases: run as nobody when root
  std::function<void(const workdir&)> setup;
  int status;
  std::string err;
  std::function<void(const workdir&)> after;
};

std::ostream& operator<<(std::ostream& os, const fault& f) { return os << f.name; }

const fault faults[] = {
    {"DeckIsDirectory", false,
     [](const workdir& w) { fs::create_directory(w.file("ORBSET.DAT")); }, 2,
     error_stop("while opening the input deck ORBSET.DAT", "'ORBSET.DAT' is a directory"),
     [](const workdir& w) {
       EXPECT_TRUE(fs::is_empty(w.file("ORBSET.DAT")));
       EXPECT_FALSE(w.exists("ORBSET.OUT"));
     }},
    // Creation fails for want of the directory the link points into: the
    // file neither exists nor can be made.
    {"DeckDanglingLinkIntoNothing", false,
     [](const workdir& w) { fs::create_symlink("nowhere/ORBSET.DAT", w.file("ORBSET.DAT")); }, 2,
     error_stop("while opening the input deck ORBSET.DAT", "File 'ORBSET.DAT' does not exist"),
     [](const workdir& w) {
       EXPECT_FALSE(fs::exists(w.file("nowhere")));
       EXPECT_FALSE(w.exists("ORBSET.OUT"));
     }},
    // Write access only: the open rule falls back to writing, without
    // cutting the deck, and the first card cannot be read.
    {"DeckWriteOnly", true, [](const workdir& w) { put(w, "ORBSET.DAT", deck2, 0200); }, 2,
     error_stop("while reading the title card of ORBSET.DAT", "Cannot read from file opened for WRITE"),
     [](const workdir& w) {
       EXPECT_EQ(w.read("ORBSET.OUT"), markers());
       EXPECT_EQ(mode_of(w.file("ORBSET.DAT")), 0200u);
       ASSERT_EQ(::chmod(w.file("ORBSET.DAT").c_str(), 0600), 0);
       EXPECT_EQ(w.read("ORBSET.DAT"), deck2);
     }},
    {"DeckNoAccessNoReport", true, [](const workdir& w) { put(w, "ORBSET.DAT", deck2, 0); }, 2,
     error_stop("while opening the input deck ORBSET.DAT", "Permission denied trying to open file 'ORBSET.DAT'"),
     [](const workdir& w) { EXPECT_FALSE(w.exists("ORBSET.OUT")); }},
    {"DeckNoAccessOldReport", true,
     [](const workdir& w) {
       put(w, "ORBSET.DAT", deck2, 0);
       put(w, "ORBSET.OUT", old_text, 0644);
     },
     2, error_stop("while opening the input deck ORBSET.DAT", "Permission denied trying to open file 'ORBSET.DAT'"),
     [](const workdir& w) { EXPECT_EQ(w.read("ORBSET.OUT"), old_text); }},
    // Not there, and the directory refuses a new file: every step of the
    // open rule is denied.
    {"DeckMissingInLockedDirectory", true,
     [](const workdir& w) { fs::permissions(w.path(), fs::perms(0555)); }, 2,
     error_stop("while opening the input deck ORBSET.DAT", "Permission denied trying to open file 'ORBSET.DAT'"),
     [](const workdir& w) {
       fs::permissions(w.path(), fs::perms::all);
       EXPECT_FALSE(w.exists("ORBSET.DAT"));
       EXPECT_FALSE(w.exists("ORBSET.OUT"));
     }},
    {"DeckReadOnlyIsRead", true, [](const workdir& w) { put(w, "ORBSET.DAT", deck2, 0444); }, 0, "",
     [](const workdir& w) {
       EXPECT_EQ(w.read("ORBSET.OUT"), worked_report());
       EXPECT_EQ(w.read("ORBSET.DAT"), deck2);
       EXPECT_EQ(mode_of(w.file("ORBSET.DAT")), 0444u);
     }},
    {"ReportReadOnly", true,
     [](const workdir& w) {
       put(w, "ORBSET.DAT", deck2, 0644);
       put(w, "ORBSET.OUT", old_text, 0444);
     },
     2, error_stop("while writing the first marker line of ORBSET.OUT", "Cannot write to file opened for READ"),
     [](const workdir& w) {
       EXPECT_EQ(w.read("ORBSET.OUT"), old_text);
       EXPECT_EQ(mode_of(w.file("ORBSET.OUT")), 0444u);
     }},
    {"ReportMissingInLockedDirectory", true,
     [](const workdir& w) {
       put(w, "ORBSET.DAT", deck2, 0644);
       fs::permissions(w.path(), fs::perms(0555));
     },
     2, error_stop("while opening the report ORBSET.OUT", "Permission denied trying to open file 'ORBSET.OUT'"),
     [](const workdir& w) {
       fs::permissions(w.path(), fs::perms::all);
       EXPECT_FALSE(w.exists("ORBSET.OUT"));
       EXPECT_EQ(w.read("ORBSET.DAT"), deck2);
     }},
    {"ReportIsDirectory", false,
     [](const workdir& w) {
       w.write("ORBSET.DAT", deck2);
       fs::create_directory(w.file("ORBSET.OUT"));
     },
     2, error_stop("while opening the report ORBSET.OUT", "'ORBSET.OUT' is a directory"),
     [](const workdir& w) {
       EXPECT_TRUE(fs::is_empty(w.file("ORBSET.OUT")));
       EXPECT_EQ(w.read("ORBSET.DAT"), deck2);
     }},
    // The report opens, but its first write-out is refused.
    {"ReportOnFullDevice", false,
     [](const workdir& w) {
       w.write("ORBSET.DAT", deck2);
       fs::create_symlink("/dev/full", w.file("ORBSET.OUT"));
     },
     2, error_stop("while writing the report ORBSET.OUT", "No space left on device"),
     [](const workdir& w) {
       EXPECT_TRUE(fs::is_symlink(w.file("ORBSET.OUT")));
       EXPECT_EQ(fs::read_symlink(w.file("ORBSET.OUT")), "/dev/full");
     }},
    // Far more old text than the run writes, none of it line-like at the
    // cut: nothing of it may survive behind the new report.
    {"OldLongerReportReplaced", false,
     [](const workdir& w) {
       w.write("ORBSET.DAT", deck2);
       w.write("ORBSET.OUT", std::string(100000, 'x'));
     },
     0, "", [](const workdir& w) { EXPECT_EQ(w.read("ORBSET.OUT"), worked_report()); }},
};

class FileFaults : public ::testing::TestWithParam<fault> {};

TEST_P(FileFaults, StderrStatusAndFilesAfterwards) {
  const fault& f = GetParam();
  if (f.unprivileged && !permissions_apply()) GTEST_SKIP() << "permission checks do not apply";
  workdir w;
  f.setup(w);
  if (HasFatalFailure()) return;
  const outcome o = w.run(f.unprivileged);
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, f.status);
  EXPECT_EQ(o.err, f.err);
  EXPECT_EQ(o.out, "");
  f.after(w);
}

INSTANTIATE_TEST_SUITE_P(Open, FileFaults, ::testing::ValuesIn(faults),
                         [](const auto& p) { return std::string(p.param.name); });

// A missing deck is created empty, readable and writable by its owner alone
// whatever the umask allows, and the run is that of an empty deck.
TEST(MissingDeck, CreatedEmptyOwnerOnlyAndRunAsEmpty) {
  workdir w;
  const mode_t was = ::umask(0);
  const outcome o = w.run();
  ::umask(was);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  ASSERT_TRUE(w.exists("ORBSET.DAT"));
  EXPECT_TRUE(fs::is_regular_file(w.file("ORBSET.DAT")));
  EXPECT_EQ(fs::file_size(w.file("ORBSET.DAT")), 0u);
  EXPECT_EQ(mode_of(w.file("ORBSET.DAT")), 0600u);
  EXPECT_EQ(mode_of(w.file("ORBSET.OUT")), 0600u);
  EXPECT_EQ(w.read("ORBSET.OUT"), empty_report());
}

// The library's deck reader opens its deck read only and never creates it;
// where it cannot, its error is the two lines the program writes for the
// same file, its path standing for the program's deck name.
TEST(DeckReaderOpen, FailsWithTheProgramsLines) {
  const struct {
    const char* name;
    std::function<void(const workdir&)> setup;
    const char* why;  // the reason, with P for the path
  } cases[] = {
      {"directory", [](const workdir& w) { fs::create_directory(w.file("ORBSET.DAT")); },
       "'P' is a directory"},
      {"link into a missing directory",
       [](const workdir& w) { fs::create_symlink("nowhere/ORBSET.DAT", w.file("ORBSET.DAT")); },
       "File 'P' does not exist"},
      {"missing", [](const workdir&) {}, "File 'P' does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workdir w;
    c.setup(w);
    const std::string path = w.file("ORBSET.DAT").string();
    std::string why = c.why;
    why.replace(why.find('P'), 1, path);
    try {
      orbset::deck_reader in(path);
      ADD_FAILURE() << "opened";
    } catch (const orbset::deck_error& e) {
      EXPECT_EQ(e.where(), "while opening the input deck " + path);
      EXPECT_EQ(e.why(), why);
      EXPECT_EQ(e.line(), 0);
      EXPECT_EQ(std::string(e.what()) + "\n", error_stop(e.where(), why));
    }
    EXPECT_FALSE(fs::is_regular_file(w.file("ORBSET.DAT")));
  }
}

}  // namespace
}  // namespace orbset::test
