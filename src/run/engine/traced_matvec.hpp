// matvec as a run calls it: every call leaves its order trace line in the
// report, and a refused mode stops the run.
#pragma once

#include "common/arrays.hpp"

namespace orbset {

class line_sink;

// Writes the order trace line (n), then moves the matrix by mode m. A mode
// outside 1 to 4 writes the bad-mode line and throws run_halt: the normal
// stop without the closing line.
void matvec_traced(mat20& a, vec400& av, int n, int m, line_sink& out);

}  // namespace orbset
