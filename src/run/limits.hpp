// The limits of a block, checked right after its order card.
#pragma once

namespace orbset {

class deck;

// Refuses, as the error stop (run_failure) placed at the order card of the
// deck called name, a block of more than nmax centres or of more electrons
// than its orbitals hold.
void check_order_card(const deck& in, const char* name, int n, int ne);

}  // namespace orbset
