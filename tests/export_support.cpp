#include "export_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace orbset::test {

std::string deck_block(const std::string& title, int ne, const std::vector<double>& h,
                       const std::vector<bond>& bonds) {
  const int n = static_cast<int>(h.size());
  std::vector<std::vector<double>> a(h.size(), std::vector<double>(h.size(), 0.0));
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = h[static_cast<std::size_t>(i)];
  for (const auto& b : bonds) {
    const auto hi = static_cast<std::size_t>(std::max(b.i, b.j)), lo = static_cast<std::size_t>(std::min(b.i, b.j));
    a[hi][lo] = b.k;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3d%3d", n, ne);
  std::string out = title + "\n" + buf + "\n";
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      std::snprintf(buf, sizeof buf, "%5.2f", a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
      out += buf;
    }
    out += "\n";
  }
  return out;
}

std::vector<bond> chain(int n) {
  std::vector<bond> b;
  for (int i = 0; i + 1 < n; ++i) b.push_back({i, i + 1, 1.0});
  return b;
}

std::vector<bond> ring(int n) {
  auto b = chain(n);
  b.push_back({0, n - 1, 1.0});
  return b;
}

namespace {

std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k <= 0) break;
    s.append(buf, static_cast<std::size_t>(k));
  }
  return s;
}

}  // namespace

ran run_in(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
  // Standard error goes to a file, so that neither pipe can fill while the
  // other is read.
  const auto err_path = dir / ".stderr";
  int outp[2];
  if (::pipe(outp)) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    ::dup2(outp[1], 1);
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::close(outp[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(120);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(outp[1]);
  ran r;
  r.out = drain(outp[0]);
  ::close(outp[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (FILE* f = std::fopen(err_path.c_str(), "rb")) {
    char buf[4096];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) r.err.append(buf, k);
    std::fclose(f);
  }
  std::filesystem::remove(err_path);
  return r;
}

}  // namespace orbset::test
