#include "run/engine/report/report.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "common/fpenv.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/report/report_fields.hpp"
#include "run/engine/report/report_fields_row.hpp"

namespace orbset {

report::report(int fd, bool writable, const char* name)
    : fd_(fd), writable_(writable), name_(name) {}

report::report(std::string* text) : fd_(-1), writable_(true), name_(""), text_(text) {}

std::string report::writing() const { return std::string("while writing the report ") + name_; }

void report::replace() {
  if (!writable_) throw run_failure{writing(), "Cannot write to file opened for READ"};
  if (fd_ < 0) return;
  // Only a file that holds text is cut: a device such as /dev/null or
  // /dev/full has nothing to remove and refuses the cut.
  struct stat sb;
  if (::fstat(fd_, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > 0 &&
      ::ftruncate(fd_, 0) != 0)
    throw run_failure{writing(), syserr(errno)};
}

void report::need(std::size_t len) {
  // A trap still pending from a store of the arithmetic fires before the
  // line, so that nothing computed after the failed store is written.
  settle();
  if (!writable_) throw run_failure{writing(), "Cannot write to file opened for READ"};
  if (used_ + len > sizeof buf_) write_out();
}

void report::write_out() {
  if (text_) text_->append(buf_, used_);
  std::size_t done = 0;
  while (fd_ >= 0 && done < used_) {
    ssize_t k = ::write(fd_, buf_ + done, used_ - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      int err = k < 0 ? errno : EIO;
      // Keep what was not written in front so that a later flush retries it.
      std::memmove(buf_, buf_ + done, used_ - done);
      used_ -= done;
      total_ += done;
      throw run_failure{writing(), syserr(err)};
    }
    done += static_cast<std::size_t>(k);
  }
  total_ += used_;
  used_ = 0;
}

void report::flush() {
  if (used_) write_out();
}

void report::flush_quietly() noexcept {
  if (text_) text_->append(buf_, used_);
  std::size_t done = 0;
  while (fd_ >= 0 && done < used_) {
    ssize_t k = ::write(fd_, buf_ + done, used_ - done);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    done += static_cast<std::size_t>(k);
  }
  total_ += done;
  used_ = 0;
}

void report::putlin(std::string_view text) {
  need(text.size() + 2);
  if (!text.empty()) std::memcpy(buf_ + used_, text.data(), text.size());
  used_ += text.size();
  buf_[used_++] = '\r';
  buf_[used_++] = '\n';
}

void report::intlin(std::int32_t k) {
  char line[12];
  line[0] = ' ';
  intfld(k, 11, line + 1);
  putlin({line, sizeof line});
}

void report::rowlin(const float* v, int count, int stride, int w, int d, int per) {
  if (count <= 0) return putlin({});
  for (int first = 0; first < count; first += per) {
    const int k = count - first < per ? count - first : per;
    need(static_cast<std::size_t>(1 + k * w + 2));
    char* p = buf_ + used_;
    *p++ = ' ';
    const float* x = v + first * stride;
    if (w == 6 && d == 2) {
      fixrow<6, 2>(x, k, stride, p);
      p += k * w;
    } else if (w == 8 && d == 4) {
      fixrow<8, 4>(x, k, stride, p);
      p += k * w;
    } else {
      for (int i = 0; i < k; ++i, p += w) fixfld(x[i * stride], w, d, p);
    }
    *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buf_);
  }
}

void report::putlines(std::string_view lines) {
  // As many whole lines as fit are copied at once; the first line that does
  // not fit writes the buffer out first, as putlin() would.
  while (!lines.empty()) {
    need(0);
    const std::size_t room = sizeof buf_ - used_;
    std::size_t take = lines.size();
    if (take > room) {
      const std::size_t cut = room >= 2 ? lines.rfind("\r\n", room - 2) : std::string_view::npos;
      if (cut == std::string_view::npos) {
        write_out();
        continue;
      }
      take = cut + 2;
    }
    std::memcpy(buf_ + used_, lines.data(), take);
    used_ += take;
    lines.remove_prefix(take);
    if (!lines.empty()) write_out();
  }
}

}  // namespace orbset
