// The report writer on a real file: line ends, integer lines, value lines with
// their wrapping and touching fields, and what reaches the file when.
#include "run/engine/report/report.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "run/engine/failure.hpp"

namespace {

using orbset::report;
using orbset::run_failure;

// A file of its own in a fresh temporary directory.
class report_file : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orbset-report-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "ORBSET.OUT";
  }
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
    std::filesystem::remove_all(dir_);
  }

  int open(int flags) {
    const int fd = ::open(path_.c_str(), flags | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  void put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_, path_;
  std::vector<int> fds_;
};

// Builds the expected text of fields whose shape is written out by hand.
std::string rep(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

TEST_F(report_file, putlin_ends_every_line_with_cr_lf) {
  report r(open(O_WRONLY | O_CREAT), true);
  r.putlin("0INPUT ENERGY MATRIX");
  r.putlin("");
  r.putlin(std::string_view("A\0B", 3));  // every byte of the text, as is
  r.putlin("   trailing   ");
  r.flush();
  using namespace std::string_literals;
  EXPECT_EQ(text(), "0INPUT ENERGY MATRIX\r\n\r\nA\0B\r\n   trailing   \r\n"s);
}

TEST_F(report_file, intlin_is_one_blank_and_eleven_columns) {
  report r(open(O_WRONLY | O_CREAT), true);
  r.intlin(900);
  r.intlin(2);
  r.intlin(-5);
  r.intlin(INT_MIN);
  r.intlin(INT_MAX);
  r.flush();
  EXPECT_EQ(text(),
            "         900\r\n"
            "           2\r\n"
            "          -5\r\n"
            " -2147483648\r\n"
            "  2147483647\r\n");
}

TEST_F(report_file, rowlin_of_an_empty_list_is_one_empty_line) {
  report r(open(O_WRONLY | O_CREAT), true);
  r.putlin("before");
  r.rowlin(nullptr, 0, 1, 8, 4, 16);
  r.putlin("after");
  r.flush();
  EXPECT_EQ(text(), "before\r\n\r\nafter\r\n");
}

TEST_F(report_file, rowlin_wraps_after_per_fields_and_adds_no_empty_line) {
  float v[20];
  for (int i = 0; i < 20; ++i) v[i] = static_cast<float>(i + 1);
  // "  1.0000" ... "  9.0000", " 10.0000" ...
  std::string fields[20];
  for (int i = 0; i < 20; ++i)
    fields[i] = (i + 1 < 10 ? "  " : " ") + std::to_string(i + 1) + ".0000";
  std::string sixteen = " ";
  for (int i = 0; i < 16; ++i) sixteen += fields[i];
  ASSERT_EQ(sixteen.size(), 129u);

  report r(open(O_WRONLY | O_CREAT), true);
  r.rowlin(v, 16, 1, 8, 4, 16);
  r.putlin("|");
  r.rowlin(v, 17, 1, 8, 4, 16);
  r.putlin("|");
  r.rowlin(v, 20, 1, 8, 4, 16);
  r.putlin("|");
  r.rowlin(v, 20, 1, 6, 2, 22);  // an echo row: one line for any row
  r.flush();

  std::string echo = " ";
  for (int i = 0; i < 20; ++i) echo += (i + 1 < 10 ? "  " : " ") + std::to_string(i + 1) + ".00";
  ASSERT_EQ(echo.size(), 121u);
  EXPECT_EQ(text(), sixteen + "\r\n|\r\n" +
                        sixteen + "\r\n " + fields[16] + "\r\n|\r\n" +
                        sixteen + "\r\n " + fields[16] + fields[17] + fields[18] + fields[19] + "\r\n|\r\n" +
                        echo + "\r\n");
}

TEST_F(report_file, rowlin_fields_touch_when_full_or_asterisked) {
  const float energies[] = {-99.9999f, 1000.0f, -0.5f, 12.5f};
  const float echo[] = {1000.0f, -99.99f, 999.99f, 0.125f, -1e30f};
  report r(open(O_WRONLY | O_CREAT), true);
  r.rowlin(energies, 4, 1, 8, 4, 16);
  r.rowlin(echo, 5, 1, 6, 2, 22);
  r.flush();
  EXPECT_EQ(text(),
            " -99.9999******** -0.5000 12.5000\r\n"
            " ******-99.99999.99  0.12******\r\n");
}

TEST_F(report_file, rowlin_takes_every_stride_th_value) {
  // A 3 x 3 matrix stored column by column: row i is at i, i + 3, i + 6.
  const float a[9] = {1.0f, 2.0f, 3.0f, 0.25f, 0.5f, 0.75f, -1.0f, -2.0f, -3.0f};
  report r(open(O_WRONLY | O_CREAT), true);
  for (int i = 0; i < 3; ++i) r.rowlin(a + i, 3, 3, 8, 4, 16);
  r.rowlin(a, 2, 4, 8, 4, 16);  // the diagonal's first two elements
  r.flush();
  EXPECT_EQ(text(),
            "   1.0000  0.2500 -1.0000\r\n"
            "   2.0000  0.5000 -2.0000\r\n"
            "   3.0000  0.7500 -3.0000\r\n"
            "   1.0000  0.5000\r\n");
}

TEST_F(report_file, a_report_obtained_read_only_fails_at_the_first_write) {
  put("old report\r\n");
  {
    report r(open(O_RDONLY), false);
    try {
      r.replace();
      ADD_FAILURE() << "replace() of a read-only report did not fail";
    } catch (const run_failure& f) {
      EXPECT_EQ(f.where, "while writing the report ORBSET.OUT");
      EXPECT_EQ(f.why, "Cannot write to file opened for READ");
    }
  }
  {
    report r(open(O_RDONLY), false);
    try {
      r.putlin("         900");
      ADD_FAILURE() << "putlin on a read-only report did not fail";
    } catch (const run_failure& f) {
      EXPECT_EQ(f.why, "Cannot write to file opened for READ");
    }
    EXPECT_THROW(r.intlin(900), run_failure);
    EXPECT_THROW(r.rowlin(nullptr, 0, 1, 8, 4, 16), run_failure);
  }
  EXPECT_EQ(text(), "old report\r\n");
}

TEST_F(report_file, a_refused_write_fails_with_the_system_reason) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  fds_.push_back(fd);
  report r(fd, true);
  r.replace();  // a device has nothing to cut
  r.putlin("         900");
  try {
    r.flush();
    ADD_FAILURE() << "flush to a full device did not fail";
  } catch (const run_failure& f) {
    EXPECT_EQ(f.where, "while writing the report ORBSET.OUT");
    EXPECT_EQ(f.why, "No space left on device");
  }
}

TEST_F(report_file, replace_cuts_an_older_longer_file) {
  put(rep("an older and much longer report\r\n", 50));
  report r(open(O_RDWR), true);
  r.replace();
  r.putlin("         900");
  r.flush();
  EXPECT_EQ(text(), "         900\r\n");
}

TEST_F(report_file, lines_written_before_a_flush_are_in_the_file_after_it) {
  report r(open(O_WRONLY | O_CREAT), true);
  r.putlin("first");
  r.flush();
  EXPECT_EQ(text(), "first\r\n");
  // More than any buffer holds, in lines of many lengths, so that the buffer
  // fills at many kinds of boundary.
  std::string expected = "first\r\n";
  const float v[16] = {1.5f, -2.25f, 3.0f, 0.0625f, 5.0f, -6.5f, 7.0f, 8.0f,
                       9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, -16.0f};
  const std::string row16 =
      "   1.5000 -2.2500  3.0000  0.0625  5.0000 -6.5000  7.0000  8.0000"
      "  9.0000 10.0000 11.0000 12.0000 13.0000 14.0000 15.0000-16.0000\r\n";
  // Two-byte lines after an odd count: the buffer ends up one byte short of
  // full at some point, where an empty line must not be squeezed in.
  r.putlin("x");
  expected += "x\r\n";
  for (int i = 0; i < 40000; ++i) {
    r.putlin("");
    expected += "\r\n";
  }
  for (int i = 0; i < 3000; ++i) {
    const std::string line = rep("x", i % 130);
    r.putlin(line);
    expected += line + "\r\n";
    r.rowlin(v, 16, 1, 8, 4, 16);
    expected += row16;
  }
  r.putlin("last");
  expected += "last\r\n";
  EXPECT_EQ(r.written(), expected.size());
  r.flush();
  EXPECT_EQ(text(), expected);
}

// Every write(2) made to fd(), one packet each, collected on a thread of
// its own: what a report hands to the system, and in which pieces.
class writes {
 public:
  writes() {
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fd_) != 0) fd_[0] = fd_[1] = -1;
    reader_ = std::thread([this] {
      std::vector<char> buf(1 << 17);  // more than any one write of a report
      for (ssize_t k; (k = ::recv(fd_[1], buf.data(), buf.size(), 0)) > 0;)
        got_.emplace_back(buf.data(), static_cast<std::size_t>(k));
    });
  }
  ~writes() {
    if (fd_[0] >= 0) ::close(fd_[0]);
    if (reader_.joinable()) reader_.join();
    ::close(fd_[1]);
  }
  writes(const writes&) = delete;
  writes& operator=(const writes&) = delete;
  int fd() const { return fd_[0]; }

  // Ends the writing side and returns every write, in order.
  std::vector<std::string> taken() {
    ::close(fd_[0]);
    fd_[0] = -1;
    reader_.join();
    return got_;
  }

 private:
  int fd_[2] = {-1, -1};
  std::thread reader_;
  std::vector<std::string> got_;
};

