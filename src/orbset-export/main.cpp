// orbset-export: every block of a deck computed as orbset computes it, and
// written as JSON Lines, CSV tables and pictures with the frontier orbitals,
// degenerate levels, charges and free valences.
#include <getopt.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/std_descriptors.hpp"
#include "csv.hpp"
#include "derive.hpp"
#include "json.hpp"
#include "map.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "output.hpp"
#include "picture_files.hpp"
#include "structures.hpp"
#include "svg.hpp"

namespace {

using namespace orbset;
using namespace orbset::exporter;

constexpr int status_ok = 0;
constexpr int status_fail = 2;

const char* const usage_text =
    "Usage: orbset-export [OPTION]... [DECK]\n"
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
    "  -j, --json=FILE    write JSON Lines, one object per block, to FILE\n"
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

struct options {
  std::optional<std::string> map, json, csv, svg;
  std::string deck = "ORBSET.DAT";
  // Structure files, when the arguments name them (or --format is given).
  bool structures = false;
  structure_options structure;
};

void complain(const std::string& message) {
  std::cerr << "orbset-export: " << message << "\n";
}

int usage_error(const std::string& message) {
  complain(message);
  std::cerr << "Try 'orbset-export --help' for more information.\n";
  return status_fail;
}

// Parses argv into o; returns a status to exit with, or nothing to go on.
std::optional<int> parse(int argc, char** argv, options& o) {
  enum : int { halogens = 256, no_halogens, methyl, no_methyl, per_molecule };
  static const option long_options[] = {
      {"map", required_argument, nullptr, 'm'},     {"json", required_argument, nullptr, 'j'},
      {"csv", required_argument, nullptr, 'c'},     {"svg", required_argument, nullptr, 's'},
      {"format", required_argument, nullptr, 'f'},  {"params", required_argument, nullptr, 'p'},
      {"halogens", no_argument, nullptr, halogens}, {"no-halogens", no_argument, nullptr, no_halogens},
      {"methyl", no_argument, nullptr, methyl},     {"no-methyl", no_argument, nullptr, no_methyl},
      {"per-molecule", no_argument, nullptr, per_molecule},
      {"help", no_argument, nullptr, 'h'},          {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, ":m:j:c:s:f:p:hV", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'm': o.map = optarg; break;
      case 'j': o.json = optarg; break;
      case 'c': o.csv = optarg; break;
      case 's': o.svg = optarg; break;
      case 'f':
        if (std::string(optarg) == "smiles") {
          o.structure.format = deck::format::smiles;
        } else if (std::string(optarg) == "sdf") {
          o.structure.format = deck::format::sd;
        } else {
          return usage_error("unknown format '" + std::string(optarg) + "' (smiles or sdf)");
        }
        o.structures = true;
        break;
      case 'p': o.structure.params = optarg; break;
      case halogens: o.structure.typing.halogens = true; break;
      case no_halogens: o.structure.typing.halogens = false; break;
      case methyl: o.structure.typing.methyl = true; break;
      case no_methyl: o.structure.typing.methyl = false; break;
      case per_molecule: o.structure.per_molecule = true; break;
      case 'h': std::cout << usage_text; return status_ok;
      case 'V':
        std::cout << "orbset-export " ORBSET_VERSION "\n";
        return status_ok;
      case ':':
        return usage_error(std::string("option '") + argv[previous] + "' requires an argument");
      default:
        return usage_error(std::string("unrecognized option '") +
                           (optopt ? std::string("-") + static_cast<char>(optopt)
                                   : std::string(argv[previous])) +
                           "'");
    }
  }
  for (int a = optind; a < argc; ++a)
    if (structure_format(argv[a])) o.structures = true;
  if (o.structures) {
    if (o.map || o.csv)
      return usage_error("structure files are exported as JSON Lines (--json) and pictures (--svg), without --map or --csv");
    for (int a = optind; a < argc; ++a) o.structure.files.push_back(argv[a]);
    if (o.structure.files.empty()) o.structure.files.push_back("-");
    return std::nullopt;
  }
  if (argc - optind > 1) return usage_error("more than one deck given: '" + std::string(argv[optind + 1]) + "'");
  if (optind < argc) o.deck = argv[optind];
  return std::nullopt;
}

std::string deck_message(const std::string& deck, const deck_error& e) {
  return deck + (e.line() > 0 ? ":" + std::to_string(e.line()) : std::string()) +
         ": error: " + e.why() + " (" + e.where() + ")";
}

// Structure files to records; 1 when some molecule was skipped.
int run_structures(const options& o) {
  std::optional<export_file> json;
  if (o.json || !o.svg) json.emplace(o.json.value_or("-"));
  std::optional<picture_files> pictures;
  if (o.svg) pictures.emplace(*o.svg);
  std::function<void(const picture&)> draw;
  if (pictures) draw = [&](const picture& p) { pictures->write(p.block, p.title, draw_picture(p)); };
  const structure_counts counts = export_structures(
      o.structure, [&](const record& r) { if (json) json->write(dump_line(r) + "\n"); }, draw);
  if (pictures) pictures->finish();
  if (json) json->commit();
  return counts.skipped > 0 ? 1 : status_ok;
}

int run(const options& o) {
  // The map is read in step with the deck, a line per block.
  std::ifstream map_file;
  std::optional<map_reader> map;
  if (o.map) {
    map_file.open(*o.map, std::ios::binary);
    if (!map_file) throw map_error(*o.map + ": error: cannot open the map for reading");
    map.emplace(map_file, *o.map);
  }
  deck_reader reader(o.deck);

  // Output files are created before the first block, so that a path that
  // cannot be written stops the export before any work, and each appears
  // only when complete.
  std::optional<export_file> json_file;
  if (o.json)
    json_file.emplace(*o.json);
  else if (!o.csv && !o.svg)
    json_file.emplace("-");
  if (o.csv) make_directory(*o.csv);
  std::optional<picture_files> pictures;
  if (o.svg) pictures.emplace(*o.svg);

  csv_tables tables;
  int status = status_ok;
  int block = 0;
  auto emit = [&](const record& r) {
    const std::string line = dump_line(r) + "\n";
    if (json_file) json_file->write(line);
  };
  for (;;) {
    block_input in;
    int block_line = 0;  // the block's title card
    try {
      block_line = reader.line() + 1;
      if (!reader.next(in)) break;
    } catch (const deck_error& e) {
      complain(deck_message(o.deck, e));
      emit(error_record(block + 1, e.where(), e.why(), e.line()));
      status = status_fail;
      break;
    }
    ++block;
    const block_result r = solve(in);
    const map_record* m = map ? map->record_for(block) : nullptr;
    // A map made for another deck would put its atoms on these centres.
    if (m)
      if (const std::string why = mismatch(*m, in); !why.empty())
        throw map_error(*o.map + ":" + std::to_string(m->map_line) +
                        ": error: the map does not belong to the deck: its line for block " +
                        std::to_string(block) + " (" + o.deck + ", line " + std::to_string(block_line) +
                        ") does not match: " + why);
    // A record without centres (a name only) says nothing of them.
    if (m && m->centres.size() != static_cast<std::size_t>(in.n)) {
      complain(*o.map + ": warning: the map gives " + std::to_string(m->centres.size()) + " centres for block " +
               std::to_string(block) + " of order " + std::to_string(in.n) + "; its record is not used");
      m = nullptr;
    }
    if (r.end != block_end::normal) {
      emit(block_record(block, in, r, nullptr, m));
      continue;
    }
    const derived d = derive(in, r, m ? m->references() : std::vector<std::optional<int>>{});
    emit(block_record(block, in, r, &d, m));
    if (o.csv) tables.add(block, in, r, d, m);
    if (pictures) pictures->write(block, in.title, draw_block(block, in, r, d, m));
  }
  if (map && status == status_ok) map->finish();
  if (pictures) pictures->finish();
  if (json_file) json_file->commit();
  if (o.csv) tables.write(*o.csv);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // With a standard descriptor closed, an output file would be opened in
  // its place and receive the messages.
  if (!orbset::keep_std_descriptors_open()) return status_fail;
  options o;
  if (auto done = parse(argc, argv, o)) return *done;
  try {
    return o.structures ? run_structures(o) : run(o);
  } catch (const deck_error& e) {
    complain(deck_message(o.deck, e));
  } catch (const map_error& e) {
    complain(e.what());
  } catch (const output_error& e) {
    complain(e.what());
  } catch (const std::exception& e) {
    complain(std::string("error: ") + e.what());
  }
  return status_fail;
}
