// The eigen-solver written out plainly, one statement per formula, as the
// baseline against which the product solver's speed is measured. It must
// give the product solver's results bit for bit.
#pragma once

#include "common/arrays.hpp"
#include "kernels/eigen.hpp"

namespace orbset::bench::eigen_plain {

// Same contract as orbset::eigen.
void eigen(vec400& a, vec400& r, int n, int mv, eigen_counts* counts = nullptr);

}  // namespace orbset::bench::eigen_plain
