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

struct deck_run {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string out, err;
};

// Runs orbset-deck in dir with args and input on standard input.
inline deck_run run_deck_tool(const workdir& dir, const std::vector<std::string>& args,
                              const std::string& input = "") {
  dir.write(".stdin", input);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    int in = ::open(".stdin", O_RDONLY);
    int out = ::open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    std::string exe = ORBSET_DECK_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  deck_run r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  return r;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

}  // namespace orbset::test
