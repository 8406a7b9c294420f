// The library's run object: a whole run on two files, opened as the program
// opens them, with a trap ending the run instead of the process.
#include "orbset/run.hpp"

#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

#include "common/fpenv.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/failure.hpp"
#include "run/engine/state.hpp"
#include "run/library/trap_outcome.hpp"
#include "run/program/ends.hpp"
#include "run/program/files.hpp"
#include "run/program/serial.hpp"
#include "run/program/signal_end.hpp"
#include "run/engine/report/report.hpp"

namespace orbset {

namespace {

// The run on two files. The deck's and the report's buffers live on the
// heap, so that a run fits any thread's stack.
run_result run_on_files(block_storage& s, const char* deck_path, const char* report_path) {
  run_result r;
  auto fail = [&](const run_failure& f) {
    r.end = run_end::error;
    r.status = 2;
    r.where = f.where;
    r.why = f.why;
  };
  run_files files{};
  try {
    files = open_run_files(deck_path, report_path);
  } catch (const run_failure& f) {
    fail(f);
    return r;
  }
  const opened& dat = files.deck;
  const opened& out = files.report;

  auto in = std::make_unique<card_reader>(dat.fd, dat.can_read, deck_path);
  auto rep = std::make_unique<report>(out.fd, out.can_write, report_path);
  auto body = [&] {
    if (const auto f = run_to_end(*rep, [&] { blocks(*in, *rep, s); })) fail(*f);
  };
  caught_trap t;
  const bool returned = run_catching(body, t);
  if (!returned) {
    rep->flush_quietly();
    r.end = run_end::trap;
    r.status = 128 + SIGFPE;  // as a shell shows a death by SIGFPE
    r.trap = trap_kind_of(t.code);
  }
  ::close(dat.fd);
  ::close(out.fd);

  r.flags = (returned ? fpflags() : t.flags | trapped_flag(r.trap)) & fp_reported;
  if (r.end == run_end::normal) r.note = exception_note(r.flags);
  return r;
}

}  // namespace

struct run::state {
  block_storage s;  // every array a run keeps from block to block
};

run::run(std::string deck_path, std::string report_path)
    : s_(std::make_unique<state>()),
      deck_path_(std::move(deck_path)),
      report_path_(std::move(report_path)) {}

run::~run() = default;

run_result run::execute() {
  const fpscope mode;
  return run_on_files(s_->s, deck_path_.c_str(), report_path_.c_str());
}

}  // namespace orbset
