// orbset-check: reads an input deck as orbset reads it and explains, in the
// manner of a compiler, what would stop the run and what looks mistaken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "common/std_descriptors.hpp"
#include "companion/command_line.hpp"
#include "orbset-check/cards.hpp"
#include "orbset-check/checks.hpp"

namespace {

const char usage[] =
    "Usage: orbset-check [OPTION]... [DECK]\n"
    "Check an orbset input deck (default ORBSET.DAT) without running it.\n"
    "\n"
    "Reads the deck card by card exactly as orbset does and reports, as\n"
    "FILE:LINE:COLUMN: error|warning: message, every condition that would stop\n"
    "the run and every likely mistake that would give wrong results.\n"
    "Writes no report.\n"
    "\n"
    "  -h, --help     display this help and exit\n"
    "  -V, --version  output version information and exit\n"
    "\n"
    "Exit status: 0 when the deck is clean, 1 with warnings only, 2 with errors\n"
    "or when the deck cannot be read.\n";

const orbset::companion::cli_program program{"orbset-check", usage, ORBSET_VERSION};

// Opens the deck for reading; gives the descriptor, or -1 with what to say
// in why (a directory opens, and is refused here).
int open_deck(const std::string& file, std::string& why) {
  int fd;
  do
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = "cannot open " + file + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    why = file + ": is a directory";
    return -1;
  }
  return fd;
}

int trouble(const std::string& text) {
  std::cerr << "orbset-check: " << text << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // With a standard descriptor closed, the deck would be opened in its place.
  if (!orbset::keep_std_descriptors_open()) return 2;
  std::string file = "ORBSET.DAT";
  bool named = false;
  const auto read = orbset::companion::read_command_line(
      argc, argv, {}, [&](int, std::string_view deck) -> std::string {
        // Only operands come here: orbset-check has no options of its own.
        if (named) return "more than one deck given: '" + std::string(deck) + "'";
        file = deck;
        named = true;
        return {};
      });
  if (auto status = orbset::companion::answer(program, read)) return *status;

  std::string why;
  const int fd = open_deck(file, why);
  if (fd < 0) return trouble(why);
  try {
    // Each finding is shown as soon as it is found; the deck is read card
    // by card, never held whole.
    const orbset::check::findings f = orbset::check::check_deck(
        fd, [&](const orbset::check::diagnostic& d) { orbset::check::print(std::cout, file, d); });
    ::close(fd);
    std::cout.flush();
    return f.status();
  } catch (const orbset::check::read_failure& e) {
    std::cout.flush();
    return trouble("cannot read " + file + ": " + e.what());
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    return trouble("out of memory while checking " + file);
  }
}
