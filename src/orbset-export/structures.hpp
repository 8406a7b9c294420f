// Structures straight to records: SMILES and SD files (gzip-compressed or
// not) typed as orbset-deck types them, each pi system solved in memory,
// by the exact solver up to max_order centres and by the general solver
// beyond, and every molecule answered by a record, a skipped one too.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "input.hpp"
#include "json.hpp"
#include "map.hpp"
#include "orbset/general.hpp"
#include "picture.hpp"
#include "systems.hpp"

namespace orbset::exporter {

struct structure_options {
  std::vector<std::string> files;            // "-" is standard input
  std::optional<deck::format> format;        // for standard input and files without a known extension
  std::string params;                        // a built-in set or a parameter file; empty for the default
  deck::typing_options typing;
  bool per_molecule = false;                 // one record per molecule, its systems inside
};

// A structure file that cannot be read.
struct structure_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The format a structure file's name announces (.smi, .smiles, .txt, .sdf,
// .sd, .mol, each also with .gz), or nothing.
std::optional<deck::format> structure_format(const std::string& path);

// The map line orbset-deck writes for the system: its centres with their
// types and reference electrons, and where it came from.
map_record map_of(const deck::typed_system& s, const deck::origin& where, const std::string& smiles);

// A system over max_order centres by the general solver, from its centres
// and bonds (no n × n matrix made).
general_result solve_large(const deck::typed_system& s);

// The record of one system, block `block` of the export: solved by the
// exact solver through its own cards (the bits of the report of the deck
// orbset-deck writes) or, beyond max_order centres, by the general solver.
// With pic, the system's picture too; with solved, the general solver's
// answer for a large system, already worked out.
record system_record(int block, const deck::typed_system& s, const map_record& m, const deck::origin& where,
                     int system, int systems, picture* pic = nullptr, const general_result* solved = nullptr);

struct structure_counts {
  long molecules = 0, skipped = 0, blocks = 0;
};

// Reads every file in turn, one molecule at a time, and hands each record
// to emit; with draw, the picture of each system that ended normally to
// draw (its centres then placed by a 2D depiction). Throws structure_error for a file that cannot be opened or read,
// param_error-like std::invalid_argument for a parameter set that cannot be
// used.
structure_counts export_structures(const structure_options& o, const std::function<void(const record&)>& emit,
                                   const std::function<void(const picture&)>& draw = {});

}  // namespace orbset::exporter
