#include "run/engine/failure.hpp"

#include <cstring>

namespace orbset {

std::string syserr(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  return ::strerror_r(err, buf, sizeof buf);
}

}  // namespace orbset
