#include "run/parallel.hpp"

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
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/failure.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

// One block's cards as read.
struct cards {
  char name[title_len];
  int n = 0, ne = 0, block = 0;
  mat20 a;
  int first_line = 0, last_line = 0;
  bool headed = false;  // its title and order cards were read and accepted
  int rows = 0;         // matrix cards read
  std::optional<run_failure> unread;  // the card that stopped the reader
};

// A run of consecutive blocks handed to a worker at once, so that the
// threads meet once per run of blocks rather than once per block.
constexpr int chunk = 32;

struct job {
  cards blocks[chunk];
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
// for mode 1, which is never refused.
bool work_block(const cards& c, job& j, report& out, runstate& s, const char* deck_file) {
  std::memcpy(s.name, c.name, sizeof s.name);
  s.n = c.n;
  s.ne = c.ne;
  s.block = c.block;
  s.a = c.a;
  int code = 0;
  const bool returned = run_catching(
      [&] {
        try {
          if (c.headed) {
            heading(out, s);
            for (int i = 1; i <= c.rows; ++i) echo(out, s, i);
          }
          if (c.unread) {
            j.failed = c.unread;
            return;
          }
          work_out(out, s, deck_file, c.first_line, c.last_line);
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

void work(job& j, runstate& s, const char* deck_file) {
  j.text.clear();
  report out(&j.text);
  for (int k = 0; k < j.count; ++k)
    if (!work_block(j.blocks[k], j, out, s, deck_file)) break;
  // Complete lines only: a trap can come between two lines, never inside one.
  out.flush_quietly();
}

// Reads the next block's cards into c; false at the end of the deck. A card
// that cannot be read ends the deck too, recorded in c.
bool read_block(deck& in, runstate& s, cards& c) {
  c.headed = false;
  c.rows = 0;
  c.unread.reset();
  try {
    if (!next_block(in, s)) return false;
    std::memcpy(c.name, s.name, sizeof c.name);
    c.n = s.n;
    c.ne = s.ne;
    c.block = s.block;
    c.first_line = in.line() - 1;
    c.headed = true;
    for (int i = 1; i <= c.n; ++i) {
      in.rdrow(c.a, i);
      c.rows = i;
    }
    c.last_line = in.line();
  } catch (const run_failure& f) {
    c.unread = f;
  }
  return true;
}

// Fills j with the next blocks; false when the deck has no more after them.
bool read_job(deck& in, runstate& s, job& j) {
  j.count = 0;
  j.failed.reset();
  j.trapped = false;
  j.done = false;
  while (j.count < chunk) {
    cards& c = j.blocks[j.count];
    if (!read_block(in, s, c)) return false;
    ++j.count;
    if (c.unread) return false;  // nothing after a card that stopped the reader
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
    auto s = std::make_unique<runstate>();
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      ready_.wait(lock, [&] { return stop_ || taken_ < published_; });
      if (stop_) break;
      job& j = slot(taken_++);
      lock.unlock();
      work(j, *s, deck_file_);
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

void blocks_parallel(deck& in, report& out, int workers, unsigned& flags) {
  markers(out);
  auto s = std::make_unique<runstate>();  // the reader's counts and titles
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
        more = read_job(in, *s, j);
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
