/*
 * Labels centres part by part with breadth-first walks over the neighbour lists, two-colouring
 * each part on the way to decide whether it is alternant.
 */
#include "general/parts.hpp"

#include <algorithm>

namespace orbset::general {

std::vector<part> connected_parts(const couplings& c) {
  const auto n = c.neighbours.size();
  std::vector<int> seen(n, -1);
  std::vector<part> parts;
  std::vector<int> queue;
  queue.reserve(n);
  std::vector<unsigned char> colour(n, 0);
  for (std::size_t first = 0; first < n; ++first) {
    if (seen[first] >= 0) continue;
    // A breadth-first walk that colours as it goes: an edge inside one
    // colour, or a non-zero diagonal, makes the part non-alternant.
    const int id = static_cast<int>(parts.size());
    bool alternant = true;
    queue.assign(1, static_cast<int>(first));
    seen[first] = id;
    // The queue grows during the loop and nothing is removed, so at the end it holds the whole
    // part.
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const auto i = static_cast<std::size_t>(queue[head]);
      if (c.diagonal[i] != 0) alternant = false;
      for (const int nj : c.neighbours[i]) {
        const auto j = static_cast<std::size_t>(nj);
        if (seen[j] < 0) {
          seen[j] = id;
          // In a triangle 0, 1, 2 the colours become 0, 1, 1, and the edge between 1 and 2 then
          // fails the test below.
          colour[j] = static_cast<unsigned char>(1 - colour[i]);
          queue.push_back(nj);
        } else if (colour[j] == colour[i]) {
          alternant = false;
        }
      }
    }
    part p;
    p.centres = queue;
    // Sorted before side is filled, so that both share one order.
    std::sort(p.centres.begin(), p.centres.end());
    p.alternant = alternant;
    if (alternant) {
      p.side.reserve(p.centres.size());
      for (int k : p.centres) p.side.push_back(colour[static_cast<std::size_t>(k)]);
    }
    parts.push_back(std::move(p));
  }
  return parts;
}

}  // namespace orbset::general
