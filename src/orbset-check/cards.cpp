#include "orbset-check/cards.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orbset::check {

namespace {

constexpr std::size_t chunk = 1 << 16;

}  // namespace

void cards::drop_before(std::size_t keep) {
  // Bytes before the card being read are never looked at again; they are
  // dropped once there are enough of them to make moving the rest cheap.
  if (keep < chunk) return;
  buf_.erase(0, keep);
  pos_ -= keep;
  start_ -= keep;
}

bool cards::have(std::size_t k) {
  while (pos_ + k >= buf_.size()) {
    if (eof_) return false;
    drop_before(start_ < pos_ ? start_ : pos_);
    const std::size_t old = buf_.size();
    buf_.resize(old + chunk);
    ssize_t got;
    do
      got = ::read(fd_, buf_.data() + old, chunk);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int err = errno;
      buf_.resize(old);
      throw read_failure(std::strerror(err));
    }
    buf_.resize(old + static_cast<std::size_t>(got));
    if (got == 0) eof_ = true;
  }
  return true;
}

int cards::begin() {
  start_ = pos_;
  ++line_;
  card_ = {};
  shown_ready_ = false;
  return line_;
}

bool cards::take(int width, bool numeric, field& f) {
  struct bytes {
    cards& c;
    int get() { return c.have(0) ? static_cast<unsigned char>(c.buf_[c.pos_++]) : end_of_deck; }
    int peek() { return c.have(0) ? static_cast<unsigned char>(c.buf_[c.pos_]) : end_of_deck; }
  } in{*this};
  f.col0 = card_.col;
  f.text.resize(static_cast<std::size_t>(width));
  const int len = cut_field(in, card_, f.text.data(), width, numeric);
  f.text.resize(len < 0 ? 0 : static_cast<std::size_t>(len));
  f.cut = len >= 0 && len < width;
  return len >= 0;
}

std::string_view cards::shown() {
  if (!shown_ready_) {
    shown_.clear();
    // Offsets from the card's start, which stay right when have() drops
    // the bytes before it.
    for (std::size_t i = 0; shown_.size() < card_shown; ++i) {
      // Bytes already taken are in the buffer; beyond them, look ahead.
      if (start_ + i >= pos_ && !have(start_ + i - pos_)) break;
      const char c = buf_[start_ + i];
      if (c == '\n' || c == '\r') break;
      shown_ += c;
    }
    shown_ready_ = true;
  }
  return shown_;
}

std::string_view cards::finish(int& col0) {
  shown();
  col0 = card_.col;
  skipped_.clear();
  if (card_.ended) return {};
  while (have(0)) {
    const char* p = buf_.data() + pos_;
    const std::size_t left = buf_.size() - pos_;
    const void* nl = std::memchr(p, '\n', left);
    const std::size_t upto = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : left;
    if (skipped_.size() < card_shown) skipped_.append(p, std::min(upto, card_shown - skipped_.size()));
    pos_ += nl ? upto + 1 : upto;
    if (nl) break;
    start_ = pos_;  // shown is kept: the card's bytes may go
  }
  return skipped_;
}

cards::remainder cards::rest(bool (*filler)(char)) {
  remainder r;
  char last = '\n';
  start_ = pos_;
  while (have(0)) {
    for (; pos_ < buf_.size(); ++pos_) {
      const char c = buf_[pos_];
      if (c == '\n')
        ++r.lines;
      else if (!filler(c))
        r.text = true;
      last = c;
    }
    start_ = pos_;
  }
  if (last != '\n') ++r.lines;
  return r;
}

}  // namespace orbset::check
