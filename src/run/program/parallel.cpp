#include "run/program/parallel.hpp"

#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/cpu.hpp"
#include "common/fpenv.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/block_lines.hpp"
#include "run/engine/block_work.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/next_block.hpp"
#include "run/engine/state.hpp"
#include "run/program/signal_end.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

namespace {

// One block's cards as read, and where it stands in the deck.
struct held_block {
  block_cards cards;
  int number = 0, first_line = 0, last_line = 0;
  bool headed = false;  // its title and order cards were read and accepted
  int rows = 0;         // matrix cards read
  std::optional<run_failure> unread;  // the card that stopped the reader
};

// A run of consecutive blocks handed to a worker at once, so that the
// threads meet once per run of blocks rather than once per block.
constexpr int chunk = 32;

struct job {
  held_block blocks[chunk];
  int count = 0;

  // Worked out on a worker: the blocks' lines, up to the first failure or
  // trap, which ends the job.
  std::string text;
  std::optional<run_failure> failed;
  bool trapped = false;
  bool done = false;
};

// One block on a worker: its lines to out, a failure or a trap recorded in
// j, not raised. False when the block ended the run. No run_halt comes out
// of a block: the only one is matvec's refusal of a mode, and a block asks
// for mode 1, which is never refused. The block's cards are worked on in
// place: its matrix becomes the bonding mask.
bool work_block(held_block& h, job& j, report& out, block_work& w, block_results& r,
                const char* deck_file) {
  block_cards& c = h.cards;
  int code = 0;
  const bool returned = run_catching(
      [&] {
        try {
          if (h.headed) {
            heading(out, c);
            for (int i = 1; i <= h.rows; ++i) echo(out, c, i);
          }
          if (h.unread) {
            j.failed = h.unread;
            return;
          }
          work_out(c, w, r, out, {deck_file, h.number, h.first_line, h.last_line});
        } catch (const run_failure& f) {
          j.failed = f;
        }
      },
      code);
  if (!returned) {
    j.trapped = true;
    fpsetup();  // the trap left the unit as a signal handler starts it
  }
  return returned && !j.failed;
}

// What a worker computes in, its own.
struct worker_arrays {
  block_work work;
  block_results results;
};

void work(job& j, worker_arrays& a, const char* deck_file) {
  j.text.clear();
  report out(&j.text);
  for (int k = 0; k < j.count; ++k)
    if (!work_block(j.blocks[k], j, out, a.work, a.results, deck_file)) break;
  // Complete lines only: a trap can come between two lines, never inside one.
  out.flush_quietly();
}

// Reads the next block's cards into h, counting it in number; false at the
// end of the deck. A card that cannot be read ends the deck too, recorded
// in h.
bool read_block(card_reader& in, int& number, held_block& h) {
  h.headed = false;
  h.rows = 0;
  h.unread.reset();
  try {
    if (!next_block(in, h.cards)) return false;
    h.number = ++number;
    h.first_line = in.line() - 1;
    h.headed = true;
    for (int i = 1; i <= h.cards.n; ++i) {
      in.rdrow(h.cards.a, i);
      h.rows = i;
    }
    h.last_line = in.line();
  } catch (const run_failure& f) {
    h.unread = f;
  }
  return true;
}

// Fills j with the next blocks; false when the deck has no more after them.
bool read_job(card_reader& in, int& number, job& j) {
  j.count = 0;
  j.failed.reset();
  j.trapped = false;
  j.done = false;
  while (j.count < chunk) {
    held_block& h = j.blocks[j.count];
    if (!read_block(in, number, h)) return false;
    ++j.count;
    if (h.unread) return false;  // nothing after a card that stopped the reader
  }
  return true;
}

class pool {
 public:
  pool(int workers, std::size_t window, const char* deck_file)
      : jobs_(window), deck_file_(deck_file) {
    for (auto& j : jobs_) j = std::make_unique<job>();
    for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { serve(); });
  }
  ~pool() { finish(); }

  // Stops the workers once they are done with the job in hand; the jobs
  // not yet taken are left. Returns the sticky flags raised on every worker.
  unsigned finish() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
    return flags_;
  }

  std::size_t window() const { return jobs_.size(); }
  job& slot(std::size_t k) { return *jobs_[k % jobs_.size()]; }

  // Job k is read: a worker may take it.
  void publish(std::size_t k) {
    {
      std::lock_guard<std::mutex> lock(m_);
      published_ = k + 1;
    }
    ready_.notify_one();
  }

  // Waits until job k is worked out.
  job& wait(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return slot(k).done; });
    return slot(k);
  }

 private:
  void serve() {
    fpsetup();
    auto a = std::make_unique<worker_arrays>();
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      ready_.wait(lock, [&] { return stop_ || taken_ < published_; });
      if (stop_) break;
      job& j = slot(taken_++);
      lock.unlock();
      work(j, *a, deck_file_);
      lock.lock();
      j.done = true;
      done_.notify_all();
    }
    flags_ |= fpflags();
  }

  std::vector<std::unique_ptr<job>> jobs_;
  const char* deck_file_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable ready_, done_;
  std::size_t published_ = 0, taken_ = 0;
  bool stop_ = false;
  unsigned flags_ = 0;
};

}  // namespace

int workers_for(int fd) {
  constexpr off_t parallel_bytes = 64 * 1024;
  struct stat sb;
  if (fd < 0 || ::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size < parallel_bytes)
    return 1;
  return usable_cpus();
}

void blocks_parallel(card_reader& in, report& out, int workers, unsigned& flags) {
  markers(out);
  int number = 0;  // blocks read
  std::optional<run_failure> failure;
  {
    // The workers have no deck: they are given its name for their messages.
    pool p(workers, static_cast<std::size_t>(8 * workers), in.name());
    std::size_t read = 0, written = 0;
    bool more = true;
    while (more || written < read) {
      // Keep the window full, then write the oldest run of blocks.
      while (more && read - written < p.window()) {
        job& j = p.slot(read);
        more = read_job(in, number, j);
        if (j.count == 0) break;
        p.publish(read++);
      }
      if (written == read) break;
      job& j = p.wait(written++);
      out.putlines(j.text);
      if (j.trapped) signal_end_now(&out);
      if (j.failed) {
        failure = j.failed;
        break;
      }
    }
    flags = p.finish();
  }
  if (failure) throw *failure;
  closing(out);
}

}  // namespace orbset
