#include "output.hpp"

#include <cstring>

namespace orbset::deck {

std::string output::failure() const {
  const std::string shown = out_.is_stdout() ? "standard output" : out_.path();
  return "cannot write " + shown + ": " + std::strerror(out_.error());
}

bool output::open(const std::string& path, std::string& err) {
  if (out_.open(path)) return true;
  err = failure();
  return false;
}

bool output::commit(std::string& err) {
  if (out_.commit()) return true;
  err = failure();
  return false;
}

}  // namespace orbset::deck
