// Orbital analysis of one block: energies, occupation, total energy,
// coefficients and the masked bond order / population matrix, with the report
// sections from the energy row to the population sum line.
#pragma once

namespace orbset {

struct block_cards;
struct block_work;
struct block_results;
class line_sink;

// Runs after eigen has left eigenvalues in w.av and eigenvectors in w.cv:
// fills r, turns c.a into the bonding mask, and writes the block's lines.
void analyse(block_cards& c, block_work& w, block_results& r, line_sink& out);

}  // namespace orbset
