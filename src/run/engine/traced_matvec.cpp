/*
 * Traces the order, then turns a false return from matvec into two report lines and a run_halt.
 */
#include "run/engine/traced_matvec.hpp"

#include <string>

#include "kernels/matvec.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/lines.hpp"
#include "run/engine/report/report_fields.hpp"

namespace orbset {

void matvec_traced(mat20& a, vec400& av, int n, int m, line_sink& out) {
  out.intlin(n);
  if (matvec(a, av, n, m)) return;
  char mode[3];
  // Fills exactly three characters, unterminated: 5 gives "  5", 1000 gives "***".
  intfld(m, 3, mode);
  out.putlin({});
  out.putlin(" M =" + std::string(mode, 3) + "  :   SHOULD BE BETWEEN 1 AND 4");
  throw run_halt{};
}

}  // namespace orbset
