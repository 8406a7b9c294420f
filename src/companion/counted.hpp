// A count with its noun, in the number the count asks for: "1 molecule",
// "2 molecules", "0 blocks".
#pragma once

#include <string>
#include <string_view>

namespace orbset::companion {

// The plural is the singular with an s unless given.
inline std::string counted(long long n, std::string_view singular, std::string_view plural = {}) {
  std::string s = std::to_string(n) + ' ';
  if (n == 1) return s.append(singular);
  if (plural.empty()) return s.append(singular).append("s");
  return s.append(plural);
}

}  // namespace orbset::companion
