#include "cli.hpp"

#include <charconv>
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

namespace {

struct value_option {
  char short_name;
  std::string_view long_name;
};

}  // namespace

bool parse_command_line(int argc, char** argv, options& opt, std::string& err) {
  static const value_option with_value[] = {
      {'p', "params"}, {'o', "output"}, {'m', "map"}, {'j', "threads"}, {0, "print-params"}};
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_done || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      opt.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string_view name, value;
    bool has_value = false;
    const value_option* known = nullptr;
    if (arg[1] == '-') {
      name = arg.substr(2);
      if (auto eq = name.find('='); eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        has_value = true;
      }
      for (const value_option& o : with_value)
        if (o.long_name == name) known = &o;
      if (!known) {
        if (has_value) {
          err = "option '--" + std::string(name) + "' takes no value";
          return false;
        }
        if (name == "help") opt.help = true;
        else if (name == "version") opt.version = true;
        else if (name == "halogens") opt.halogens = true;
        else if (name == "no-halogens") opt.halogens = false;
        else if (name == "methyl") opt.methyl = true;
        else if (name == "no-methyl") opt.methyl = false;
        else {
          err = "unrecognized option '" + std::string(arg) + "'";
          return false;
        }
        continue;
      }
    } else {
      char c = arg[1];
      if (arg.size() == 2 && (c == 'h' || c == 'V')) {
        (c == 'h' ? opt.help : opt.version) = true;
        continue;
      }
      for (const value_option& o : with_value)
        if (o.short_name == c) known = &o;
      if (!known) {
        err = "invalid option -- '" + std::string(1, c) + "'";
        return false;
      }
      name = known->long_name;
      if (arg.size() > 2) {
        value = arg.substr(2);
        has_value = true;
      }
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        err = "option '--" + std::string(known->long_name) + "' requires a value";
        return false;
      }
      value = argv[++i];
    }
    std::string v(value);
    if (name == "params") opt.params = v;
    else if (name == "output") opt.output = v;
    else if (name == "map") opt.map = v;
    else if (name == "print-params") opt.print_params = v;
    else if (name == "threads") {
      int n = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 1 || n > 1024) {
        err = "invalid number of threads '" + v + "'";
        return false;
      }
      opt.threads = n;
    }
  }
  return true;
}

}  // namespace orbset::deck
