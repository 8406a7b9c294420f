/*
 * Runs a program on a deck in a throwaway directory and builds the texts its report is compared
 * with. A deck goes through workdir::write, then run_program forks a child whose standard streams
 * are files in memory, waits for it and collects exit status, signal and output; run_deck adds the
 * report file, read before the directory is removed. The remaining helpers assemble expected
 * reports from lines ended by CR LF, or take apart the backtrace of a run that ended by signal.
 */
#include "e2e.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace orbset::test {

namespace fs = std::filesystem;

workdir::workdir() {
  // mkdtemp overwrites the six X in place, so the template has to be a writable string, and it
  // holds the real name afterwards.
  std::string tmpl = (fs::temp_directory_path() / "orbset-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  // Open to the unprivileged user of the permission tests.
  fs::permissions(dir_, fs::perms::all);
}

// Symbolic links are skipped because fs::permissions follows them and would change the target,
// which may lie outside the directory.
workdir::~workdir() {
  std::error_code ec;
  // Restore write access where a test removed it, so that cleanup succeeds.
  for (auto& e : fs::recursive_directory_iterator(dir_, ec))
    if (!e.is_symlink(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

namespace {

// With ORBSET_TEST_DECKS naming a directory, every deck a test gives orbset
// is also kept there, named by a hash of its bytes, so that
// scripts/compare-outputs can run the tests' decks through two builds. Each
// copy is written under a name of its own and then renamed, as test programs
// run side by side and several of them write the same decks.
void keep_deck(const std::string& bytes) {
  const char* dir = std::getenv("ORBSET_TEST_DECKS");
  if (!dir || !*dir) return;
  std::uint64_t h = 14695981039346656037u;  // FNV-1a
  // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and would
  // flip the upper bits of the hash as well.
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.dat", static_cast<unsigned long long>(h));
  const fs::path to = fs::path(dir) / name;
  // The temporary name is in the same directory, so the rename stays within one file system and
  // replaces an existing copy in one step.
  const fs::path part = fs::path(dir) / (std::string(name) + "." + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, and so flushes it, before the rename makes the file
    // visible under its final name.
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  // A failed rename is ignored: keeping decks is a side job and does not fail the test.
  std::error_code ec;
  fs::rename(part, to, ec);
}

}  // namespace

void workdir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (name == "ORBSET.DAT") keep_deck(bytes);
}

std::string workdir::read(const std::string& name) const { return read_file(dir_ / name); }

// A file that cannot be opened gives an empty string, the same as an empty file; use
// workdir::exists to tell them apart.
std::string read_file(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Only CR LF ends a line, so a lone LF stays inside its line. Text after the last CR LF is kept as
// a line: "a\r\nb" gives "a" and "b", while "a\r\n" gives just "a".
std::vector<std::string> report_lines(const std::string& report) {
  std::vector<std::string> v;
  std::size_t at = 0;
  for (std::size_t end; (end = report.find("\r\n", at)) != std::string::npos; at = end + 2)
    v.push_back(report.substr(at, end - at));
  if (at < report.size()) v.push_back(report.substr(at));
  return v;
}

// symlink_status does not follow links, so a dangling link counts as existing.
bool workdir::exists(const std::string& name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(dir_ / name, ec));
}

namespace {

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    ssize_t k = ::read(fd, buf, sizeof buf);
    if (k <= 0) break;
    s.append(buf, static_cast<std::size_t>(k));
  }
  return s;
}

int memfile(const char* name) {
  // Close-on-exec keeps this descriptor out of the program run; the copies dup2 makes as 0, 1 and
  // 2 do not carry the flag and stay open.
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

// The child's descriptors share their file offset with the parent's, so after a run it stands
// where the child stopped writing. Without the rewind nothing would be read.
std::string contents(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  return drain(fd);
}

}  // namespace

outcome run_program(const command& c) {
  // Standard input, output and error are files in memory, so that no pipe
  // can fill while another is read, and nothing is left in the directory.
  const int in = memfile("stdin"), out = memfile("stdout"), err = memfile("stderr");
  // write may take fewer bytes than offered, hence the loop. The rewind after it lets the child
  // read from the start.
  for (std::size_t at = 0; at < c.input.size();) {
    const ssize_t k = ::write(in, c.input.data() + at, c.input.size() - at);
    if (k <= 0) throw std::runtime_error("cannot hold standard input");
    at += static_cast<std::size_t>(k);
  }
  ::lseek(in, 0, SEEK_SET);

  std::vector<std::string> argv = c.argv;
  if (c.unprivileged && ::geteuid() == 0)
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  // These pointers lead into the strings of argv, which must not change from here until the exec;
  // execvp needs the closing null.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  // The first c.cpus processors of those the test may use.
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // Zero leaves the affinity alone. With processors 2, 3 and 5 allowed and c.cpus at 2, the mask
  // becomes 2 and 3; if fewer are allowed than asked for, it takes them all.
  if (c.cpus > 0) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (::sched_getaffinity(0, sizeof mine, &mine) != 0) throw std::runtime_error("no affinity mask");
    for (int k = 0, taken = 0; k < CPU_SETSIZE && taken < c.cpus; ++k)
      if (CPU_ISSET(k, &mine)) {
        CPU_SET(k, &cpus);
        ++taken;
      }
  }

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child leaves by _exit, so that the parent's buffered output and exit handlers are not run
  // a second time. Status 120 means the setup failed, 127 that the program could not be started.
  if (pid == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
    if (c.cpus > 0 && ::sched_setaffinity(0, sizeof cpus, &cpus) != 0) ::_exit(120);
    // This comes before the exec, so a relative program path containing a slash is resolved
    // against c.dir.
    if (::chdir(c.dir.c_str()) != 0) ::_exit(120);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  outcome o;
  // An ended child has either exited or been killed, so one of the two fields is set and the other
  // keeps its default; expect_signal_end counts on -1 for the status.
  if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
  o.out = contents(out);
  o.err = contents(err);
  for (const int fd : {in, out, err}) ::close(fd);
  return o;
}

outcome workdir::run(bool unprivileged) const {
  command c;
  c.argv = {ORBSET_EXE};
  c.dir = dir_;
  c.unprivileged = unprivileged;
  return run_program(c);
}

// Returns the function names of the backtrace, innermost frame first, or an empty list after
// recording a failure if the text has another form.
std::vector<std::string> expect_signal_end(const outcome& r) {
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.signal, SIGFPE);
  EXPECT_EQ(r.out, "");
  const std::string texts =
      "\nProgram received signal SIGFPE: Floating-point exception - erroneous arithmetic "
      "operation.\n\nBacktrace for this error:\n";
  if (r.err.substr(0, texts.size()) != texts) {
    ADD_FAILURE() << "no SIGFPE texts on standard error: " << r.err;
    return {};
  }
  const std::string frames = r.err.substr(texts.size());
  // The final line end checked here guarantees that the search for '\n' in the loop below
  // succeeds.
  if (frames.empty() || frames.back() != '\n') {
    ADD_FAILURE() << "no backtrace, or one without its last line end: " << frames;
    return {};
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < frames.size();) {
    const std::size_t nl = frames.find('\n', at);
    const std::string line = frames.substr(at, nl - at);
    at = nl + 1;
    // (Built up piece by piece: g++ 12 warns of an overlap, wrongly, on
    // "#" + std::to_string(k).)
    std::string number = "#";
    // The expected number is the count of names so far, so frames must run from 0 without a gap.
    number += std::to_string(names.size());
    number += "  0x";
    const std::size_t in = line.find(" in ", number.size());
    const bool numbered = line.substr(0, number.size()) == number;
    // At least one lower-case hex digit must fill the space up to " in ". In "#0  0x7f3a in main"
    // the digits start at 6, in is 10 and the name starts at 14.
    const bool address = in != std::string::npos && in > number.size() &&
                         line.find_first_not_of("0123456789abcdef", number.size()) == in;
    if (!numbered || !address || line.size() <= in + 4) {
      ADD_FAILURE() << "backtrace line " << names.size() << " is not \"" << number
                    << "ADDR in NAME\": " << line;
      return {};
    }
    names.push_back(line.substr(in + 4));
  }
  return names;
}

result run_deck(const std::string& deck) {
  workdir w;
  w.write("ORBSET.DAT", deck);
  result r;
  // Assigns just the outcome part of r, leaving the report to be filled in next.
  static_cast<outcome&>(r) = w.run();
  r.report = w.read("ORBSET.OUT");
  return r;
}

std::string crlf(std::initializer_list<std::string> ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\r\n";
  return s;
}

std::string text(std::initializer_list<lines> parts) {
  std::string s;
  for (const auto& p : parts)
    for (const auto& l : p) s += l + "\r\n";
  return s;
}

std::string markers() { return crlf({"         900", "         900"}); }

std::string empty_report() { return markers() + text({closing}); }

std::string whole(std::initializer_list<lines> blocks) {
  std::string s = markers();
  for (const auto& b : blocks) s += text({b});
  return s + text({closing});
}

std::string error_stop(const std::string& where, const std::string& why) {
  return "orbset: " + where + "\nRun-time error: " + why + "\n";
}

// Also cuts a title longer than 68 characters.
std::string pad(std::string title) {
  title.resize(68, ' ');
  return title;
}

std::string order_line(int n, int ne) {
  // Right-aligns in two columns, but a wider number is kept whole: 2 gives " 2" and -99 stays
  // "-99".
  const auto two = [](int v) {
    const std::string s = std::to_string(v);
    return std::string(s.size() < 2 ? 2 - s.size() : 0, ' ') + s;
  };
  return "0ORDER =" + two(n) + ";    NO.OF ELECTS =" + two(ne);
}

lines heading(const std::string& title, const std::string& order) {
  return {"1", " HUECKEL CALCULATION ON" + pad(title), order, input_head};
}

lines heading(const std::string& title, int n, int ne) { return heading(title, order_line(n, ne)); }

// ne indexes the tables below, so it must be 0, 1 or 2. The caller passes echo, energy and total
// already formatted.
lines one_centre(const std::string& title, int ne, const std::string& echo,
                 const std::string& energy, const std::string& total) {
  const std::string pop[] = {"  0.0000", "  1.0000", "  2.0000"};
  const std::string sum[] = {"  0.000000", "  1.000000", "  2.000000"};
  lines block = heading(title, order_line(1, ne));
  block.insert(block.end(), {" " + echo, "           1", energy_head, " " + energy,
                             total_head + total, eigen_head, "           1", "   1.0000",
                             bond_head, " " + pop[ne], sum_head + sum[ne], "0END OF " + pad(title)});
  return block;
}

// Every line fixed in advance: the eigenvalues are exactly 1 and -1, the
// vector components the floats either side of 1/sqrt(2), the bond orders
// 1.00000012, 1 and 0.99999994, their sum exactly 2.
lines worked_block() {
  lines block = heading("TEST", 2, 2);
  block.insert(block.end(), {"   0.00",
                             "   1.00  0.00",
                             "           2",
                             energy_head,
                             "  -1.0000  1.0000",
                             total_head + "   -2.000000",
                             eigen_head,
                             "           2",
                             "   0.7071  0.7071",
                             "  -0.7071  0.7071",
                             bond_head,
                             "   1.0000",
                             "   1.0000  1.0000",
                             sum_head + "  2.000000",
                             "0END OF " + pad("TEST")});
  return block;
}

std::string worked_report() { return whole({worked_block()}); }

// Root bypasses permission bits, so tests of them mean something only if the user is not root or
// run_program can drop privileges through setpriv.
bool permissions_apply() {
  return ::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0;
}

}  // namespace orbset::test
