#include "companion/output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace orbset::companion {

namespace {

namespace fs = std::filesystem;

enum class kind {
  file,      // a plain file or none yet: replaced by renaming
  in_place,  // a device, pipe, fifo or socket: written as it is
  appended,  // a file the process has open, named through /proc: appended to
};

// Links followed before giving up with ELOOP, as the kernel does.
constexpr int most_links = 40;

bool through_proc(const fs::path& p) {
  std::error_code ec;
  const fs::path whole = fs::absolute(p, ec).lexically_normal();
  return !ec && whole.string().rfind("/proc/", 0) == 0;
}

// Follows path's links to what they name: k says how to write it and target
// names the file to replace. Returns 0, or the errno of the failed look-up.
int resolve(const std::string& path, kind& k, std::string& target) {
  fs::path p = path;
  for (int links = 0;; ++links) {
    // /proc/self/fd/1 is a link to the file standard output goes to: that
    // file is to be written through the descriptor, never replaced.
    if (through_proc(p)) {
      k = kind::appended;
      return 0;
    }
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      k = kind::file;  // a new file, or the one a dangling link names
      target = p.string();
      return 0;
    }
    if (S_ISREG(st.st_mode)) {
      k = kind::file;
      target = p.string();
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      k = kind::in_place;
      return 0;
    }
    if (links == most_links) return ELOOP;
    std::error_code ec;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) return ec.value();
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
}

}  // namespace

output::~output() { abandon(); }

bool output::fail(stage s, int error) {
  if (stage_ == stage::none) {
    stage_ = s;
    error_ = error ? error : EIO;
  }
  return false;
}

bool output::open(const std::string& path) {
  path_ = path;
  if (path.empty() || path == "-") {
    f_ = stdout;
    to_stdout_ = true;
    return true;
  }
  kind k = kind::file;
  if (const int error = resolve(path, k, target_)) return fail(stage::create, error);
  if (k == kind::in_place) {
    f_ = std::fopen(path.c_str(), "w");
    return f_ ? true : fail(stage::create, errno);
  }
  if (k == kind::appended) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return fail(stage::create, errno);
    f_ = ::fdopen(fd, "a");
    if (!f_) {
      const int error = errno;
      ::close(fd);
      return fail(stage::create, error);
    }
    return true;
  }
  // The temporary file is named in plain sight beside the target, so that
  // one left by a killed run is seen.
  temp_ = target_ + ".XXXXXX";
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    temp_.clear();
    return fail(stage::create, errno);
  }
  // mkstemp makes the file private; the finished file gets the usual
  // permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));
  f_ = ::fdopen(fd, "w");
  if (!f_) {
    const int error = errno;
    ::close(fd);
    abandon();
    return fail(stage::create, error);
  }
  return true;
}

bool output::write(std::string_view text) {
  if (stage_ != stage::none || !f_) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f_) != text.size())
    return fail(stage::write, errno);
  return true;
}

bool output::commit() { return finish() && place(); }

bool output::finish() {
  if (!f_) return stage_ == stage::none;
  bool ok = stage_ == stage::none;
  if (ok && (std::fflush(f_) != 0 || std::ferror(f_))) ok = fail(stage::write, errno);
  if (f_ != stdout && std::fclose(f_) != 0 && ok) ok = fail(stage::write, errno);
  f_ = nullptr;
  if (!ok) abandon();
  return ok;
}

bool output::place() {
  if (stage_ != stage::none) return false;
  if (!temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail(stage::replace, errno);
    abandon();
    return false;
  }
  temp_.clear();
  return true;
}

void output::abandon() {
  if (f_ && f_ != stdout) std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace orbset::companion
