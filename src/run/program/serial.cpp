/*
 * Takes the deck block by block through reading, echo and work, reusing one storage.
 */
#include "run/program/serial.hpp"

#include "run/engine/block_lines.hpp"
#include "run/engine/block_work.hpp"
#include "run/engine/next_block.hpp"

namespace orbset {

void blocks(card_reader& in, report& out, block_storage& s) {
  markers(out);
  block_cards& c = s.cards;
  int number = 0;
  while (next_block(in, c)) {
    ++number;
    // Taken before rdrow moves in.line() on.
    const int first_line = in.line() - 1;
    heading(out, c);
    for (int i = 1; i <= c.n; ++i) {
      in.rdrow(c.a, i);
      echo(out, c, i);
    }
    work_out(c, s.work, s.results, out, {in.name(), number, first_line, in.line()});
  }
  // Reached once next_block returns false; an exception skips it.
  closing(out);
}

}  // namespace orbset
