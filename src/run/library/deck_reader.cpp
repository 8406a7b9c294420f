// The deck reader of the public library: the program's card reader and its
// limits on the order card, with the program's texts as the error.
#include <unistd.h>

#include "orbset/deck.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/next_block.hpp"
#include "run/engine/state.hpp"
#include "run/program/ends.hpp"
#include "run/program/files.hpp"

namespace orbset {

// The base is initialised before the members, so it must copy where and why; moving them there
// would leave where_ and why_ empty.
deck_error::deck_error(std::string where, std::string why, int line)
    : std::runtime_error(error_text(run_failure{where, why})),
      where_(std::move(where)),
      why_(std::move(why)),
      line_(line) {}

struct deck_reader::impl {
  // Declared before in, so the characters handed to the reader by c_str() outlive it.
  std::string name;
  int fd = -1;
  // Set at the end of the deck and on a failure; from then on next() returns false without
  // reading.
  bool ended = false;
  std::unique_ptr<card_reader> in;
  std::unique_ptr<block_cards> c = std::make_unique<block_cards>();  // the cards as read
  ~impl() {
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
  p_->in = std::make_unique<card_reader>(p_->fd, true, p_->name.c_str());
}

// fd stays -1 here, so the destructor has nothing to close.
deck_reader::deck_reader(const char* data, std::size_t size) : p_(std::make_unique<impl>()) {
  p_->name = deck_name;
  p_->in = std::make_unique<card_reader>(data, size, p_->name.c_str());
}

deck_reader::~deck_reader() = default;

int deck_reader::line() const { return p_->in->line(); }

bool deck_reader::next(block_input& b) {
  if (p_->ended) return false;
  card_reader& in = *p_->in;
  try {
    block_cards& c = *p_->c;
    if (!next_block(in, c)) {
      p_->ended = true;
      return false;
    }
    b.title.assign(c.title, title_len);
    b.n = c.n;
    b.ne = c.ne;
    // Only the lower triangle is copied: order 3 sets six elements of b.h and leaves the rest as
    // the caller had them.
    for (int i = 1; i <= c.n; ++i) {
      in.rdrow(c.a, i);
      for (int j = 1; j <= i; ++j) b.h[i - 1][j - 1] = c.a(i, j);
    }
    return true;
  } catch (const run_failure& f) {
    // Set before the throw, so a caller that catches the error cannot resume in the middle of a
    // block; b may already be partly filled.
    p_->ended = true;
    throw deck_error(f.where, f.why, in.line());
  }
}

}  // namespace orbset
