/*
 * Finds the connected parts of a matrix by breadth-first walks and colours the centres in the same
 * pass, so that one scan of each row settles both membership and the alternant flag.
 */
#include "general/parts.hpp"

#include <algorithm>

namespace orbset::general {

std::vector<part> connected_parts(const matrix& h) {
  const int n = h.n;
  std::vector<int> seen(static_cast<std::size_t>(n), -1);
  std::vector<part> parts;
  std::vector<int> queue;
  queue.reserve(static_cast<std::size_t>(n));
  std::vector<unsigned char> colour(static_cast<std::size_t>(n), 0);
  for (int first = 0; first < n; ++first) {
    if (seen[static_cast<std::size_t>(first)] >= 0) continue;
    // A breadth-first walk that colours as it goes: an edge inside one
    // colour, or a non-zero diagonal, makes the part non-alternant.
    const int id = static_cast<int>(parts.size());
    bool alternant = true;
    queue.assign(1, first);
    seen[static_cast<std::size_t>(first)] = id;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const int i = queue[head];
      if (h(i, i) != 0) alternant = false;
      for (int j = 0; j < n; ++j) {
        // The test is for exact zero, with no threshold: a dropped coupling would change the
        // levels.
        if (j == i || h(i, j) == 0) continue;
        if (seen[static_cast<std::size_t>(j)] < 0) {
          seen[static_cast<std::size_t>(j)] = id;
          colour[static_cast<std::size_t>(j)] = static_cast<unsigned char>(1 - colour[static_cast<std::size_t>(i)]);
          queue.push_back(j);
        } else if (colour[static_cast<std::size_t>(j)] == colour[static_cast<std::size_t>(i)]) {
          alternant = false;
        }
      }
    }
    part p;
    p.centres = queue;
    // The queue is in visiting order. Sorting has to come before side is filled, since side[k]
    // must describe centres[k].
    std::sort(p.centres.begin(), p.centres.end());
    p.alternant = alternant;
    if (alternant) {
      p.side.reserve(p.centres.size());
      for (int c : p.centres) p.side.push_back(colour[static_cast<std::size_t>(c)]);
    }
    parts.push_back(std::move(p));
  }
  return parts;
}

}  // namespace orbset::general
