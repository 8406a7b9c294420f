// The fast reading of a deck's real fields against the plain one: for every
// text, each prefix of the input up to a little beyond the widest field the
// grammar takes, both forms give the same verdict and the same bits, and
// neither raises a floating-point flag but inexact.
//
// Built with -fsanitize=fuzzer this is a libFuzzer target. Built with
// FUZZ_REPLAY it has a main() of its own that replays the stored inputs as
// an ordinary test.
#include <bit>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "run/engine/deck/deck_fields.hpp"
#include "run/engine/deck/deck_fields_fast.hpp"

namespace {

// realval takes at most 19 characters; a few more make sure both refuse.
constexpr std::size_t longest = 24;

[[noreturn]] void broken(const char* what, const char* s, std::size_t len, float plain, float fast) {
  std::fprintf(stderr, "%s for the field \"%.*s\": plain %08x, fast %08x\n", what, static_cast<int>(len), s,
               std::bit_cast<std::uint32_t>(plain), std::bit_cast<std::uint32_t>(fast));
  std::abort();
}

void one_field(const char* s, std::size_t len) {
  // In a buffer of its own exact size, so that a read past the field is an
  // error the address sanitizer sees.
  const std::unique_ptr<char[]> text(new char[len ? len : 1]);
  std::memcpy(text.get(), s, len);
  float plain = 0.0f, fast = 0.0f;
  std::feclearexcept(FE_ALL_EXCEPT);
  const bool ok_plain = orbset::realval(text.get(), static_cast<int>(len), plain);
  const bool ok_fast = orbset::realval_fast(text.get(), static_cast<int>(len), fast);
  if (std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT)) broken("a floating-point flag raised", s, len, plain, fast);
  if (ok_plain != ok_fast) broken("the verdicts differ", s, len, plain, fast);
  if (ok_plain && std::bit_cast<std::uint32_t>(plain) != std::bit_cast<std::uint32_t>(fast))
    broken("the bits differ", s, len, plain, fast);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* s = reinterpret_cast<const char*>(data);
  for (std::size_t len = 0; len <= size && len <= longest; ++len) one_field(s, len);
  return 0;
}

#ifdef FUZZ_REPLAY

#include "replay.hpp"

int main(int argc, char** argv) {
  const int count = orbset::fuzz::replay(argc, argv, [](const std::string& bytes) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  });
  std::printf("%d inputs replayed, every field read alike by both forms\n", count);
  return count > 0 ? 0 : 1;
}

#endif
