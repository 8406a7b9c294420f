// Orbital analysis of one block: energies, occupation, total energy,
// coefficients and the masked bond order / population matrix, with the report
// sections from the energy row to the population sum line.
#pragma once

namespace orbset {

struct runstate;
class report;

// Runs after eigen has left eigenvalues in s.av and eigenvectors in s.cv.
void analyse(runstate& s, report& out);

}  // namespace orbset
