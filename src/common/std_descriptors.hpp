// The three standard descriptors, made sure of before any file is opened.
#pragma once

namespace orbset {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the first file a program opens can never become its standard input,
// output or error: a diagnostic written to standard error would otherwise
// land in that file. Returns false when a closed one cannot be opened (the
// caller then has nowhere safe to write and should stop).
bool keep_std_descriptors_open() noexcept;

}  // namespace orbset
