// orbset-export: every block of a deck computed as orbset computes it, and
// written as JSON Lines, CSV tables and pictures with the frontier orbitals,
// degenerate levels, charges and free valences.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "common/std_descriptors.hpp"
#include "companion/counted.hpp"
#include "csv.hpp"
#include "derive.hpp"
#include "json.hpp"
#include "map.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "orbset/general.hpp"
#include "output.hpp"
#include "picture_files.hpp"
#include "structures.hpp"
#include "svg.hpp"

namespace {

using namespace orbset;
using namespace orbset::exporter;

constexpr int status_ok = 0;
constexpr int status_fail = 2;

void complain(const std::string& message) {
  std::cerr << "orbset-export: " << message << "\n";
}

std::string deck_message(const std::string& deck, const deck_error& e) {
  std::string m = deck;
  if (e.line() > 0) m.append(":").append(std::to_string(e.line()));
  return m + ": error: " + e.why() + " (" + e.where() + ")";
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
      o.structure, [&](const record& r) {
        if (json) write_line(r, [&](std::string_view text) { json->write(text); });
      }, draw);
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
  // One block's record, and its rows and picture, in deck order.
  auto export_block = [&](const block_input& in, const block_result& r, int block_line) {
    ++block;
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
      complain(*o.map + ": warning: the map gives " + companion::counted(static_cast<long long>(m->centres.size()), "centre") +
               " for block " + std::to_string(block) + " of order " + std::to_string(in.n) + "; its record is not used");
      m = nullptr;
    }
    if (r.end != block_end::normal) {
      emit(block_record(block, in, r, nullptr, m));
      return;
    }
    const derived d = derive(in, r, m ? m->references() : std::vector<std::optional<int>>{});
    emit(block_record(block, in, r, &d, m));
    if (o.csv) tables.add(block, in, r, d, m);
    if (pictures) pictures->write(block, in.title, draw_block(block, in, r, d, m));
  };

  // The deck is read a window of blocks at a time, and each window solved
  // in one call, which solves blocks of one order side by side; then its
  // blocks are exported in deck order. A card the reader stops at ends the
  // last window, and its record follows that window's.
  constexpr std::size_t window = 256;
  std::vector<block_input> ins(window);
  std::vector<block_result> outs(window);
  std::vector<int> title_lines(window);  // each block's title card
  bool more = true;
  while (more) {
    std::size_t count = 0;
    std::optional<deck_error> stop;
    for (; count < window; ++count) {
      try {
        title_lines[count] = reader.line() + 1;
        if (!reader.next(ins[count])) {
          more = false;
          break;
        }
      } catch (const deck_error& e) {
        stop = e;
        more = false;
        break;
      }
    }
    solve_many(ins.data(), outs.data(), count);
    for (std::size_t k = 0; k < count; ++k) export_block(ins[k], outs[k], title_lines[k]);
    if (stop) {
      complain(deck_message(o.deck, *stop));
      emit(error_record(block + 1, stop->where(), stop->why(), stop->line()));
      status = status_fail;
    }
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
  // Before any thread starts: the general solver's BLAS then comes up
  // without a pool and takes threads only for the large systems.
  orbset::general_blas_threads_by_order();
  options o;
  const companion::cli_program program{"orbset-export", usage_text(), ORBSET_VERSION};
  if (auto status = companion::answer(program, parse_command_line(argc, argv, o))) return *status;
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
