// Packing and unpacking between a mat20 and a vec400, with the order trace
// line and the refusal of a bad mode.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "run/engine/traced_matvec.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {
namespace {

// A report on an anonymous temporary file, read back after a flush.
struct captured {
  // Declared before out, whose initializer takes the descriptor of f; members are initialized in
  // the order they stand.
  FILE* f = std::tmpfile();
  report out{fileno(f), true};
  std::string text() {
    out.flush();
    std::string s;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    return s;
  }
  ~captured() { std::fclose(f); }
};

// Element (i, j) holds 100 i + j, so each value names its own place: 302 can only come from row 3,
// column 2.
mat20 numbered() {
  mat20 a;
  for (int j = 1; j <= nmax; ++j)
    for (int i = 1; i <= nmax; ++i) a(i, j) = static_cast<float>(100 * i + j);
  return a;
}

TEST(Matvec, Mode1WalksTheLowerTriangleRowByRow) {
  mat20 a = numbered();
  vec400 av;
  captured c;
  matvec_traced(a, av, 3, 1, c.out);
  // Order 3 has 3 * 4 / 2 = 6 places in its lower triangle; place 7 keeps the zero the vector
  // began with.
  const float want[] = {101, 201, 202, 301, 302, 303};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(av(k), want[k - 1]) << k;
  EXPECT_EQ(av(7), 0.0f);
  EXPECT_EQ(c.text(), "           3\r\n");
}

TEST(Matvec, FullOrderFillsExactlyItsPositions) {
  mat20 a = numbered();
  vec400 av;
  // No element of the matrix is -1, so a place that still holds it was not written. Mode 1 ends at
  // 20 * 21 / 2 = 210, mode 2 at 20 * 20 = 400.
  for (int k = 1; k <= 400; ++k) av(k) = -1.0f;
  captured c;
  matvec_traced(a, av, 20, 1, c.out);
  EXPECT_EQ(av(210), 2020.0f);
  EXPECT_EQ(av(211), -1.0f);
  matvec_traced(a, av, 20, 2, c.out);
  EXPECT_EQ(av(400), 2020.0f);
  EXPECT_EQ(av(2), 102.0f);  // row by row: (1, 2) second
}

TEST(Matvec, InverseModesRestore) {
  mat20 a = numbered(), b;
  // 7 marks what mode 3 leaves alone: it restores the lower triangle and must not write above the
  // diagonal.
  for (auto& x : b.v) x = 7.0f;
  vec400 av;
  captured c;
  matvec_traced(a, av, 4, 1, c.out);
  matvec_traced(b, av, 4, 3, c.out);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(b(i, j), j <= i ? a(i, j) : 7.0f) << i << "," << j;

  // Modes 2 and 4 carry the full square, so the sevens above the diagonal go too.
  matvec_traced(a, av, 4, 2, c.out);
  matvec_traced(b, av, 4, 4, c.out);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(b(i, j), a(i, j));
}

TEST(Matvec, Mode4SpreadsColumnsIntoRows) {
  vec400 av;
  for (int k = 1; k <= 4; ++k) av(k) = static_cast<float>(k);
  mat20 a;
  captured c;
  // Element (i, j) comes from place (i - 1) n + j: for (2, 1) of order 2 that is place 3.
  matvec_traced(a, av, 2, 4, c.out);
  EXPECT_EQ(a(1, 1), 1.0f);
  EXPECT_EQ(a(1, 2), 2.0f);
  EXPECT_EQ(a(2, 1), 3.0f);
  EXPECT_EQ(a(2, 2), 4.0f);
}

TEST(Matvec, CopiesBitPatterns) {
  mat20 a;
  a(1, 1) = -0.0f;
  a(2, 1) = std::bit_cast<float>(0x7FC12345u);
  vec400 av;
  captured c;
  matvec_traced(a, av, 2, 1, c.out);
  // Compared as patterns, since -0 equals +0 as a float and a NaN equals nothing, itself included.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(av(1)), 0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(av(2)), 0x7FC12345u);
}

TEST(Matvec, OrderBelowOneOnlyTraces) {
  mat20 a = numbered();
  vec400 av;
  captured c;
  matvec_traced(a, av, 0, 1, c.out);
  matvec_traced(a, av, -2, 4, c.out);
  EXPECT_EQ(av(1), 0.0f);
  EXPECT_EQ(a(1, 1), 101.0f);
  EXPECT_EQ(c.text(), "           0\r\n          -2\r\n");
}

TEST(Matvec, BadModeWritesItsLineAndHalts) {
  // The mode is shown in three columns: -12 just fits, 1000 becomes asterisks. The order line
  // comes first, and the halt comes before anything is copied.
  struct row {
    int m;
    const char* shown;
  } rows[] = {{0, "  0"}, {5, "  5"}, {-1, " -1"}, {-12, "-12"}, {1000, "***"}};
  for (const auto& r : rows) {
    mat20 a = numbered();
    vec400 av;
    captured c;
    EXPECT_THROW(matvec_traced(a, av, 2, r.m, c.out), run_halt);
    EXPECT_EQ(c.text(), std::string("           2\r\n\r\n M =") + r.shown +
                            "  :   SHOULD BE BETWEEN 1 AND 4\r\n");
    EXPECT_EQ(av(1), 0.0f);
    EXPECT_EQ(a(1, 1), 101.0f);
  }
}

}  // namespace
}  // namespace orbset
