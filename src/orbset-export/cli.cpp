/*
 * Turns the arguments into an options record and decides between two modes: exporting one computed
 * deck, or typing and answering structure files. Options are stored as they are read while
 * operands are only collected, because an option or a file name anywhere on the line can select
 * structure mode. The mode and the conflicts between options are therefore settled after the whole
 * line has been read.
 */
#include "cli.hpp"

#include <iterator>
#include <string_view>
#include <vector>

namespace orbset::exporter {

const char* usage_text() {
  return "Usage: orbset-export [OPTION]... [DECK]\n"
         "  or:  orbset-export [OPTION]... STRUCTURE-FILE...\n"
         "Compute every block of DECK (default ORBSET.DAT) as orbset does and export\n"
         "the results with HOMO, LUMO, SOMO, gap, degenerate levels, net charges and\n"
         "free valences. With no output option, JSON Lines go to standard output.\n"
         "Given structure files (SMILES: .smi, .smiles, .txt; SD: .sdf, .sd, .mol;\n"
         "each also .gz), type every molecule as orbset-deck does and answer each pi\n"
         "system in one step, up to 20 centres by orbset's own solver, beyond by the\n"
         "general solver; a molecule without an answer gets a record saying why.\n"
         "\n"
         "  -m, --map=MAPFILE  the JSON Lines map orbset-deck wrote for DECK: atoms,\n"
         "                     elements, pi electrons and 2D coordinates of the centres\n"
         "  -J, --json=FILE    write JSON Lines, one object per block, to FILE\n"
         "                     (standard output when FILE is -)\n"
         "  -c, --csv=DIR      write orbitals.csv, centres.csv and bonds.csv into DIR\n"
         "  -s, --svg=DIR      write one SVG picture per block into DIR\n"
         "\n"
         "Structure files (JSON Lines and pictures):\n"
         "  -f, --format=FMT   smiles or sdf: the format of standard input (-) and of\n"
         "                     files whose name does not tell\n"
         "  -p, --params=SET   parameter set: streitwieser, van-catledge (the\n"
         "                     default) or a parameter file, as orbset-deck's\n"
         "      --halogens     F, Cl, Br, I on a pi atom are centres (the default)\n"
         "      --no-halogens  halogens stay out of the pi system\n"
         "      --methyl       CH3 on a pi carbon is the pseudo-atom Me\n"
         "      --no-methyl    methyl groups stay out (the default)\n"
         "      --per-molecule one record per molecule, its pi systems inside, with\n"
         "                     its total pi energy and frontier orbitals\n"
         "\n"
         "  -h, --help         display this help and exit\n"
         "  -V, --version      output version information and exit\n"
         "\n"
         "Exit status: 0 when every block was read (every molecule answered), 1 when\n"
         "some molecule was skipped, 2 on a usage or file error or a deck the reader\n"
         "stops at (the blocks before it are exported).\n";
}

companion::cli_result parse_command_line(int argc, char** argv, options& o) {
  using namespace companion;
  // This option has no short letter, so its key starts at own_long_key; it must differ from the
  // letters and from the shared keys handled in the same switch.
  enum : int { per_molecule = own_long_key };
  std::vector<cli_option> table = {
      {"map", 'm', true},   {"json", 'J', true},   {"csv", 'c', true},
      {"svg", 's', true},   {"format", 'f', true}, {"per-molecule", per_molecule, false},
  };
  // The keys for -p and the halogen and methyl switches have no row above; they come from this
  // shared table, which must be joined on before the line is read.
  table.insert(table.end(), std::begin(typing_options), std::end(typing_options));
  std::vector<std::string> operands;
  // The callback returns an empty string when it accepts an argument and the error text when it
  // does not.
  cli_result r = read_command_line(argc, argv, table, [&](int key, std::string_view v) -> std::string {
    switch (key) {
      case operand_key: operands.emplace_back(v); break;
      case 'm': o.map = v; break;
      case 'J': o.json = v; break;
      case 'c': o.csv = v; break;
      case 's': o.svg = v; break;
      case 'f':
        if (v == "smiles") {
          o.structure.format = deck::format::smiles;
        } else if (v == "sdf") {
          o.structure.format = deck::format::sd;
        } else {
          return "unknown format '" + std::string(v) + "' (smiles or sdf)";
        }
        // Giving a format is enough to select structure mode, even when no operand has a telling
        // name: -f smiles alone reads SMILES from standard input.
        o.structures = true;
        break;
      case 'p': o.structure.params = v; break;
      // The opposite switches write the same flag, so the one handled last stands.
      case halogens_key: o.structure.typing.halogens = true; break;
      case no_halogens_key: o.structure.typing.halogens = false; break;
      case methyl_key: o.structure.typing.methyl = true; break;
      case no_methyl_key: o.structure.typing.methyl = false; break;
      case per_molecule: o.structure.per_molecule = true; break;
    }
    return {};
  });
  // Help, version and errors found while reading return here, before the operands are judged.
  if (r.request != cli_request::run) return r;

  auto usage_error = [&](std::string why) {
    r.request = cli_request::usage_error;
    r.error = std::move(why);
    return r;
  };
  // One recognised structure file switches the whole list: with a.smi and b.dat, both go to
  // structure.files and neither is taken as a deck.
  for (const std::string& a : operands)
    if (structure_format(a)) o.structures = true;
  if (o.structures) {
    // Tested only now because --map or --csv may come before or after the operand that selects
    // structure mode.
    if (o.map || o.csv)
      return usage_error("structure files are exported as JSON Lines (--json) and pictures (--svg), without --map or --csv");
    o.structure.files = operands;
    // No operand means standard input here, whereas deck mode falls back to the default deck name.
    if (o.structure.files.empty()) o.structure.files.push_back("-");
    return r;
  }
  // A run takes a single deck; the message names the second operand, the first one too many.
  if (operands.size() > 1) return usage_error("more than one deck given: '" + operands[1] + "'");
  if (!operands.empty()) o.deck = operands.front();
  return r;
}

}  // namespace orbset::exporter
