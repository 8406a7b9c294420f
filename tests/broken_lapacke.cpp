// A library that takes LAPACKE's name (liblapacke.so.3) and has none of its
// routines, as a broken install might: the tests put it first on the
// loader's path to see what the general solver does without LAPACK.
extern "C" int orbset_broken_lapacke() { return 0; }
