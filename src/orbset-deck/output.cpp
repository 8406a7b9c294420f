#include "output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orbset::deck {

output::~output() { abandon(); }

bool output::open(const std::string& path, std::string& err) {
  if (path.empty() || path == "-") {
    f_ = stdout;
    return true;
  }
  // A device, a pipe or anything else that is not a plain file (-o
  // /dev/stdout) is written in place: renaming over it would replace it. A
  // symbolic link is followed, so that the file it names is replaced and the
  // link stays.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    std::error_code ec;
    if (S_ISLNK(st.st_mode)) {
      auto resolved = std::filesystem::canonical(path, ec);
      if (!ec) target = resolved.string();
    }
    bool special = target.rfind("/dev/", 0) == 0 || target.rfind("/proc/", 0) == 0 ||
                   (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
    if (special) {
      f_ = std::fopen(path.c_str(), "w");
      if (!f_) {
        err = "cannot write " + path + ": " + std::strerror(errno);
        return false;
      }
      path_ = path;
      return true;
    }
  }
  path_ = path;
  target_ = target;
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    err = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  // mkstemp makes the file private; the finished file gets the usual
  // permissions of a new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  f_ = fdopen(fd, "w");
  if (!f_) {
    err = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool output::write(std::string_view text) {
  if (failed_ || !f_) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f_) != text.size()) {
    failed_ = true;
    error_ = errno;
  }
  return !failed_;
}

bool output::commit(std::string& err) {
  const std::string shown = path_.empty() ? "standard output" : path_;
  if (!f_) return true;
  bool ok = !failed_ && std::fflush(f_) == 0 && !std::ferror(f_);
  int saved = failed_ ? error_ : errno;
  if (f_ != stdout) {
    if (std::fclose(f_) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    f_ = nullptr;
    if (ok && !temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
      ok = false;
      saved = errno;
    }
    if (ok) temp_.clear();
  } else {
    f_ = nullptr;
  }
  if (!ok) {
    err = "cannot write " + shown + ": " + std::strerror(saved ? saved : EIO);
    abandon();
  }
  return ok;
}

void output::abandon() {
  if (f_ && f_ != stdout) std::fclose(f_);
  f_ = nullptr;
  if (!temp_.empty()) std::remove(temp_.c_str());
  temp_.clear();
}

}  // namespace orbset::deck
