#include "run/files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "run/failure.hpp"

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
  const opened dat = open_rule(deck_path, "the input deck");
  opened out{};
  try {
    out = open_rule(report_path, "the report");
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
