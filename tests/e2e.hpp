// Running the built orbset in a fresh directory of its own, the way a user
// runs it, and collecting what it leaves: report, standard error, status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orbset::test {

struct outcome {
  int status = -1;  // exit status, or -1 when killed
  int signal = 0;   // the signal that killed it, or 0
  std::string err;  // everything written to standard error
  std::string out;  // everything written to standard output
};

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

  // Runs orbset here. With unprivileged set and run as root, as the user
  // nobody: CI runs as root, where permission checks pass trivially.
  outcome run(bool unprivileged = false) const;

 private:
  std::filesystem::path dir_;
};

// Writes deck to ORBSET.DAT in a fresh directory and runs orbset there.
struct result : outcome {
  std::string report;  // ORBSET.OUT as left by the run
};
result run_deck(const std::string& deck);

// Lines joined with CR LF after each: the expected text of a report.
std::string crlf(std::initializer_list<std::string> lines);

// The report of a run without blocks: marker lines, three empty lines, the
// closing line.
std::string empty_report();

// The two marker lines.
std::string markers();

// Whether a run with unprivileged set is subject to permission checks: not
// root, or root with setpriv at hand to become nobody.
bool permissions_apply();

// A title as the report shows it: padded with blanks to 68 characters.
std::string pad(std::string title);

// The deck of two centres bonded with 1 and two electrons, and the 19 lines
// its block writes, from the block start line to the end line; the whole
// report adds the marker lines before and the closing lines after.
inline const std::string worked_deck = "TEST\n  2  2\n   0.\n   1.   0.\n";
std::vector<std::string> worked_block();
std::string worked_report();

}  // namespace orbset::test
