// Reads a deck with the installed library and prints, for every block, its
// title, its lowest orbital energy and how the block ended.
#include <orbset/block.hpp>
#include <orbset/deck.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    orbset::deck_reader in{std::string(argv[1])};
    orbset::block_input b;
    while (in.next(b)) {
      const orbset::block_result r = orbset::solve(b);
      const auto end = b.title.find_last_not_of(' ');
      std::printf("%s|%.4f|%s\n", b.title.substr(0, end + 1).c_str(),
                  static_cast<double>(r.energies[0]),
                  r.end == orbset::block_end::normal ? "normal" : r.reason.c_str());
    }
  } catch (const orbset::deck_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
