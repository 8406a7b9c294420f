// A π system of any order solved in double precision: the general solver
// beside the exact one. The exact solver (orbset::solve) reproduces the
// report's 32-bit figures for at most max_order centres; this one answers
// systems of any size to about 1e-12 in the energies, through LAPACK.
//
// The matrix is split into its connected parts, and each part is solved on
// its own. A part whose centres fall into two sets with bonds only between
// them and whose diagonal is zero (an alternant hydrocarbon) is solved at
// half its order by the pairing theorem: with the matrix [[0, B], [Bᵀ, 0]],
// its levels are ±σ for the singular values σ of B and its orbitals are
// (u, ±v)/√2 for the singular vectors, found from the eigenpairs of BᵀB
// with the levels nearest zero worked out again from B itself. Every other
// part goes to a dense symmetric eigensolver (LAPACK dsyevd).
#pragma once

#include <span>
#include <stdexcept>
#include <vector>

namespace orbset {

// Which way a connected part was solved.
enum class general_route {
  alternant,  // the pairing theorem, at half the order
  dense,      // the dense symmetric eigensolver
};

struct general_result {
  int n = 0, ne = 0;
  // Orbital energies in units of beta with alpha = 0 (the negated
  // eigenvalues of the matrix), increasing; energies[k] is orbital k + 1.
  std::vector<double> energies;
  // Electrons in each orbital: 2 for the lowest ne / 2, then 1 when ne is
  // odd, then 0 (the report's rule, whatever the degeneracy).
  std::vector<int> occupation;
  double total_energy = 0;
  // coefficients[k * n + i]: orbital k + 1 on centre i + 1. Each orbital is
  // normalised and its first coefficient larger than 1e-9 in magnitude is
  // positive; within a degenerate level the orbitals are one orthonormal
  // basis of the level, not a chosen one.
  std::vector<double> coefficients;
  // The population of each centre: the bond order of the centre with itself.
  std::vector<double> populations;
  // The bond order of every bonded pair (an off-diagonal term larger than
  // 1e-4 in magnitude, the report's bonding threshold), i < j, 0-based, in
  // order of i, then j.
  struct bond {
    int i = 0, j = 0;
    double order = 0;
  };
  std::vector<bond> bonds;
  double electron_sum = 0;
  // The route each connected part took, in the order of each part's first
  // centre.
  std::vector<general_route> routes;

  double coefficient(int k, int i) const { return coefficients[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)]; }
};

// Solves a π system of order n with ne electrons. h holds n × n values row
// by row; as in a deck, only the lower triangle (diagonal included) is read
// and the upper one is ignored. Throws std::invalid_argument for n < 1, a
// span of another size, ne outside 0 .. 2 n, or a value that is not finite.
// Memory: about three n × n arrays of doubles besides h (the orbitals of
// each part, the result's coefficients and the part's working arrays).
// Safe to call from several threads.
general_result solve_general(std::span<const double> h, int n, int ne);

// One coupling of a system given by its bonds: centres i and j (0-based,
// i != j) and the matrix element k between them.
struct general_coupling {
  int i = 0, j = 0;
  double k = 0;
};

// The same for a system given by its diagonal terms (one for each centre)
// and its couplings, each pair at most once and in any order (zero ones
// count as none): for the systems a structure gives, with a few couplings
// for each centre, this needs no n × n matrix to be made, nor read. The
// results are those of the matrix with these elements. Throws
// std::invalid_argument for no centres, a centre out of range, a centre
// coupled with itself, a pair coupled twice, a value that is not finite,
// or ne outside 0 .. 2 n.
general_result solve_general(std::span<const double> diagonal, std::span<const general_coupling> couplings, int ne);

// Thrown by solve_general where LAPACK and BLAS, which it loads on its
// first call, cannot be loaded: the libraries are missing, or lack a
// routine it calls. The message says which and why.
struct general_solver_unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Loads what solve_general needs (LAPACK and BLAS), which its first call
// does otherwise: for a caller that knows a large system is coming and can
// load them on another thread while it works on something else. False
// where they cannot be loaded; solve_general then says why.
bool load_general_solver();

// For a program that makes no BLAS calls of its own and solves one large
// system at a time, called before it starts any thread: OpenBLAS is then loaded without its pool of threads, and
// solve_general gives it threads only for problems large enough to pay for
// them (one for about every 128 centres, from 256). Does nothing where the
// user has chosen the thread count (OPENBLAS_NUM_THREADS, GOTO_NUM_THREADS
// or OMP_NUM_THREADS in the environment) or OpenBLAS is already loaded.
// Sets OPENBLAS_NUM_THREADS=1 in the process's environment, which its
// children inherit. Without it, OpenBLAS runs as it starts by default: a
// thread for every processor, each spinning for a while after every call.
void general_blas_threads_by_order();

}  // namespace orbset
