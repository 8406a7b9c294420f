#include "common/std_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orbset {

bool keep_std_descriptors_open() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free descriptor, which is this one: the ones
    // below it are open by now.
    int got;
    do
      got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    while (got < 0 && errno == EINTR);
    if (got != fd) {
      if (got >= 0) ::close(got);
      return false;
    }
  }
  return true;
}

}  // namespace orbset
