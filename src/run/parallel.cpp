#include "run/parallel.hpp"

#include <sched.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/fpenv.hpp"
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/failure.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace orbset {

namespace {

// One block in flight: its cards as read, then its lines as worked out.
struct job {
  // Read on the calling thread.
  char name[title_len];
  int n = 0, ne = 0, block = 0;
  mat20 a;
  int first_line = 0, last_line = 0;
  bool headed = false;  // its title and order cards were read and accepted
  int rows = 0;         // matrix cards read
  std::optional<run_failure> unread;  // the card that stopped the reader

  // Worked out on a worker.
  report lines{-1, true};
  std::optional<run_failure> failed;
  bool trapped = false;
  bool done = false;
};

// Everything of a block after its cards, on a worker: the lines go to the
// job's own report, a failure and a trap are recorded, not raised.
void work(job& j, runstate& s, const char* deck_file) {
  j.lines.drop();
  std::memcpy(s.name, j.name, sizeof s.name);
  s.n = j.n;
  s.ne = j.ne;
  s.block = j.block;
  s.a = j.a;
  int code = 0;
  const bool returned = run_catching(
      [&] {
        try {
          if (j.headed) {
            heading(j.lines, s);
            for (int i = 1; i <= j.rows; ++i) echo(j.lines, s, i);
          }
          if (j.unread) {
            j.failed = j.unread;
            return;
          }
          work_out(j.lines, s, deck_file, j.first_line, j.last_line);
        } catch (const run_failure& f) {
          j.failed = f;
        }
      },
      code);
  if (!returned) {
    j.trapped = true;
    fpsetup();  // the trap left the unit as a signal handler starts it
  }
}

// Reads the next block's cards into j; false at the end of the deck. A card
// that cannot be read ends the deck too, recorded in j.
bool read_block(deck& in, runstate& s, const char* deck_file, job& j) {
  j.headed = false;
  j.rows = 0;
  j.unread.reset();
  j.failed.reset();
  j.trapped = false;
  j.done = false;
  try {
    if (!next_block(in, s, deck_file)) return false;
    std::memcpy(j.name, s.name, sizeof j.name);
    j.n = s.n;
    j.ne = s.ne;
    j.block = s.block;
    j.first_line = in.line() - 1;
    j.headed = true;
    for (int i = 1; i <= j.n; ++i) {
      in.rdrow(j.a, i);
      j.rows = i;
    }
    j.last_line = in.line();
  } catch (const run_failure& f) {
    j.unread = f;
  }
  return true;
}

// The job's lines into the report, line by line as a one-thread run puts
// them, so that the report's writes and their failures fall alike.
void copy_lines(report& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    out.putlin(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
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

int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

void blocks_parallel(deck& in, report& out, const char* deck_file, int workers,
                     unsigned& flags) {
  markers(out);
  auto s = std::make_unique<runstate>();  // the reader's counts and titles
  std::optional<run_failure> failure;
  {
    pool p(workers, static_cast<std::size_t>(8 * workers), deck_file);
    std::size_t read = 0, written = 0;
    bool more = true;
    while (more || written < read) {
      // Keep the window full, then write the oldest block.
      while (more && read - written < p.window()) {
        job& j = p.slot(read);
        more = read_block(in, *s, deck_file, j);
        if (!more) break;
        if (j.unread) more = false;  // nothing after a card that stopped the reader
        p.publish(read++);
      }
      if (written == read) break;
      job& j = p.wait(written++);
      copy_lines(out, j.lines.held());
      if (j.trapped) signal_end_now(&out);
      if (j.failed) {
        failure = j.failed;
        break;
      }
    }
    flags = p.finish();
  }
  flags |= fpflags();
  if (failure) throw *failure;
  closing(out);
}

}  // namespace orbset
