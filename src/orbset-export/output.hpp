// An output file that appears whole or not at all: written to a temporary
// file beside its final name and renamed over it only when complete.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace orbset::exporter {

class output_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class atomic_file {
 public:
  // Creates the temporary file; throws output_error naming path when the
  // directory does not take it.
  explicit atomic_file(std::string path);
  // Removes the temporary file unless commit() has run.
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;

  void write(const std::string& bytes);
  // Flushes, closes and renames onto the final name; throws output_error.
  void commit();
  const std::string& path() const { return path_; }

 private:
  std::string path_, temp_;
  std::FILE* f_ = nullptr;
  bool failed_ = false;
};

// Creates dir (and its parents) when missing; throws output_error.
void make_directory(const std::string& dir);

}  // namespace orbset::exporter
