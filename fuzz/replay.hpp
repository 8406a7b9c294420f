// The replay of a fuzz target's stored inputs as an ordinary test: every
// file of every directory named, in name order, handed over whole.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orbset::fuzz {

inline std::vector<std::string> inputs_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Calls run(bytes) for each input of the directories argv[1..]; returns the
// number of inputs.
template <class Run>
int replay(int argc, char** argv, Run run) {
  int count = 0;
  for (int i = 1; i < argc; ++i)
    for (const std::string& name : inputs_in(argv[i])) {
      std::ifstream f(name, std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
      std::fprintf(stderr, "-- %s\n", name.c_str());
      run(bytes);
      ++count;
    }
  return count;
}

}  // namespace orbset::fuzz
