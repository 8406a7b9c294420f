#include "cli.hpp"

#include <getopt.h>

#include <charconv>
#include <string>
#include <string_view>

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

bool parse_command_line(int argc, char** argv, options& opt, std::string& err) {
  enum : int { halogens = 256, no_halogens, methyl, no_methyl, print_params };
  static const option long_options[] = {
      {"params", required_argument, nullptr, 'p'},
      {"output", required_argument, nullptr, 'o'},
      {"map", required_argument, nullptr, 'm'},
      {"threads", required_argument, nullptr, 'j'},
      {"halogens", no_argument, nullptr, halogens},
      {"no-halogens", no_argument, nullptr, no_halogens},
      {"methyl", no_argument, nullptr, methyl},
      {"no-methyl", no_argument, nullptr, no_methyl},
      {"print-params", required_argument, nullptr, print_params},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  auto long_name = [](int val) {
    for (const option* o = long_options; o->name; ++o)
      if (o->val == val) return std::string(o->name);
    return std::string();
  };
  opterr = 0;
  // '-': files come back in order among the options, whatever
  // POSIXLY_CORRECT says; ':': a missing value is told from an unknown option.
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, "-:p:o:m:j:hV", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1: opt.files.emplace_back(optarg); break;
      case 'p': opt.params = optarg; break;
      case 'o': opt.output = optarg; break;
      case 'm': opt.map = optarg; break;
      case print_params: opt.print_params = optarg; break;
      case 'j': {
        const std::string_view v = optarg;
        int n = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 1024) {
          err = "invalid number of threads '" + std::string(v) + "'";
          return false;
        }
        opt.threads = n;
        break;
      }
      case halogens: opt.halogens = true; break;
      case no_halogens: opt.halogens = false; break;
      case methyl: opt.methyl = true; break;
      case no_methyl: opt.methyl = false; break;
      case 'h': opt.help = true; break;
      case 'V': opt.version = true; break;
      case ':':
        err = "option '--" + long_name(optopt) + "' requires a value";
        return false;
      default: {
        const std::string_view arg = argv[previous];
        if (!arg.starts_with("--")) {
          err = "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
        } else if (optopt != 0) {
          // A known long option that takes no value, given one.
          err = "option '--" + long_name(optopt) + "' takes no value";
        } else {
          const std::string_view given = arg.substr(2, arg.find('=') - 2);
          int matches = 0;
          for (const option* o = long_options; o->name; ++o)
            if (std::string_view(o->name).starts_with(given)) ++matches;
          err = matches > 1 ? "option '" + std::string(arg) + "' is ambiguous"
                            : "unrecognized option '" + std::string(arg) + "'";
        }
        return false;
      }
    }
  }
  // After "--": the rest are files.
  for (; optind < argc; ++optind) opt.files.emplace_back(argv[optind]);
  return true;
}

}  // namespace orbset::deck
