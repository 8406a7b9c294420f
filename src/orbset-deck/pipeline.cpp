#include "pipeline.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace orbset::deck {

namespace {

struct slot {
  record r;
  converted c;
  bool done = false;
};

}  // namespace

void convert_in_order(int threads, const settings& s, const std::function<bool(record&)>& next,
                      const std::function<bool(const converted&)>& emit) {
  if (threads <= 1) {
    record r;
    converted c;
    while (next(r)) {
      convert(r, s, c);
      if (!emit(c)) return;
    }
    return;
  }

  // A ring of slots: the calling thread reads records into free slots and
  // writes out finished ones in order; the workers take slots in order and
  // convert them. No thread waits for a whole batch, so a worker that the
  // system deschedules holds up only the output behind its own molecule.
  const std::size_t ring = static_cast<std::size_t>(threads) * 64;
  std::vector<slot> slots(ring);
  std::mutex m;
  std::condition_variable work_ready, slot_done;
  std::size_t issued = 0, taken = 0, written = 0;
  bool stop = false;
  // Who sleeps: notifications (system calls) only go to a waiting thread.
  int idle_workers = 0;
  bool head_waited = false;
  // Records a worker takes at once, and how many must wait before a
  // sleeping worker is woken for them.
  constexpr std::size_t group = 16;

  auto worker = [&] {
    std::unique_lock lock(m);
    for (;;) {
      ++idle_workers;
      work_ready.wait(lock, [&] { return stop || taken < issued; });
      --idle_workers;
      if (taken == issued) return;  // stopped with nothing left to take
      // Several records at a time, so that the threads meet once per group
      // rather than once per molecule.
      const std::size_t first = taken, last = std::min(issued, taken + group);
      taken = last;
      lock.unlock();
      for (std::size_t k = first; k < last; ++k) convert(slots[k % ring].r, s, slots[k % ring].c);
      lock.lock();
      for (std::size_t k = first; k < last; ++k) slots[k % ring].done = true;
      if (head_waited) slot_done.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

  // Writes out every finished slot at the head of the ring; with wait set,
  // waits for the head first. False once emit has asked to stop.
  bool emitting = true;
  auto drain = [&](bool wait) {
    std::unique_lock lock(m);
    while (written < issued) {
      slot& sl = slots[written % ring];
      if (!sl.done) {
        if (!wait) return;
        // About to sleep: whatever is issued must be taken meanwhile.
        if (idle_workers > 0 && taken < issued) work_ready.notify_all();
        head_waited = true;
        slot_done.wait(lock, [&] { return sl.done; });
        head_waited = false;
      }
      lock.unlock();
      emitting = emit(sl.c);
      lock.lock();
      sl.done = false;
      ++written;
      if (!emitting) return;
      wait = false;
    }
  };

  for (;;) {
    // A free slot: wait for the oldest to finish when the ring is full.
    while (emitting && issued - written == ring) drain(true);
    if (!emitting) break;
    slot& sl = slots[issued % ring];  // free: neither taken nor unwritten
    if (!next(sl.r)) break;
    bool wake;
    {
      std::lock_guard lock(m);
      ++issued;
      wake = idle_workers > 0 && issued - taken >= group;
    }
    if (wake) work_ready.notify_one();
    drain(false);
    if (!emitting) break;
  }
  while (emitting && written < issued) drain(true);  // wakes workers for the rest
  {
    std::lock_guard lock(m);
    stop = true;
    // Records not yet taken are dropped when emit stopped the run.
    if (!emitting) issued = taken;
  }
  work_ready.notify_all();
  for (std::thread& t : pool) t.join();
}

}  // namespace orbset::deck
