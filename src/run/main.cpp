// orbset: Hueckel molecular-orbital calculations from the card deck
// ORBSET.DAT into the report ORBSET.OUT, both in the current directory.
// Takes no arguments; exit status 0 on the normal stop, 2 on the error stop,
// death by SIGFPE on a trapped floating-point exception.
#include <unistd.h>

#include "common/fpenv.hpp"
#include "run/deck/deck.hpp"
#include "run/driver.hpp"
#include "run/files.hpp"
#include "run/report/report.hpp"
#include "run/signal_end.hpp"
#include "run/state.hpp"

namespace {

// Run-wide storage: fixed, allocated once, never freed.
orbset::runstate state;

}  // namespace

int main() {
  using namespace orbset;
  install_signal_end();
  fpsetup();

  opened dat{}, out{};
  try {
    dat = open_rule(deck_name, "the input deck");
  } catch (const run_failure& f) {
    error_lines(f);
    return 2;
  }
  try {
    out = open_rule(report_name, "the report");
  } catch (const run_failure& f) {
    error_lines(f);
    ::close(dat.fd);
    return 2;
  }

  static deck in(dat.fd, dat.can_read);
  static report rep(out.fd, out.can_write);
  signal_end_report(&rep);
  const int status = run(in, rep, state);
  signal_end_report(nullptr);
  ::close(dat.fd);
  ::close(out.fd);
  return status;
}
