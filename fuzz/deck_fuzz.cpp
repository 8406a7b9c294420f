// Whole runs on decks made of arbitrary bytes, in memory: the deck reader,
// the block loop, the kernels, the analysis and the report writer, with the
// floating-point traps armed as in a real run.
//
// Built with -fsanitize=fuzzer this is a libFuzzer target. Built with
// DECK_FUZZ_REPLAY it has a main() of its own that replays the stored inputs
// (the seed corpus and the regressions) as an ordinary test.
#include <setjmp.h>
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/fpenv.hpp"
#include "run/engine/deck/deck.hpp"
#include "run/engine/state.hpp"
#include "run/program/ends.hpp"
#include "run/program/serial.hpp"
#include "run/engine/report/report.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define DECK_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DECK_FUZZ_LSAN 1
#endif
#endif
#ifdef DECK_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The end of a run by a trapped exception, which a real run ends the process
// with, comes back here instead.
sigjmp_buf trapped;

void on_sigfpe(int) { siglongjmp(trapped, 1); }

constexpr int signal_end = -1;

// The block loop with the run's error stop and halt, in memory: 0 or 2.
int blocks_of(orbset::card_reader& in, orbset::report& out, orbset::block_storage& s) {
  return orbset::run_to_end(out, [&] { orbset::blocks(in, out, s); }) ? 2 : 0;
}

// The run's exit status, 0 or 2, or signal_end.
int whole_run(const char* data, std::size_t size) {
  const auto in = std::make_unique<orbset::card_reader>(data, size);
  const auto out = std::make_unique<orbset::report>(-1, true);
  const auto state = std::make_unique<orbset::block_storage>();

  // Set for every input: the fuzzing engine installs its own SIGFPE handler
  // at start-up, after any set up by the target could be.
  struct sigaction sa {};
  sa.sa_handler = on_sigfpe;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, nullptr);

#ifdef DECK_FUZZ_LSAN
  // The jump out of a trapped run skips the destructors of the strings the
  // block loop holds (the title, for one); the real run dies there and frees
  // nothing either, so those are no leaks.
  __lsan_disable();
#endif
  volatile int status = signal_end;
  if (sigsetjmp(trapped, 1) == 0) {
    orbset::fpsetup();
    status = blocks_of(*in, *out, *state);
  } else {
    // A trap can leave operands on the x87 register stack.
    asm volatile("fninit");
  }
  // Masked again, so that the engine and the sanitizers never run with the
  // run's traps armed.
  orbset::fpquiet();
#ifdef DECK_FUZZ_LSAN
  __lsan_enable();
#endif
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  whole_run(reinterpret_cast<const char*>(data), size);
  return 0;
}

#ifdef DECK_FUZZ_REPLAY

#include "replay.hpp"

// Every file of every directory named: each one a deck run to its end. A
// crash, a sanitizer report or a hang fails the test; so does finding
// nothing to replay.
int main(int argc, char** argv) {
  int stops = 0, errors = 0, traps = 0;
  const int count = orbset::fuzz::replay(argc, argv, [&](const std::string& bytes) {
    const int status = whole_run(bytes.data(), bytes.size());
    if (status == 0) ++stops;
    if (status == 2) ++errors;
    if (status == signal_end) ++traps;
  });
  std::printf("%d inputs replayed: %d normal stops, %d error stops, %d signal ends\n", count, stops, errors,
              traps);
  return count > 0 && stops + errors + traps == count ? 0 : 1;
}

#endif
