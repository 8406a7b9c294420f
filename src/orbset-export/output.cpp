#include "output.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orbset::exporter {

namespace {
std::string cause() { return std::strerror(errno); }
}  // namespace

atomic_file::atomic_file(std::string path) : path_(std::move(path)) {
  const std::filesystem::path p(path_);
  const auto dir = p.parent_path();
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about the
  // concatenation of a literal, a string and a literal.
  std::string hidden(".");
  hidden.append(p.filename().string());
  hidden.append(".XXXXXX");
  temp_ = (dir / hidden).string();
  const int fd = ::mkstemp(temp_.data());
  if (fd < 0) throw output_error(path_ + ": error: cannot create the file: " + cause());
  // mkstemp gives 0600; an export is an ordinary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));
  f_ = ::fdopen(fd, "wb");
  if (!f_) {
    ::close(fd);
    ::unlink(temp_.c_str());
    throw output_error(path_ + ": error: cannot create the file: " + cause());
  }
}

atomic_file::~atomic_file() {
  if (f_) {
    std::fclose(f_);
    ::unlink(temp_.c_str());
  }
}

void atomic_file::write(const std::string& bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
    failed_ = true;
}

void atomic_file::commit() {
  const bool flushed = std::fflush(f_) == 0 && !std::ferror(f_) && !failed_;
  const int error = flushed ? 0 : errno;
  const bool closed = std::fclose(f_) == 0;
  f_ = nullptr;
  if (!flushed || !closed) {
    ::unlink(temp_.c_str());
    errno = error ? error : errno;
    throw output_error(path_ + ": error: cannot write the file: " + cause());
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const std::string why = cause();
    ::unlink(temp_.c_str());
    throw output_error(path_ + ": error: cannot replace the file: " + why);
  }
}

void make_directory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw output_error(dir + ": error: cannot create the directory: " +
                       (ec ? ec.message() : std::string("a file of that name is in the way")));
}

}  // namespace orbset::exporter
