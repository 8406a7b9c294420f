/*
 * Copies element by element with one running index k, raised before each use, so av is filled or
 * read from element 1 without gaps: in mode 1, a(3, 1) goes to av(4).
 */
#include "kernels/matvec.hpp"

namespace orbset {

bool matvec(mat20& a, vec400& av, int n, int m) {
  int k = 0;
  switch (m) {
    case 1:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) av(++k) = a(i, j);
      return true;
    case 2:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) av(++k) = a(i, j);
      return true;
    case 3:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) a(i, j) = av(++k);
      return true;
    case 4:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = av(++k);
      return true;
    default:
      return false;
  }
}

}  // namespace orbset
