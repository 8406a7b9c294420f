// A matrix of thousands of rows as the JSON text the record writer would
// give it (an array of rows, each value the shortest decimal of its 32-bit
// rounding), rendered straight from the numbers and on several processors,
// instead of as millions of record values: for a system of 1,056 centres
// that is 1.1 million values a matrix. The text is the same byte for byte
// whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>

#include "json.hpp"

namespace orbset::exporter {

// Fills row i (cols values) of the matrix; called from several threads at
// once, each with its own row.
using row_source = std::function<void(std::size_t i, double* row)>;

// The rows as a record value that dump_line writes as it stands. Above
// about 65,000 values the rows are shared out among up to `threads`
// threads (0: the processors the process may run on, at most 8).
record matrix_rows(std::size_t rows, std::size_t cols, const row_source& row, int threads = 0);

// The same for a matrix held row by row.
record matrix_rows(const double* x, std::size_t rows, std::size_t cols, int threads = 0);

}  // namespace orbset::exporter
