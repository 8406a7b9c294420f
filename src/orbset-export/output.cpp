/*
 * Turns failures of the shared output and of directory creation into output_error messages naming
 * the path and the stage that failed. A failed write stays silent until commit(), so a caller must
 * end with commit() to learn of it.
 */
#include "output.hpp"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace orbset::exporter {

export_file::export_file(const std::string& path) {
  if (!out_.open(path)) fail();
}

void export_file::commit() {
  if (!out_.commit()) fail();
}

void export_file::fail() const {
  using stage = companion::output::stage;
  if (out_.is_stdout()) throw output_error("standard output: error: cannot write");
  const char* what = out_.failed_at() == stage::create  ? "cannot create the file"
                     : out_.failed_at() == stage::write ? "cannot write the file"
                                                        : "cannot replace the file";
  throw output_error(out_.path() + ": error: " + what + ": " + std::strerror(out_.error()));
}

void make_directory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // ec can be clear while dir is still not a directory, so that is tested apart and given its own
  // words.
  if (ec || !std::filesystem::is_directory(dir))
    throw output_error(dir + ": error: cannot create the directory: " +
                       (ec ? ec.message() : std::string("a file of that name is in the way")));
}

}  // namespace orbset::exporter
