#include "run/failure.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbset {

void to_stderr(std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left) {
    const ssize_t k = ::write(2, p, left);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    p += k;
    left -= static_cast<std::size_t>(k);
  }
}

std::string syserr(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  return ::strerror_r(err, buf, sizeof buf);
}

}  // namespace orbset
