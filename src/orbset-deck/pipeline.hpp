// Molecules typed on several threads and handed on in input order.
#pragma once

#include <functional>

#include "convert.hpp"

namespace orbset::deck {

// Takes records from next until it returns false, converts each on one of
// `threads` threads, and gives the results to emit in the order the records
// came, each as soon as it and all before it are done. At most a fixed
// number of records is in flight, so memory does not grow with the input.
// emit returning false stops the run early. With one thread everything
// happens on the calling thread.
void convert_in_order(int threads, const settings& s, const std::function<bool(record&)>& next,
                      const std::function<bool(const converted&)>& emit);

}  // namespace orbset::deck
