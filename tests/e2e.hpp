// Running the built orbset in a fresh directory of its own, the way a user
// runs it, and collecting what it leaves: report, standard error, status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "headings.hpp"

namespace orbset::test {

struct outcome {
  int status = -1;  // exit status, or -1 when killed
  int signal = 0;   // the signal that killed it, or 0
  std::string err;  // everything written to standard error
  std::string out;  // everything written to standard output
};

// A program run as a user runs it.
struct command {
  std::vector<std::string> argv;  // argv[0]: a path, or a name looked up in PATH
  std::filesystem::path dir;      // the directory it runs in
  std::string input;              // all of its standard input
  int cpus = 0;                   // on the first cpus processors the test may use; 0: on all
  bool unprivileged = false;      // run as root: as the user nobody
};

// Runs c to its end, collecting its status and both output streams.
// Nothing is written into c.dir for it.
outcome run_program(const command& c);

// A temporary working directory, removed with its content at the end.
class workdir {
 public:
  workdir();
  ~workdir();
  workdir(const workdir&) = delete;
  workdir& operator=(const workdir&) = delete;

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

  // Writes a file here. A deck (ORBSET.DAT) is also kept in the directory
  // ORBSET_TEST_DECKS names, where that is set: the tests' decks for
  // scripts/compare-outputs.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Runs orbset here (run_program). With unprivileged set and run as root,
  // as the user nobody: CI runs as root, where permission checks pass
  // trivially.
  outcome run(bool unprivileged = false) const;

 private:
  std::filesystem::path dir_;
};

// Checks that a run ended with the signal end as the process shows it:
// death by SIGFPE itself, nothing on standard output, and on standard error
// the SIGFPE texts followed by one backtrace line "#K  0xADDR in NAME" per
// active call, innermost first, numbered from 0. Returns the NAMEs, or
// nothing where a check failed.
std::vector<std::string> expect_signal_end(const outcome& r);

// Writes deck to ORBSET.DAT in a fresh directory and runs orbset there.
struct result : outcome {
  std::string report;  // ORBSET.OUT as left by the run
};
result run_deck(const std::string& deck);

using lines = std::vector<std::string>;

// A file's bytes, empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A report's lines, each without its CR LF; a tail without one is kept as a
// last line, so that it cannot go unnoticed.
std::vector<std::string> report_lines(const std::string& report);

// Lines joined with CR LF after each: the expected text of a report.
std::string crlf(std::initializer_list<std::string> ls);

// The lines of each part in turn, joined with CR LF after each.
std::string text(std::initializer_list<lines> parts);

// The report of a run without blocks: marker lines, three empty lines, the
// closing line.
std::string empty_report();

// The two marker lines.
std::string markers();

// What a normal stop writes after the last block: three empty lines and the
// closing line.
inline const lines closing = {"", "", "", "     THAT'S YER LOT, MATE!"};

// The report of a run that stops normally after the given blocks: marker
// lines, the blocks' lines, closing lines.
std::string whole(std::initializer_list<lines> blocks);

// The two lines of an error stop on standard error: where the run was, and
// why it stopped.
std::string error_stop(const std::string& where, const std::string& why);

// Whether a run with unprivileged set is subject to permission checks: not
// root, or root with setpriv at hand to become nobody.
bool permissions_apply();

// A title as the report shows it: its first 68 characters, padded with
// blanks to 68.
std::string pad(std::string title);

// The order line of a block of order n with ne electrons, each count in two
// columns (both from -9 to 99; wider ones show as "**", which a test writes
// out).
std::string order_line(int n, int ne);

// The lines a block writes before its first matrix card: start line, title
// line (the title padded), order line, input heading.
lines heading(const std::string& title, const std::string& order);
lines heading(const std::string& title, int n, int ne);

// The lines of a whole block of one centre with ne electrons (0 to 2): its
// eigenvalue is the value read, its energy the negation, its only
// coefficient 1, and its population the electron count. echo, energy and
// total are the fields of the value read (6 columns), of the energy (8) and
// of the total energy (12).
lines one_centre(const std::string& title, int ne, const std::string& echo,
                 const std::string& energy, const std::string& total);

// The deck of two centres bonded with 1 and two electrons, and the 19 lines
// its block writes, from the block start line to the end line; the whole
// report adds the marker lines before and the closing lines after.
inline const std::string worked_deck = "TEST\n  2  2\n   0.\n   1.   0.\n";
lines worked_block();
std::string worked_report();

}  // namespace orbset::test
