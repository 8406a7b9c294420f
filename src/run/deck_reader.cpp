// The deck reader of the public library: the program's card reader and its
// limits on the order card, with the program's texts as the error.
#include <unistd.h>

#include "orbset/deck.hpp"
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/failure.hpp"
#include "run/files.hpp"
#include "run/state.hpp"

namespace orbset {

// The base is built first, from copies of where and why, so moving both into the members
// afterwards is harmless.
deck_error::deck_error(std::string where, std::string why, int line)
    : std::runtime_error(error_text(run_failure{where, why})),
      where_(std::move(where)),
      why_(std::move(why)),
      line_(line) {}

struct deck_reader::impl {
  std::string name;
  int fd = -1;
  bool ended = false;
  std::unique_ptr<deck> in;
  std::unique_ptr<runstate> s = std::make_unique<runstate>();  // the cards as read
  ~impl() {
    // A deck read from memory, or a file that failed to open, leaves fd at -1 and nothing to
    // close.
    if (fd >= 0) ::close(fd);
  }
};

deck_reader::deck_reader(const std::string& path) : p_(std::make_unique<impl>()) {
  p_->name = path;
  try {
    p_->fd = open_to_read(path.c_str(), "the input deck");
  } catch (const run_failure& f) {
    throw deck_error(f.where, f.why, 0);
  }
  p_->in = std::make_unique<deck>(p_->fd, true, p_->name.c_str());
}

deck_reader::deck_reader(const char* data, std::size_t size) : p_(std::make_unique<impl>()) {
  p_->name = deck_name;
  p_->in = std::make_unique<deck>(data, size, p_->name.c_str());
}

deck_reader::~deck_reader() = default;

int deck_reader::line() const { return p_->in->line(); }

bool deck_reader::next(block_input& b) {
  if (p_->ended) return false;
  deck& in = *p_->in;
  try {
    runstate& s = *p_->s;
    // An order of 0 also gives false; ended then keeps later calls from reading the cards after
    // it.
    if (!next_block(in, s)) {
      p_->ended = true;
      return false;
    }
    b.title.assign(s.name, title_len);
    b.n = s.n;
    b.ne = s.ne;
    // Card i fills the lower triangle up to the diagonal, moved from 1-based to 0-based: s.a(3, 1)
    // goes to b.h[2][0]. Elements of b.h above the diagonal are left as they were.
    for (int i = 1; i <= s.n; ++i) {
      in.rdrow(s.a, i);
      for (int j = 1; j <= i; ++j) b.h[i - 1][j - 1] = s.a(i, j);
    }
    return true;
  } catch (const run_failure& f) {
    // After a failure the next call returns false instead of resuming inside a half-read block; b
    // may be partly filled.
    p_->ended = true;
    throw deck_error(f.where, f.why, in.line());
  }
}

}  // namespace orbset
