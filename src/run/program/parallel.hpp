// The block loop on several threads: the deck read and the report written in
// the deck's order on the calling thread, the blocks worked out on others,
// so that the report is byte for byte the one of a run on one thread.
#pragma once

namespace orbset {

class card_reader;
class report;

// The threads to work out the deck open on fd with: every usable processor
// for a deck of 64 KiB or more (a few hundred blocks, a few milliseconds of
// work on one thread), one for a shorter deck or one that is not a file.
int workers_for(int fd);

// Does what the serial loop blocks() does, with `workers` threads working out the blocks.
// Every end is the one-thread run's: a run_failure thrown for the first
// failing card or block after every line before it is written; a trap in
// a block ends the process with the signal end after the lines of that
// block before the trap. flags receives the sticky flags raised on every
// worker thread (the calling thread's own are left in its floating-point
// status). At most eight runs of 32 blocks a worker are held at once.
void blocks_parallel(card_reader& in, report& out, int workers, unsigned& flags);

}  // namespace orbset
