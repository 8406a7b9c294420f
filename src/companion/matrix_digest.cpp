/*
 * Hashes the order and lower triangle of a block byte by byte into one 64-bit state, then prints
 * it as tagged hex.
 */
#include "companion/matrix_digest.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>

namespace orbset::companion {

namespace {

void mix(std::uint64_t& h, std::uint32_t word) {
  for (int k = 0; k < 4; ++k) {
    h ^= (word >> (8 * k)) & 0xFFu;
    h *= 0x100000001B3ull;
  }
}

}  // namespace

std::string matrix_digest(const block_input& b) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  mix(h, static_cast<std::uint32_t>(b.n));
  // The loops stay within max_order rows, while the order hashed above is the unclamped one.
  const int n = b.n < 0 ? 0 : b.n > max_order ? max_order : b.n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) mix(h, std::bit_cast<std::uint32_t>(b.h[i][j]));
  char text[8 + 16 + 1];
  std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(h));
  return text;
}

}  // namespace orbset::companion
