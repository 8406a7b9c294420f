#include "run/program/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "run/engine/failure.hpp"

namespace orbset {

namespace {

int try_open(const char* name, int flags) {
  for (;;) {
    int fd = ::open(name, flags | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The error stop of a failed open of name (errno err), as the step of
// opening role: the reason in the program's words for the usual causes.
[[noreturn]] void open_failed(const char* name, const char* role, int err) {
  const std::string quoted = std::string("'") + name + "'";
  std::string why;
  if (err == ENOENT)
    why = "File " + quoted + " does not exist";
  else if (err == EACCES)
    why = "Permission denied trying to open file " + quoted;
  else if (err == EISDIR)
    why = quoted + " is a directory";
  else
    why = syserr(err);
  throw run_failure{std::string("while opening ") + role + " " + name, why};
}

// The open rule (files.hpp).
opened open_rule(const char* name, const char* role) {
  int fd = try_open(name, O_RDWR | O_CREAT);
  if (fd >= 0) return {fd, true, true};
  if (errno == EACCES || errno == EROFS) {
    fd = try_open(name, O_RDONLY);
    if (fd >= 0) return {fd, true, false};
    if (errno == EACCES || errno == ENOENT) {
      fd = try_open(name, O_WRONLY | O_CREAT);
      if (fd >= 0) return {fd, false, true};
    }
  }
  open_failed(name, role, errno);
}

bool is_fifo(int fd) {
  struct stat sb {};
  return ::fstat(fd, &sb) == 0 && S_ISFIFO(sb.st_mode);
}

// A FIFO is opened for one direction only: opened for reading and writing,
// the program would be a writer of its own deck and never see its end, and a
// reader of its own report, so that a write whose reader has gone blocks
// instead of failing. The deck waits for its writer, as any reader of a FIFO
// does; the report does not wait for a reader: with none, the run stops as a
// write to a pipe without a reader does. Anything else, or a path that is no
// longer a FIFO once opened, goes by the open rule.
std::optional<opened> open_fifo(const char* name, const char* role, bool report) {
  struct stat sb {};
  if (::stat(name, &sb) != 0 || !S_ISFIFO(sb.st_mode)) return std::nullopt;
  const int fd = try_open(name, report ? O_WRONLY | O_NONBLOCK : O_RDONLY);
  if (fd < 0) open_failed(name, role, errno == ENXIO ? EPIPE : errno);
  if (!is_fifo(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  if (report) {
    // Once open, writes wait for the reader as writes to any pipe do.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl == -1 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
      const int err = errno;
      ::close(fd);
      open_failed(name, role, err);
    }
    return opened{fd, false, true};
  }
  return opened{fd, true, false};
}

opened open_file(const char* name, const char* role, bool report) {
  if (auto f = open_fifo(name, role, report)) return *f;
  return open_rule(name, role);
}

// The report's lock (files.hpp).
void lock_report(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace

int open_to_read(const char* name, const char* role) {
  const int fd = try_open(name, O_RDONLY);
  if (fd < 0) open_failed(name, role, errno);
  // A directory opens for reading; open_rule's first attempt refuses it.
  struct stat sb {};
  if (::fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
    ::close(fd);
    open_failed(name, role, EISDIR);
  }
  return fd;
}

run_files open_run_files(const char* deck_path, const char* report_path) {
  const opened dat = open_file(deck_path, "the input deck", false);
  opened out{};
  try {
    out = open_file(report_path, "the report", true);
  } catch (const run_failure&) {
    ::close(dat.fd);
    throw;
  }
  // A second run of the same directory waits here until the first has
  // written its last byte and closed the report.
  lock_report(out.fd);
  return {dat, out};
}

}  // namespace orbset
