// The report writer on a real file: line ends, integer lines, value lines with
// their wrapping and touching fields, and what reaches the file when.
#include "run/report/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "run/failure.hpp"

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

}  // namespace
