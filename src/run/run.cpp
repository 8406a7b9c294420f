// A whole run on two files: opening them, the block loop, and the three
// ends, for the orbset program and for the library's run object alike.
#include "orbset/run.hpp"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <string>

#include "common/fpenv.hpp"
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/failure.hpp"
#include "run/files.hpp"
#include "run/parallel.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace orbset {

enum class on_trap { die, end_run };

// Decks shorter than this (a few hundred blocks, a few milliseconds of
// work) are run on one thread.
constexpr off_t parallel_bytes = 64 * 1024;

void lock_report(int fd) {
  // Advisory: where the file system has no locks the run goes on without.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// The run on two files. Outside any anonymous namespace, so that the
// backtrace of the signal end names it. The deck's and the report's buffers live on the
// heap, so that a run fits any thread's stack.
run_result run_files(runstate& s, const char* deck_path, const char* report_path, on_trap trap) {
  run_result r;
  auto fail = [&](const run_failure& f) {
    r.end = run_end::error;
    r.status = 2;
    r.where = f.where;
    r.why = f.why;
  };
  opened dat{}, out{};
  try {
    dat = open_rule(deck_path, "the input deck");
  } catch (const run_failure& f) {
    fail(f);
    return r;
  }
  try {
    out = open_rule(report_path, "the report");
  } catch (const run_failure& f) {
    fail(f);
    ::close(dat.fd);
    return r;
  }

  // One run at a time writes a report: a second run of the same directory
  // waits here until the first has written its last byte and closed it.
  lock_report(out.fd);

  // Blocks go to the processors this run may use when the deck is long
  // enough to repay the threads; a short deck is read on this thread alone.
  int workers = 1;
  if (trap == on_trap::die) {
    struct stat sb;
    if (::fstat(dat.fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size >= parallel_bytes)
      workers = usable_cpus();
  }
  unsigned flags = 0;

  auto in = std::make_unique<deck>(dat.fd, dat.can_read, deck_path);
  auto rep = std::make_unique<report>(out.fd, out.can_write, report_path);
  auto body = [&] {
    try {
      try {
        if (workers > 1)
          blocks_parallel(*in, *rep, deck_path, workers, flags);
        else
          blocks(*in, *rep, s, deck_path);
      } catch (run_halt&) {
      }
      rep->flush();
    } catch (const run_failure& f) {
      fail(f);
      rep->flush_quietly();
    }
  };
  if (trap == on_trap::die) {
    // The handler writes out this report's complete lines before the end.
    signal_end_report(rep.get());
    body();
    signal_end_report(nullptr);
  } else {
    int code = 0;
    if (!run_catching(body, code)) {
      rep->flush_quietly();
      r.end = run_end::trap;
      r.status = 128 + 8;  // as a shell shows a death by SIGFPE
    }
  }
  ::close(dat.fd);
  ::close(out.fd);

  r.flags = (flags | fpflags()) & (fp_invalid | fp_denormal | fp_divzero | fp_overflow | fp_underflow);
  if (r.end == run_end::normal) r.note = exception_note(r.flags);
  return r;
}

struct run::state {
  runstate s;  // every array a run keeps from block to block
};

run::run(std::string deck_path, std::string report_path)
    : s_(std::make_unique<state>()),
      deck_path_(std::move(deck_path)),
      report_path_(std::move(report_path)) {}

run::~run() = default;

run_result run::execute() {
  const fpscope mode;
  return run_files(s_->s, deck_path_.c_str(), report_path_.c_str(), on_trap::end_run);
}

int program() {
  install_signal_end();
  fpsetup();
  static runstate s;
  const run_result r = run_files(s, deck_name, report_name, on_trap::die);
  if (r.end == run_end::error) {
    error_lines(run_failure{r.where, r.why});
    return r.status;
  }
  to_stderr(r.note);
  return 0;
}

}  // namespace orbset
