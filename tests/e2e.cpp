#include "e2e.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace orbset::test {

namespace fs = std::filesystem;

workdir::workdir() {
  std::string tmpl = (fs::temp_directory_path() / "orbset-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  // Open to the unprivileged user of the permission tests.
  fs::permissions(dir_, fs::perms::all);
}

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
  for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211u;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.dat", static_cast<unsigned long long>(h));
  const fs::path to = fs::path(dir) / name;
  const fs::path part = fs::path(dir) / (std::string(name) + "." + std::to_string(::getpid()));
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  std::error_code ec;
  fs::rename(part, to, ec);
}

}  // namespace

void workdir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
  f << bytes;
  if (name == "ORBSET.DAT") keep_deck(bytes);
}

std::string workdir::read(const std::string& name) const {
  std::ifstream f(dir_ / name, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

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

}  // namespace

outcome workdir::run(bool unprivileged) const {
  int errp[2], outp[2];
  if (::pipe(errp) || ::pipe(outp)) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(errp[1], 2);
    ::dup2(outp[1], 1);
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::close(errp[0]);
    ::close(outp[0]);
    if (::chdir(dir_.c_str()) != 0) ::_exit(120);
    if (unprivileged && ::geteuid() == 0) {
      ::execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
              ORBSET_EXE, static_cast<char*>(nullptr));
    } else {
      ::execl(ORBSET_EXE, "orbset", static_cast<char*>(nullptr));
    }
    ::_exit(121);
  }
  ::close(errp[1]);
  ::close(outp[1]);
  outcome o;
  // Standard output stays small (it should stay empty), so read the error
  // stream to its end first.
  o.err = drain(errp[0]);
  o.out = drain(outp[0]);
  ::close(errp[0]);
  ::close(outp[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) o.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) o.signal = WTERMSIG(st);
  return o;
}

result run_deck(const std::string& deck) {
  workdir w;
  w.write("ORBSET.DAT", deck);
  result r;
  static_cast<outcome&>(r) = w.run();
  r.report = w.read("ORBSET.OUT");
  return r;
}

std::string crlf(std::initializer_list<std::string> lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::string markers() { return crlf({"         900", "         900"}); }

std::string empty_report() { return markers() + crlf({"", "", "", "     THAT'S YER LOT, MATE!"}); }

std::string pad(std::string title) {
  title.resize(68, ' ');
  return title;
}

// Every line fixed in advance: the eigenvalues are exactly 1 and -1, the
// vector components the floats either side of 1/sqrt(2), the bond orders
// 1.00000012, 1 and 0.99999994, their sum exactly 2.
std::vector<std::string> worked_block() {
  const std::string t = pad("TEST");
  return {"1",
          " HUECKEL CALCULATION ON" + t,
          "0ORDER = 2;    NO.OF ELECTS = 2",
          "0INPUT ENERGY MATRIX",
          "   0.00",
          "   1.00  0.00",
          "           2",
          "0ENERGY EIGENVALUES",
          "  -1.0000  1.0000",
          "0TOTAL ENERGY =   -2.000000",
          "0EIGENVECTOR MATRIX (LCAO COEFFICIENTS - IN ROWS, IN ORDER OF INCREASING ENERGY)",
          "           2",
          "   0.7071  0.7071",
          "  -0.7071  0.7071",
          "0BOND  ORDER / ELECTRON POPULATION MATRIX",
          "   1.0000",
          "   1.0000  1.0000",
          "0SUM OF DIAGONAL ELEMENTS (NO OF PI ELECTRONS) =  2.000000",
          "0END OF " + t};
}

std::string worked_report() {
  std::string s = markers();
  for (const auto& l : worked_block()) s += l + "\r\n";
  return s + crlf({"", "", "", "     THAT'S YER LOT, MATE!"});
}

bool permissions_apply() {
  return ::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0;
}

}  // namespace orbset::test
