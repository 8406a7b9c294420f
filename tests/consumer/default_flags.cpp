// Compiled with this project's flags alone. GCC and clang define
// __NO_MATH_ERRNO__ under -fno-math-errno, one of the flags the library is
// built with; were it handed on to its callers, this file would not compile.
#ifdef __NO_MATH_ERRNO__
#error "orbset::orbset hands -fno-math-errno to its callers"
#endif
#ifdef ORBSET_PORTABLE
#error "orbset::orbset hands its build's ORBSET_PORTABLE to its callers"
#endif

int consumer_default_flags = 1;
