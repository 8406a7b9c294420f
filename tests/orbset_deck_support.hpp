// Running the built orbset-deck the way a user does: arguments, standard
// input, and what it leaves on standard output, standard error and in the
// exit status. Shared by the orbset-deck tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace orbset::test {

using deck_run = outcome;

// Runs orbset-deck in dir with args and input on standard input.
inline deck_run run_deck_tool(const workdir& dir, const std::vector<std::string>& args,
                              const std::string& input = "") {
  command c;
  c.argv = {ORBSET_DECK_EXE};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.dir = dir.path();
  c.input = input;
  return run_program(c);
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

}  // namespace orbset::test
