// One molecule block computed in memory: the matrix and the electron count
// in, the block's results and how it ended out. Every value is bit for bit
// the value behind the corresponding printed figure of an orbset report.
#pragma once

#include <cstddef>
#include <string>

namespace orbset {

// The largest order a block may have.
inline constexpr int max_order = 20;
// The width of a title card.
inline constexpr int title_width = 68;
// Bond orders smaller than this in magnitude are cleared, and two centres
// are bonded where their matrix element is larger than this in magnitude.
inline constexpr float bond_threshold = 1.0E-4f;

// The most electrons a block of order n holds: two for each orbital.
constexpr int most_electrons(int n) { return 2 * (n > 0 ? n : 0); }

// A block as a deck holds it.
struct block_input {
  std::string title;  // at most title_width characters
  int n = 0;          // order: centres and orbitals, 1 .. max_order
  int ne = 0;         // electrons, at most 2 n (a negative count fills no orbital)
  // h[i][j] for 0 <= j <= i < n: the lower triangle of the energy matrix,
  // diagonal included, as the matrix cards give it (row i + 1, column j + 1).
  // The upper triangle is ignored.
  float h[max_order][max_order] = {};
};

// How a block ended.
enum class block_end {
  normal,   // every result below is set
  refused,  // the block cannot be computed (reason says why); no results
  trap,     // a trapped overflow, underflow or division by zero; no results
};

// The exception that trapped, for a block or a run that ended by a trap.
enum class trap_kind {
  none,              // no trap
  overflow,          // a result too large for the 32-bit range
  underflow,         // a non-zero result too small for its normal range
  division_by_zero,  // a division by zero
  other,             // a SIGFPE that names none of these
};

// Sticky floating-point exception flags a block raised, in the bit layout of
// the x87 status word.
enum block_flag : unsigned {
  flag_invalid = 0x01,
  flag_denormal = 0x02,
  flag_divzero = 0x04,
  flag_overflow = 0x08,
  flag_underflow = 0x10,
};

struct block_result {
  block_end end = block_end::normal;
  std::string reason;  // in words, for refused and trap; empty otherwise
  trap_kind trap = trap_kind::none;  // for trap, the exception that trapped
  unsigned flags = 0;  // block_flag bits raised while computing (inexact left out); for a
                       // trap, those raised up to the trap, its own among them

  int n = 0, ne = 0;
  // Orbital energies in units of beta with alpha = 0 (the negated
  // eigenvalues), increasing: energies[k] is orbital k + 1.
  float energies[max_order] = {};
  // Electrons in each orbital: 2 for the lowest ne / 2, then 1 when ne is
  // odd, then 0.
  int occupation[max_order] = {};
  float total_energy = 0;
  // coefficients[k][i]: orbital k + 1 on centre i + 1 (row k + 1 of the
  // report's eigenvector matrix).
  float coefficients[max_order][max_order] = {};
  // The bond order / electron population matrix, symmetric, cleared below
  // the bonding threshold and kept only for bonded pairs and the diagonal;
  // the populations stand on its diagonal.
  float bond_orders[max_order][max_order] = {};
  float electron_sum = 0;  // the sum of the populations, as the report adds it
};

// Computes one block with the same code as the orbset program. Never throws
// for a bad block: a block whose order is outside 1 .. max_order or whose
// electron count exceeds 2 n, or whose matrix holds an infinity or a NaN
// beside a bond, ends refused; one whose arithmetic traps ends with
// block_end::trap. The calling thread's floating-point mode is set for the
// call and restored afterwards. Safe to call from several threads at once.
//
// Traps are caught by a SIGFPE handler, which the first call (of solve() or
// of run::execute()) installs for the whole process and leaves in place. A
// SIGFPE raised on a thread while it is inside one of these calls ends that
// call. Any other SIGFPE is handed to the handler found in place at the
// installation, where that was a function; where it was the default action
// or SIG_IGN, the process ends by SIGFPE, with the orbset program's signal
// texts and a backtrace on standard error. A handler the program installs
// later takes the place of this one, and traps inside these calls then reach
// that handler instead.
block_result solve(const block_input& in);

// Computes count blocks: out[k] receives exactly what solve(in[k]) returns,
// bit for bit, flags, traps and refusals included. Blocks of one order are
// solved several at a time where the processor has AVX-512, whatever their
// places in the arrays, so a caller with many blocks gains by handing them
// over together. Never throws for a bad block; safe to call from several
// threads at once, each with its own arrays.
void solve_many(const block_input* in, block_result* out, std::size_t count);

}  // namespace orbset
