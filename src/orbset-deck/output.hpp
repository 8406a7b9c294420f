// An output that is either standard output or a file that appears only
// when complete: written under a temporary name beside it and renamed at
// the end, so that a failed run leaves the old file or none, never half of
// a new one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orbset::deck {

class output {
 public:
  output() = default;
  output(const output&) = delete;
  output& operator=(const output&) = delete;
  ~output();

  // path "" or "-" is standard output. On failure err says why.
  bool open(const std::string& path, std::string& err);
  bool write(std::string_view text);
  // Flushes, closes and renames into place.
  bool commit(std::string& err);
  // Removes the temporary file, if any.
  void abandon();

 private:
  std::FILE* f_ = nullptr;
  std::string path_, target_, temp_;  // as named, the file replaced, its temporary
  bool failed_ = false;
  int error_ = 0;  // errno of the first failed write
};

}  // namespace orbset::deck
