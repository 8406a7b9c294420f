// orbset-deck's molecules from arbitrary bytes: the input read as a file of
// SMILES lines (MOLECULE_FUZZ_SD unset) or of SD records (set), each record
// converted as the program converts it, with the default parameter set and
// the map lines written too. Whatever a molecule is, converting it must end
// in blocks or a skip line: an exception that escapes, a crash or a
// sanitizer report is a finding.
//
// Each molecule is converted on a thread with a small stack, so that work
// that recurses once per atom overflows at a few hundred atoms, a size the
// fuzzer reaches, rather than at the tens of thousands a real run's stack
// allows.
//
// Built with -fsanitize=fuzzer this is a libFuzzer target. Built with
// MOLECULE_FUZZ_REPLAY it has a main() of its own that replays the stored
// inputs as an ordinary test.
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "convert.hpp"
#include "input.hpp"
#include "molecule.hpp"
#include "params.hpp"

namespace {

using namespace orbset::deck;

constexpr std::size_t small_stack = 256 * 1024;

#ifdef MOLECULE_FUZZ_SD
constexpr format input_format = format::sd;
#else
constexpr format input_format = format::smiles;
#endif

struct job {
  const record* r;
  const settings* s;
  converted* out;
};

void* convert_one(void* arg) {
  const job& j = *static_cast<const job*>(arg);
  convert(*j.r, *j.s, *j.out);
  return nullptr;
}

const param_set& default_params() {
  static const param_set set = *builtin_set(default_set);
  return set;
}

// The number of molecules the input held.
int convert_all(const char* data, std::size_t size) {
  static const bool quiet = (quiet_rdkit(), true);
  (void)quiet;
  settings s;
  s.set = &default_params();
  // Coordinates only for short inputs: depiction of a large molecule is
  // slow enough to pass for a hang.
  s.map = size < 256;
  std::istringstream in(std::string(data, size));
  record_reader reader(in, "fuzz", input_format);
  record r;
  converted c;
  int count = 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, small_stack);
  while (reader.next(r)) {
    job j{&r, &s, &c};
    pthread_t t;
    if (pthread_create(&t, &attr, convert_one, &j) != 0) {
      convert_one(&j);
    } else {
      pthread_join(t, nullptr);
    }
    // A molecule is blocks or one skip line, never both or neither.
    if ((c.blocks == 0) == c.diagnostic.empty() || (c.blocks == 0) != c.deck.empty()) __builtin_trap();
    ++count;
  }
  pthread_attr_destroy(&attr);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  convert_all(reinterpret_cast<const char*>(data), size);
  return 0;
}

#ifdef MOLECULE_FUZZ_REPLAY

#include "replay.hpp"

// Every file of every directory named, each converted molecule by
// molecule. A crash or a sanitizer report fails the test; so does finding
// nothing to replay.
int main(int argc, char** argv) {
  int molecules = 0;
  const int files = orbset::fuzz::replay(argc, argv,
                                         [&](const std::string& bytes) { molecules += convert_all(bytes.data(), bytes.size()); });
  std::printf("%d inputs replayed, %d molecules\n", files, molecules);
  return files > 0 ? 0 : 1;
}

#endif
