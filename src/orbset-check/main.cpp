// orbset-check: reads an input deck as orbset reads it and explains, in the
// manner of a compiler, what would stop the run and what looks mistaken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "orbset-check/checks.hpp"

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

// The whole file in one string: a deck is read forward once, and the
// checker shows any of its cards. Returns what to say when the file cannot
// be read (a directory cannot), else nothing.
std::string read_whole(const std::string& file, std::string& out) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return "cannot open " + file + ": " + std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return file + ": is a directory";
    }
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      const int err = errno;
      ::close(fd);
      return "cannot read " + file + ": " + std::strerror(err);
    }
    if (k == 0) break;
    out.append(buf, static_cast<std::size_t>(k));
  }
  ::close(fd);
  return "";
}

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

  std::string deck;
  if (const std::string why = read_whole(file, deck); !why.empty()) return trouble(why);

  const orbset::check::findings f = orbset::check::check_deck(deck);
  for (const auto& d : f.all) orbset::check::print(std::cout, file, d);
  std::cout.flush();
  return f.status();
}
