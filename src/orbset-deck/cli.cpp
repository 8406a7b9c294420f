/*
 * Turns argv into an options record. parse_command_line gives read_command_line a table of options
 * and a callback, which stores each value in opt by its key and returns an error text, or an empty
 * string once the value is stored. The usage text is a fixed string, so a change to the table, a
 * default or a limit must be made there by hand too.
 */
#include "cli.hpp"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace orbset::deck {

const char* usage_text() {
  return R"(Usage: orbset-deck [OPTION]... [FILE]...
Write an orbset deck, one block per pi system, from the molecules in FILEs:
SMILES lines (.smi, .smiles, .txt: SMILES, then an optional name) or SD
records (.sdf, .sd, .mol). With no FILE, or when FILE is -, read SMILES lines
from standard input.

  -p, --params=SET       parameter set: streitwieser, van-catledge (the
                         default) or a parameter file
  -o, --output=DECK      write the deck to DECK instead of standard output
  -m, --map=MAPFILE      write one JSON line per block: atoms, types, h, k,
                         2D coordinates
      --halogens         F, Cl, Br, I on a pi atom are centres (the default)
      --no-halogens      halogens stay out of the pi system
      --methyl           CH3 on a pi carbon is the pseudo-atom Me
      --no-methyl        methyl groups stay out (the default)
  -j, --threads=N        molecules typed by N threads (default: the CPUs
                         this process may run on)
      --print-params=SET print a built-in set in the parameter file format
  -h, --help             display this help and exit
  -V, --version          output version information and exit

Exit status: 0 when every molecule became blocks, 1 when some were skipped
(one line on standard error each), 2 for a usage error or a file that
cannot be read or written.
)";
}

companion::cli_result parse_command_line(int argc, char** argv, options& opt) {
  using namespace companion;
  // With no short letter to serve as its key, this option takes a number from own_long_key.
  enum : int { print_params = own_long_key };
  std::vector<cli_option> table = {
      {"output", 'o', true},
      {"map", 'm', true},
      {"threads", 'j', true},
      {"print-params", print_params, true},
  };
  // The switch below also handles 'p' and the halogen and methyl keys, which the four entries
  // above lack.
  table.insert(table.end(), std::begin(typing_options), std::end(typing_options));
  return read_command_line(argc, argv, table, [&](int key, std::string_view v) -> std::string {
    switch (key) {
      // Operands add up in the order given, while a repeated option overwrites its earlier value.
      case operand_key: opt.files.emplace_back(v); break;
      case 'p': opt.params = v; break;
      case 'o': opt.output = v; break;
      case 'm': opt.map = v; break;
      case print_params: opt.print_params = v; break;
      case 'j': {
        int n = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole value must be a number: "8x" stops short of the end, and an empty or
        // overflowing one sets ec. Zero is refused although opt.threads uses it for the default,
        // which is had by leaving the option out.
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 1024)
          return "invalid number of threads '" + std::string(v) + "'";
        opt.threads = n;
        break;
      }
      case halogens_key: opt.halogens = true; break;
      case no_halogens_key: opt.halogens = false; break;
      case methyl_key: opt.methyl = true; break;
      case no_methyl_key: opt.methyl = false; break;
    }
    return {};
  });
}

}  // namespace orbset::deck
