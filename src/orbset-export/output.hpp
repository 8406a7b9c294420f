// orbset-export's outputs: the companions' shared output, whose failures are
// thrown in the program's own words, and the directories the tables and
// pictures go into.
#pragma once

#include <stdexcept>
#include <string>

#include "companion/output.hpp"

namespace orbset::exporter {

class output_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class export_file {
 public:
  // path "-" is standard output. Throws output_error naming path when the
  // file cannot be made.
  explicit export_file(const std::string& path);
  // A failed write is kept for commit() to report.
  void write(std::string_view bytes) { out_.write(bytes); }
  // Flushes, closes and puts the file in place; throws output_error.
  void commit();

 private:
  [[noreturn]] void fail() const;

  companion::output out_;
};

// Creates dir (and its parents) when missing; throws output_error.
void make_directory(const std::string& dir);

}  // namespace orbset::exporter
