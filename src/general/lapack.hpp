// LAPACK and BLAS for the general solver, loaded the first time it needs
// them rather than when the program starts.
//
// OpenBLAS starts its pool of threads as soon as it is loaded, one for each
// processor, and each of them spins for about a tenth of a second before it
// sleeps, and again after each call it takes part in. A program linked to it
// pays for that at every start, though most inputs (every system of at most
// 20 centres) never reach LAPACK. Loaded here on first use, and with
// general_blas_threads_by_order() in force, OpenBLAS comes up without a
// pool and is given threads only for orders where they pay.
#pragma once

#include <cblas.h>
#include <lapacke.h>

namespace orbset::general {

// The routines the solver calls, resolved in Debian's LAPACKE
// (liblapacke.so.3) and the LAPACK and BLAS it loads (the liblapack.so.3
// and libblas.so.3 alternatives: OpenBLAS, or the reference ones).
struct lapack_calls {
  decltype(&::cblas_dgemm) dgemm;
  decltype(&::cblas_dsyrk) dsyrk;
  decltype(&::cblas_dnrm2) dnrm2;
  decltype(&::LAPACKE_dsyevd) dsyevd;
  decltype(&::LAPACKE_dgesdd) dgesdd;
  decltype(&::LAPACKE_dgeqrf) dgeqrf;
  decltype(&::LAPACKE_dorgqr) dorgqr;
  void (*set_threads)(int);  // OpenBLAS's openblas_set_num_threads; null elsewhere
};

// The routines, loaded on the first call (from any thread). Throws
// general_solver_unavailable, with the loader's reason, where the libraries
// or one of the routines cannot be found.
const lapack_calls& lapack();

// Before LAPACK works on a problem of this order: under
// general_blas_threads_by_order(), gives OpenBLAS the threads that pay at
// this order; otherwise nothing.
void blas_threads_for(int order);

}  // namespace orbset::general
