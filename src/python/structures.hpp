// Structures to π systems from Python: SMILES and RDKit molecules typed as
// orbset-deck types them, each system solved by the exact solver up to
// max_order centres and by the general solver beyond.
#pragma once

#include <pybind11/pybind11.h>

namespace orbset::python {

void bind_structures(pybind11::module_& m);

}  // namespace orbset::python
