// The fixed lines and line starts of a block's report, for tests that
// spell out what a block writes.
#pragma once

#include <string>

namespace orbset::test {

inline const std::string input_head = "0INPUT ENERGY MATRIX";
inline const std::string energy_head = "0ENERGY EIGENVALUES";
inline const std::string total_head = "0TOTAL ENERGY =";  // the field follows
inline const std::string eigen_head =
    "0EIGENVECTOR MATRIX (LCAO COEFFICIENTS - IN ROWS, IN ORDER OF INCREASING ENERGY)";
inline const std::string bond_head = "0BOND  ORDER / ELECTRON POPULATION MATRIX";
inline const std::string sum_head = "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =";  // the field follows

}  // namespace orbset::test