// Lines handed over in runs by putlines() reach the system in the same bytes
// and the same write(2) calls as the same lines by putlin() one at a time,
// wherever the 64 KiB buffer fills: the runs of the parallel block loop must
// leave the report of one thread.
TEST(report_putlines, same_writes_as_putlin_of_each_line) {
  std::mt19937 gen(1234);
  const struct {
    const char* name;
    int most_chars;  // of a line
    int most_lines;  // of a run
  } cases[] = {
      {"empty lines, so that the buffer ends one byte short", 0, 3000},
      {"short runs of lines of many lengths", 140, 40},
      {"runs longer than the buffer", 140, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    std::vector<std::size_t> run_ends;  // the runs: lines[run_ends[k - 1] .. run_ends[k])
    std::size_t bytes = 0;
    while (bytes < 3 * (std::size_t{1} << 16)) {
      const auto count = std::uniform_int_distribution<int>(1, c.most_lines)(gen);
      for (int i = 0; i < count; ++i) {
        const auto len = std::uniform_int_distribution<int>(0, c.most_chars)(gen);
        lines.emplace_back(static_cast<std::size_t>(len), static_cast<char>('a' + lines.size() % 26));
        bytes += lines.back().size() + 2;
      }
      run_ends.push_back(lines.size());
    }

    writes by_line, by_run;
    ASSERT_GE(by_line.fd(), 0);
    ASSERT_GE(by_run.fd(), 0);
    {
      const auto one = std::make_unique<report>(by_line.fd(), true);
      const auto many = std::make_unique<report>(by_run.fd(), true);
      // An odd start, so that the runs do not begin at the buffer's start.
      one->putlin("x");
      many->putlin("x");
      std::string expected = "x\r\n";
      std::size_t from = 0;
      for (const std::size_t to : run_ends) {
        std::string run;
        for (std::size_t i = from; i < to; ++i) {
          one->putlin(lines[i]);
          run += lines[i] + "\r\n";
        }
        many->putlines(run);
        expected += run;
        from = to;
      }
      one->flush();
      many->flush();
      const std::vector<std::string> want = by_line.taken(), got = by_run.taken();
      EXPECT_GT(want.size(), 2u);  // the buffer filled more than once
      std::string all;
      for (const std::string& w : want) all += w;
      EXPECT_EQ(all, expected);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "write " << k;
    }
  }
}

}  // namespace
