// An input stream over a file that may be gzip-compressed: zlib reads a
// compressed file through and a plain one as it is, so one reader serves
// both, and standard input too.
#pragma once

#include <array>
#include <istream>
#include <streambuf>
#include <string>

namespace orbset::companion {

class gzip_buffer : public std::streambuf {
 public:
  gzip_buffer() = default;
  ~gzip_buffer() override;
  gzip_buffer(const gzip_buffer&) = delete;
  gzip_buffer& operator=(const gzip_buffer&) = delete;
  // path "-" is standard input. False, with errno set, when it cannot be
  // opened.
  bool open(const std::string& path);
  // zlib's words for a read that failed, empty while none has.
  const std::string& error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  void* file_ = nullptr;  // gzFile
  std::array<char, 1 << 16> buf_{};
  std::string error_;
};

class gzip_istream : public std::istream {
 public:
  gzip_istream() : std::istream(&buf_) {}
  bool open(const std::string& path) { return buf_.open(path); }
  const std::string& error() const { return buf_.error(); }

 private:
  gzip_buffer buf_;
};

}  // namespace orbset::companion
