/*
 * Turns SMILES and SD input into records, one molecule at a time. Each molecule is parsed and
 * split into typed pi systems; every system becomes one record, solved through its own cards by
 * the exact solver or, above max_order centres, by the general solver. The records and pictures of
 * a molecule are held back until all its systems are done, so that a failure in one turns the
 * whole molecule into a single skip. Block numbers run on across molecules and files, and skipped
 * molecules use none.
 */
#include "structures.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include "companion/gzip_input.hpp"
#include "deck.hpp"
#include "derive.hpp"
#include "derive_general.hpp"
#include "molecule.hpp"
#include "orbset/block.hpp"
#include "orbset/deck.hpp"
#include "orbset/general.hpp"
#include "params.hpp"
#include "rows.hpp"

namespace orbset::exporter {

namespace {

// Zero means "not applicable" for the record number, system and systems, and an empty name means
// none; each becomes null. Records about a whole molecule pass 0, 0.
record source_record(const deck::origin& where, const std::string& smiles, int system, int systems) {
  record s = record::object();
  s["file"] = where.file;
  s["line"] = where.line;
  s["record"] = where.record > 0 ? record(where.record) : record(nullptr);
  s["name"] = where.name.empty() ? record(nullptr) : record(where.name);
  s["smiles"] = smiles;
  s["system"] = system > 0 ? record(system) : record(nullptr);
  s["systems"] = systems > 0 ? record(systems) : record(nullptr);
  return s;
}

// Works on the array inside the record so that its room is reserved once, before the values go in.
record reals(const double* x, std::size_t n) {
  record a = record::array();
  auto& v = a.get_ref<record::array_t&>();
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.emplace_back(x[i]);
  return a;
}

record reals(const std::vector<double>& v) { return reals(v.data(), v.size()); }

// The general solver's counterpart of block_record. "end" is set to "normal" unconditionally, so g
// must be a completed answer. pic may be null; when given, it is filled from the same derived
// values as the record.
record general_record(int block, const deck::typed_system& s, const general_result& g, const map_record& m,
                      picture* pic) {
  const derived_general d = derive(g, m.references());
  if (pic) *pic = picture_of(block, s.title, g, d, m);
  const int n = g.n;
  const auto un = static_cast<std::size_t>(n);
  record o = blank_record(block);
  o["title"] = trimmed_title(s.title);
  o["order"] = n;
  o["electrons"] = g.ne;
  o["solver"] = "general";
  o["end"] = "normal";
  o["flags"] = record::array();
  o["energies"] = reals(g.energies);
  o["occupations"] = g.occupation;
  o["occupations_averaged"] = d.occupation_spread;
  o["total_energy"] = g.total_energy;
  o["coefficients"] = matrix_rows(g.coefficients.data(), un, un);
  {
    // The bond orders as a matrix: the populations on the diagonal, each
    // bonded pair's order on both sides, zero elsewhere.
    std::vector<std::vector<std::pair<std::size_t, double>>> bonded(un);
    // Neighbour lists instead of an n × n matrix: memory grows with the bonds, and each row is
    // made only when it is rendered.
    for (const auto& b : g.bonds) {
      const auto i = static_cast<std::size_t>(b.i), j = static_cast<std::size_t>(b.j);
      bonded[i].emplace_back(j, b.order);
      bonded[j].emplace_back(i, b.order);
    }
    // Called from several threads at once for a large matrix, so it may only read bonded and g and
    // write to its own row.
    o["bond_orders"] = matrix_rows(un, un, [&](std::size_t i, double* row) {
      // The row buffer is used again for the next row; without this fill the orders of the
      // previous row would remain in it.
      std::fill(row, row + un, 0.0);
      row[i] = g.populations[i];
      for (const auto& [j, order] : bonded[i]) row[j] = order;
    });
  }
  o["populations"] = reals(g.populations);
  o["electron_sum"] = g.electron_sum;
  o["homo"] = d.homo ? record(*d.homo) : record(nullptr);
  o["lumo"] = d.lumo ? record(*d.lumo) : record(nullptr);
  o["somo"] = d.somo;
  o["gap"] = d.gap ? record(*d.gap) : record(nullptr);
  o["degenerate"] = d.degenerate;
  o["open_shell_degenerate"] = d.open_shell_degenerate;
  record charges = record::array();
  // A charge that is unknown stays in the list as null, so that positions still match the centres.
  for (const auto& q : d.charges) charges.push_back(q ? record(*q) : record(nullptr));
  o["charges"] = charges;
  o["free_valence"] = reals(d.free_valence);
  return o;
}

// The frontier orbital of a molecule across its systems: the highest HOMO
// or the lowest LUMO of any system that ended normally.
record frontier(const std::vector<record>& systems, const char* key, bool highest) {
  // Stays null when no system qualifies. The comparison is strict, so among equal energies the
  // first system is kept.
  record best(nullptr);
  double best_energy = 0;
  for (std::size_t i = 0; i < systems.size(); ++i) {
    const record& s = systems[i];
    if (s["end"] != "normal" || s[key].is_null()) continue;
    const int k = s[key].get<int>();
    // Orbital numbers in a record count from 1, the array from 0: a "homo" of 3 reads energies[2].
    const double e = s["energies"][static_cast<std::size_t>(k - 1)].get<double>();
    if (best.is_null() || (highest ? e > best_energy : e < best_energy)) {
      best_energy = e;
      best = {{"system", static_cast<int>(i + 1)}, {"orbital", k}, {"energy", e}};
    }
  }
  return best;
}

// An empty skipped means the molecule was answered; otherwise it is the reason, and the total
// energy is null.
record molecule_record(long molecule, const deck::origin& where, const std::string& smiles,
                       const std::vector<record>& systems, const std::string& skipped) {
  record o = record::object();
  o["molecule"] = molecule;
  o["title"] = where.name.empty() ? smiles : where.name;
  o["end"] = skipped.empty() ? "normal" : "skipped";
  o["reason"] = skipped.empty() ? record(nullptr) : record(skipped);
  double total = 0;
  for (const record& s : systems)
    if (s["end"] == "normal") total += s["total_energy"].get<double>();
  o["total_energy"] = skipped.empty() ? record(total) : record(nullptr);
  o["homo"] = frontier(systems, "homo", true);
  o["lumo"] = frontier(systems, "lumo", false);
  // The two orbitals may belong to different systems. With HOMO -0.5 and LUMO 0.9 in one system,
  // and HOMO -0.8 and LUMO 0.4 in another, the gap is 0.4 - (-0.5) = 0.9, smaller than either
  // system's own 1.4 or 1.2.
  o["gap"] = o["homo"].is_null() || o["lumo"].is_null()
                 ? record(nullptr)
                 : record(o["lumo"]["energy"].get<double>() - o["homo"]["energy"].get<double>());
  o["systems"] = systems;
  o["source"] = source_record(where, smiles, 0, 0);
  return o;
}

}  // namespace

// Centres keep their order, since the bonds refer to them by 0-based position.
general_result solve_large(const deck::typed_system& s) {
  std::vector<double> diagonal;
  diagonal.reserve(s.b.centres.size());
  for (const deck::centre& c : s.b.centres) diagonal.push_back(c.h);
  std::vector<general_coupling> bonds;
  bonds.reserve(s.b.bonds.size());
  for (const deck::pi_bond& b : s.b.bonds) bonds.push_back({b.i, b.j, b.k});
  return solve_general(diagonal, bonds, s.b.electrons);
}

// Only the last suffix is taken off, so "a.sdf.gz" is judged as "a.sdf". A name that is nothing
// but ".gz" is left whole.
std::optional<deck::format> structure_format(const std::string& path) {
  std::string p = path;
  if (p.size() > 3 && (p.ends_with(".gz") || p.ends_with(".GZ"))) p.resize(p.size() - 3);
  return deck::format_of(p);
}

map_record map_of(const deck::typed_system& s, const deck::origin& where, const std::string& smiles) {
  map_record m;
  m.file = where.file;
  m.line = static_cast<int>(where.line);
  m.name = where.name.empty() ? std::optional<std::string>() : where.name;
  m.smiles = smiles;
  m.electrons = s.b.electrons;
  m.charge = s.b.charge;
  for (std::size_t i = 0; i < s.b.centres.size(); ++i) {
    const deck::centre& c = s.b.centres[i];
    map_centre mc;
    mc.atom = c.atom;
    mc.element = s.elements[i];
    mc.type = c.type;
    mc.electrons = c.electrons;
    mc.reference = c.reference;
    mc.h = c.h;
    // Coordinates exist for all centres or for none; without them x and y stay unset.
    if (!s.x.empty()) {
      mc.x = s.x[i];
      mc.y = s.y[i];
    }
    m.centres.push_back(std::move(mc));
  }
  // Map bonds count centres from 1: the system's bond 0-1 is written as 1-2.
  for (const deck::pi_bond& b : s.b.bonds) m.bonds.push_back({b.i + 1, b.j + 1, b.k});
  return m;
}

// pic is left untouched when the exact solver does not end normally, which the caller recognises
// by its n still being 0. solved is looked at only above max_order; without it the system is
// solved here.
record system_record(int block, const deck::typed_system& s, const map_record& m, const deck::origin& where,
                     int system, int systems, picture* pic, const general_result* solved) {
  record o;
  if (s.order() > max_order) {
    o = solved ? general_record(block, s, *solved, m, pic) : general_record(block, s, solve_large(s), m, pic);
    o["centres"] = centres_record(m);
  } else {
    // Through the block's own cards, as orbset reads the deck orbset-deck
    // writes: the values of h and k as the cards round them.
    std::string cards;
    deck::write_block(s.title, s.b, cards);
    deck_reader reader(cards.data(), cards.size());
    block_input in;
    reader.next(in);
    const block_result r = solve(in);
    if (r.end == block_end::normal) {
      const derived d = derive(in, r, m.references());
      o = block_record(block, in, r, &d, &m);
      if (pic) *pic = picture_of(block, in, r, d, &m);
    } else {
      o = block_record(block, in, r, nullptr, &m);
    }
  }
  o["source"] = source_record(where, m.smiles.value_or(""), system, systems);
  return o;
}

structure_counts export_structures(const structure_options& o, const std::function<void(const record&)>& emit,
                                   const std::function<void(const picture&)>& draw) {
  std::string err;
  // Loaded before any file is opened, so an unusable parameter set fails before the first record
  // is emitted.
  const std::optional<deck::param_set> set = deck::load_params(o.params, err);
  if (!set) throw std::invalid_argument(err);
  deck::quiet_rdkit();
  // The general solver's libraries load on a thread of their own as soon as
  // a molecule large enough to need them has been read (a few milliseconds
  // in a process that has loaded RDKit), while its systems are typed; the
  // future's end waits for the load.
  std::future<bool> general_loaded;
  structure_counts counts;
  for (const std::string& file : o.files) {
    // A known extension wins over the format option: "a.sdf" is read as SD whatever the option
    // says. Standard input has no name to go by and defaults to SMILES.
    const std::optional<deck::format> fmt = file == "-" ? o.format.value_or(deck::format::smiles)
                                                        : structure_format(file) ? structure_format(file) : o.format;
    if (!fmt) throw structure_error(file + ": error: not a structure file (.smi, .smiles, .txt, .sdf, .sd, .mol, or one of these .gz); give --format");
    companion::gzip_istream in;
    if (!in.open(file)) throw structure_error(file + ": error: cannot open: " + std::strerror(errno));
    deck::record_reader reader(in, file, *fmt);
    deck::record rec;
    while (reader.next(rec)) {
      ++counts.molecules;
      // Whatever the structure library throws on one molecule ends that
      // molecule alone, as a skip with its reason.
      std::string reason, smiles = rec.fmt == deck::format::smiles ? rec.text : std::string();
      std::vector<deck::typed_system> found;
      std::vector<record> records;
      std::vector<picture> pictures;
      // Drops what the molecule's earlier systems already gave. An empty found is what marks a
      // skip further down, so it must be cleared along with the records.
      auto skip = [&](std::string why) {
        found.clear();
        records.clear();
        pictures.clear();
        reason = std::move(why);
      };
      try {
        const bool coords = static_cast<bool>(draw);
        // A large molecule's SMILES (an SD record's, RDKit's canonical one)
        // is worked out on its own thread while its large systems are
        // solved; the systems' titles need it at once when it has no name.
        deck::parsed p = rec.fmt == deck::format::smiles ? deck::from_smiles(rec.text, coords)
                                                        : deck::from_molblock(rec.text, coords, true);
        // The future is never read, so it stays valid after the first launch and the load is
        // started at most once per export.
        if (!general_loaded.valid() && p.g.atoms.size() > static_cast<std::size_t>(max_order))
          general_loaded = std::async(std::launch::async, load_general_solver);
        if (rec.where.name.empty()) deck::resolve_smiles(p);
        found = deck::typed_systems(p, rec.where.name, *set, o.typing, SIZE_MAX, reason);
        std::vector<std::optional<general_result>> solved(found.size());
        // Solving ahead pays only while the SMILES is still being worked out. Otherwise the
        // entries stay empty and system_record solves the large systems itself.
        if (p.smiles_later.valid())
          for (std::size_t i = 0; i < found.size(); ++i)
            if (found[i].order() > max_order) solved[i] = solve_large(found[i]);
        // The maps made below carry the SMILES, so it has to be complete from here on.
        deck::resolve_smiles(p);
        if (p.ok) smiles = p.g.smiles;
        for (std::size_t i = 0; i < found.size(); ++i) {
          picture pic;
          // counts.blocks moves only after the whole molecule is done, so i supplies the offset:
          // with 7 blocks so far, three systems become blocks 8, 9 and 10.
          records.push_back(system_record(static_cast<int>(counts.blocks + 1 + static_cast<long>(i)), found[i],
                                          map_of(found[i], rec.where, smiles), rec.where, static_cast<int>(i + 1),
                                          static_cast<int>(found.size()), draw ? &pic : nullptr,
                                          solved[i] ? &*solved[i] : nullptr));
          // Frees this system's n × n coefficients before the next record is built.
          solved[i].reset();
          if (draw && pic.n > 0) pictures.push_back(std::move(pic));
        }
      } catch (const std::bad_alloc&) {
        // std::bad_alloc is also a std::exception, so this handler must come before the general
        // one, which would report it as an invalid structure.
        skip("out of memory");
      } catch (const general_solver_unavailable& e) {
        // Not the molecule's fault, and the reason says so; molecules
        // whose systems all have at most 20 centres are still answered.
        skip(e.what());
      } catch (const std::exception& e) {
        skip(std::string("invalid structure: ") + e.what());
      }
      counts.blocks += static_cast<long>(records.size());
      if (found.empty()) ++counts.skipped;
      if (o.per_molecule) {
        // One record for each molecule read, skipped or not. The reason is passed on only for a
        // skip, because a non-empty one marks the record as skipped.
        emit(molecule_record(counts.molecules, rec.where, smiles, records, found.empty() ? reason : std::string()));
      } else if (found.empty()) {
        record s = blank_record(0);
        s["block"] = nullptr;
        s["title"] = rec.where.name.empty() ? record(smiles) : record(rec.where.name);
        s["end"] = "skipped";
        s["reason"] = reason;
        s["source"] = source_record(rec.where, smiles, 0, 0);
        emit(s);
      } else {
        for (const record& r : records) emit(r);
      }
      // Emitting and drawing stand outside the try: an exception from either callback ends the
      // export instead of being recorded as a skip.
      for (const picture& pic : pictures) draw(pic);
    }
    // Checked once the reader stops, so the molecules read before a damaged spot have already been
    // emitted when this throws.
    if (!in.error().empty() || reader.failed())
      throw structure_error(file + ": error: cannot read: " + (in.error().empty() ? std::string("read error") : in.error()));
  }
  return counts;
}

}  // namespace orbset::exporter
