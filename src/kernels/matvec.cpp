#include "kernels/matvec.hpp"

#include <string>

#include "run/failure.hpp"
#include "run/fields.hpp"
#include "run/report.hpp"

namespace orbset {

void matvec(mat20& a, vec400& av, int n, int m, report& out) {
  out.intlin(n);
  int k = 0;
  switch (m) {
    case 1:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) av(++k) = a(i, j);
      return;
    case 2:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) av(++k) = a(i, j);
      return;
    case 3:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) a(i, j) = av(++k);
      return;
    case 4:
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = av(++k);
      return;
    default: {
      char mode[3];
      intfld(m, 3, mode);
      out.putlin({});
      out.putlin(" M =" + std::string(mode, 3) + "  :   SHOULD BE BETWEEN 1 AND 4");
      throw run_halt{};
    }
  }
}

}  // namespace orbset
