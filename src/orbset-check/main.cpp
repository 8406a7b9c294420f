// orbset-check: reads an input deck as orbset reads it and explains, in the
// manner of a compiler, what would stop the run and what looks mistaken.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "orbset-check/checks.hpp"

#ifndef ORBSET_VERSION
#define ORBSET_VERSION "0.1.0"
#endif

namespace {

const char usage[] =
    "Usage: orbset-check [DECK]\n"
    "Check an orbset input deck (default ORBSET.DAT) without running it.\n"
    "\n"
    "Reads the deck card by card exactly as orbset does and reports, as\n"
    "FILE:LINE:COLUMN: error|warning: message, every condition that would stop\n"
    "the run and every likely mistake that would give wrong results.\n"
    "Writes no report.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when the deck is clean, 1 with warnings only, 2 with errors\n"
    "or when the deck cannot be read.\n";

int trouble(const std::string& text) {
  std::cerr << "orbset-check: " << text << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file = "ORBSET.DAT";
  bool named = false, options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--help") {
      std::cout << usage;
      return 0;
    }
    if (options && arg == "--version") {
      std::cout << "orbset-check " << ORBSET_VERSION << '\n';
      return 0;
    }
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && arg.size() > 1 && arg[0] == '-')
      return trouble("unrecognized option '" + arg + "'\nTry 'orbset-check --help' for more information.");
    if (named) return trouble("one deck at a time\nTry 'orbset-check --help' for more information.");
    file = arg;
    named = true;
  }

  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return trouble(file + ": is a directory");
  std::ifstream in(file, std::ios::binary);
  if (!in) return trouble("cannot open " + file + ": " + std::strerror(errno));
  const std::string deck{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return trouble("cannot read " + file + ": " + std::strerror(errno));

  const orbset::check::findings f = orbset::check::check_deck(deck);
  std::string out;
  for (const auto& d : f.all) orbset::check::print(std::cout, file, d);
  std::cout.flush();
  return f.status();
}
