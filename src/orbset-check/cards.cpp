#include "orbset-check/cards.hpp"

namespace orbset::check {

int cards::begin() {
  start_ = pos_;
  ++line_;
  col_ = 0;
  ended_ = false;
  taken_ = false;
  return line_;
}

bool cards::take(int width, bool numeric, field& f) {
  f.col0 = col_;
  f.cut = false;
  const std::size_t first = pos_;
  std::size_t len = 0;
  while (!ended_ && static_cast<int>(len) < width) {
    if (pos_ == data_.size()) {
      if (!taken_) return false;
      ended_ = true;
      break;
    }
    const char c = data_[pos_];
    if (c == '\n' || c == '\r') {
      ++pos_;
      // A CR ends the card here; with an LF right after it the pair is one
      // line end, otherwise the next card begins right after the CR.
      if (c == '\r' && pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      ended_ = true;
      break;
    }
    ++pos_;
    ++col_;
    if (numeric && c == ',') {
      f.cut = true;
      f.text = data_.substr(first, len);
      return true;
    }
    ++len;
    taken_ = true;
  }
  f.cut = static_cast<int>(len) < width;
  f.text = data_.substr(first, len);
  return true;
}

std::string_view cards::finish(int& col0) {
  col0 = col_;
  if (ended_) return {};
  const std::size_t from = pos_;
  const std::size_t nl = data_.find('\n', pos_);
  pos_ = nl == std::string_view::npos ? data_.size() : nl + 1;
  std::string_view skipped = data_.substr(from, (nl == std::string_view::npos ? data_.size() : nl) - from);
  return skipped;
}

std::string_view cards::shown() const {
  std::size_t end = start_;
  while (end < data_.size() && data_[end] != '\n' && data_[end] != '\r') ++end;
  return data_.substr(start_, end - start_);
}

}  // namespace orbset::check
