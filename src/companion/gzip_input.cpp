#include "companion/gzip_input.hpp"

#include <unistd.h>
#include <zlib.h>

namespace orbset::companion {

gzip_buffer::~gzip_buffer() {
  if (file_) gzclose(static_cast<gzFile>(file_));
}

bool gzip_buffer::open(const std::string& path) {
  // Standard input is handed over as a copy of its descriptor, so that
  // closing the stream leaves descriptor 0 to the program.
  file_ = path == "-" ? gzdopen(dup(STDIN_FILENO), "rb") : gzopen(path.c_str(), "rb");
  return file_ != nullptr;
}

gzip_buffer::int_type gzip_buffer::underflow() {
  if (!file_) return traits_type::eof();
  const int got = gzread(static_cast<gzFile>(file_), buf_.data(), static_cast<unsigned>(buf_.size()));
  if (got <= 0) {
    if (got < 0) {
      int code = 0;
      error_ = gzerror(static_cast<gzFile>(file_), &code);
    }
    return traits_type::eof();
  }
  setg(buf_.data(), buf_.data(), buf_.data() + got);
  return traits_type::to_int_type(buf_[0]);
}

}  // namespace orbset::companion
