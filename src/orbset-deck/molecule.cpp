#include "molecule.hpp"

// RDKit's file parser utilities need the molecule's class complete first.
#include <GraphMol/RWMol.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/FileParserUtils.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/MolPickler.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SanitException.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <RDGeneral/Invariant.h>
#include <RDGeneral/FileParseException.h>
#include <RDGeneral/RDLog.h>
#include <RDGeneral/StreamOps.h>

#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "rings.hpp"

namespace orbset::deck {

namespace {

// Everything sanitisation does except perceiving aromaticity, conjugation
// and hybridisation: the typing reads only bond orders, charges and
// neighbour counts of the Kekule structure, which are the same for the
// aromatic and the Kekule spelling of a molecule. Kekulisation still runs,
// so an aromatic SMILES that has no Kekule structure is refused.
//
// The steps are RDKit's sanitisation in its own order, taken one by one so
// that the ring information kekulisation reads is ours: RDKit's sanitising
// clears it first and its own searches recurse once per atom (a long chain
// overflows the stack) or leave a molecule without bonds with none (an
// aromatic atom alone then fails an internal check). Kekulising needs to
// know which atoms are in rings, not the smallest set of smallest rings.
void sanitise(RDKit::RWMol& mol) {
  mol.clearComputedProps(false);
  RDKit::MolOps::cleanUp(mol);
  mol.updatePropertyCache(true);
  find_rings(mol);
  RDKit::MolOps::Kekulize(mol);
  RDKit::MolOps::assignRadicals(mol);
  RDKit::MolOps::adjustHs(mol);
}

// A molecule refused, and why.
parsed refused(std::string reason) {
  parsed p;
  p.reason = std::move(reason);
  return p;
}

std::string too_large(unsigned long long atoms) {
  return "a molecule of " + std::to_string(atoms) + " atoms, more than the " +
         std::to_string(max_atoms) + " orbset-deck takes";
}

// RDKit's SMILES of a record. Bond directions the record's coordinates
// implied (all zero, say, in a V3000 record written without a depiction)
// can contradict one another around a double bond in a large molecule, and
// RDKit's canonical ordering then stops at an internal check; that record's
// SMILES is written without the directions, which the typing never reads.
std::string smiles_of(RDKit::RWMol& mol) {
  try {
    return RDKit::MolToSmiles(mol);
  } catch (const Invar::Invariant&) {
    for (RDKit::Bond* b : mol.bonds()) {
      b->setBondDir(RDKit::Bond::NONE);
      b->setStereo(RDKit::Bond::STEREONONE);
    }
    return RDKit::MolToSmiles(mol);
  }
}

enum class smiles_wanted { no, now, background };

parsed finish(std::unique_ptr<RDKit::RWMol> mol, bool coords, smiles_wanted want) {
  const bool want_smiles = want != smiles_wanted::no;
  if (mol->getNumAtoms() > max_atoms) return refused(too_large(mol->getNumAtoms()));
  parsed p;
  try {
    sanitise(*mol);
  } catch (const RDKit::MolSanitizeException& e) {
    p.reason = std::string("invalid structure: ") + e.what();
    return p;
  }
  graph& g = p.g;
  g.atoms.reserve(mol->getNumAtoms());
  for (const RDKit::Atom* a : mol->atoms()) {
    graph_atom ga;
    ga.element = a->getAtomicNum();
    ga.symbol = a->getSymbol();
    ga.charge = a->getFormalCharge();
    ga.degree = static_cast<int>(a->getTotalDegree());
    ga.hydrogens = static_cast<int>(a->getTotalNumHs(true));
    ga.radicals = static_cast<int>(a->getNumRadicalElectrons());
    g.atoms.push_back(std::move(ga));
  }
  g.bonds.reserve(mol->getNumBonds());
  for (const RDKit::Bond* b : mol->bonds()) {
    graph_bond gb;
    gb.a = static_cast<int>(b->getBeginAtomIdx());
    gb.b = static_cast<int>(b->getEndAtomIdx());
    switch (b->getBondType()) {
      case RDKit::Bond::SINGLE: gb.order = 1; break;
      case RDKit::Bond::DOUBLE: gb.order = 2; break;
      case RDKit::Bond::TRIPLE: gb.order = 3; break;
      // Kekulisation gives the bonds between aromatic atoms single and
      // double orders; an aromatic bond left over (between atoms written
      // aliphatic) has no order to type by, and would otherwise split the
      // pi system in two silently.
      case RDKit::Bond::AROMATIC:
        return refused("invalid structure: aromatic bond between atoms " + std::to_string(gb.a) +
                       " and " + std::to_string(gb.b) + " that kekulisation left without an order");
      default: gb.order = 0; break;
    }
    g.bonds.push_back(gb);
  }
  if (coords || want_smiles) {
    // Depiction and RDKit's SMILES read the ring information too; they get
    // what RDKit's own sanitising leaves: the smallest rings of a molecule
    // with aromatic atoms, none otherwise (they search for themselves).
    mol->getRingInfo()->reset();
    for (const RDKit::Atom* a : mol->atoms())
      if (a->getIsAromatic()) {
        RDKit::MolOps::findSSSR(*mol);
        break;
      }
  }
  if (coords) {
    // The depiction draws an atom straight only when it knows it is sp.
    RDKit::MolOps::setHybridization(*mol);
    RDDepict::compute2DCoords(*mol);
    const RDKit::Conformer& conf = mol->getConformer();
    for (unsigned i = 0; i < mol->getNumAtoms(); ++i) {
      const RDGeom::Point3D& pt = conf.getAtomPos(i);
      g.atoms[i].x = pt.x;
      g.atoms[i].y = pt.y;
    }
    g.has_coords = true;
  }
  if (want == smiles_wanted::background && mol->getNumAtoms() >= background_smiles_from) {
    // The molecule is this thread's no longer: the SMILES's thread owns it
    // and destroys it.
    p.smiles_later = std::async(std::launch::async, [m = std::shared_ptr<RDKit::RWMol>(std::move(mol))] {
                       return smiles_of(*m);
                     }).share();
  } else if (want_smiles) {
    g.smiles = smiles_of(*mol);
  }
  p.ok = true;
  return p;
}

// RDKit says why it cannot read a SMILES only in its error log, which is
// one for the whole process and silenced. For the length of one parse the
// log is switched on and pointed at a stream whose characters go to the
// buffer of the thread that asked (another thread's are dropped); a lock
// keeps two parses from switching the log at once.
class thread_sink : public std::streambuf {
 public:
  static thread_local std::string* text;

 protected:
  int_type overflow(int_type c) override {
    if (text && !traits_type::eq_int_type(c, traits_type::eof())) *text += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (text) text->append(s, static_cast<std::size_t>(n));
    return n;
  }
};
thread_local std::string* thread_sink::text = nullptr;

// RDKit's logs exist only once made; made here, every one of them silent.
void make_logs() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (rdErrorLog) return;  // made by whoever loaded RDKit (its Python module)
    RDLog::InitLogs();
    boost::logging::disable_logs("rdApp.*");
  });
}

template <class Parse>
auto with_error_log(std::string& log, Parse&& parse) {
  make_logs();
  static std::mutex lock;
  static thread_sink sink;
  static std::ostream stream(&sink);
  const std::lock_guard<std::mutex> held(lock);
  boost::logging::rdLogger* logger = rdErrorLog.get();
  if (!logger) return parse();
  struct restore {
    boost::logging::rdLogger* l;
    std::ostream* dest;
    bool enabled;
    ~restore() {
      thread_sink::text = nullptr;
      l->dp_dest = dest;
      l->df_enabled = enabled;
    }
  } r{logger, logger->dp_dest, logger->df_enabled};
  thread_sink::text = &log;
  logger->dp_dest = &stream;
  logger->df_enabled = true;
  return parse();
}

// The parser's reason in a line: each line of the log without its time
// stamp, its "SMILES Parse Error: " and the input it repeats, the lines
// joined by "; ".
std::string parser_reason(const std::string& log, const std::string& smiles) {
  std::string out;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    if (line.size() > 2 && line[0] == '[') {
      const std::size_t close = line.find("] ");
      if (close != std::string::npos) line.erase(0, close + 2);
    }
    for (const std::string& prefix : {std::string("SMILES Parse Error: ")})
      if (line.starts_with(prefix)) line.erase(0, prefix.size());
    for (const std::string& repeat : {" for input: '" + smiles + "'", " while parsing: " + smiles})
      if (line.ends_with(repeat)) line.resize(line.size() - repeat.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // The parser's last word repeats that it failed; said alone, it stays.
    if (line.empty() || (line == "Failed parsing SMILES '" + smiles + "'" && !out.empty())) continue;
    out += (out.empty() ? "" : "; ") + line;
  }
  return out;
}

}  // namespace

void quiet_rdkit() {
  make_logs();
  boost::logging::disable_logs("rdApp.*");
}

parsed from_smiles(const std::string& smiles, bool coords) {
  // RDKit's parser stops at a NUL byte or a byte it does not know and would
  // answer with the molecule before it; a SMILES is printable ASCII.
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    const auto c = static_cast<unsigned char>(smiles[i]);
    if (c > 0x20 && c < 0x7F) continue;
    static const char hex[] = "0123456789abcdef";
    return refused(std::string("invalid SMILES: byte \\x") + hex[c >> 4] + hex[c & 15] +
                   " at column " + std::to_string(i + 1) + ", not SMILES text");
  }
  // RDKit's parser takes time that grows faster than the SMILES: the atoms
  // are counted first. A bracket is one atom; outside brackets each letter
  // is one, Cl and Br are one each.
  unsigned long long atoms = 0;
  for (std::size_t i = 0; i < smiles.size(); ++i) {
    const char c = smiles[i];
    if (c == '[') {
      ++atoms;
      const std::size_t close = smiles.find(']', i);
      if (close == std::string::npos) break;
      i = close;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*') {
      ++atoms;
      if (i + 1 < smiles.size() &&
          ((c == 'C' && smiles[i + 1] == 'l') || (c == 'B' && smiles[i + 1] == 'r')))
        ++i;
    }
  }
  if (atoms > max_atoms) return refused(too_large(atoms));
  RDKit::SmilesParserParams params;
  params.sanitize = false;
  params.removeHs = false;
  std::unique_ptr<RDKit::RWMol> mol;
  std::string log;
  try {
    mol.reset(with_error_log(log, [&] { return RDKit::SmilesToMol(smiles, params); }));
  } catch (const std::exception& e) {
    return refused(std::string("invalid SMILES: ") + e.what());
  }
  if (!mol) {
    const std::string why = parser_reason(log, smiles);
    return refused(why.empty() ? std::string("invalid SMILES") : "invalid SMILES: " + why);
  }
  parsed p = finish(std::move(mol), coords, smiles_wanted::no);
  if (p.ok) p.g.smiles = smiles;
  return p;
}

namespace {

// The atom and bond counts of a V3000 record's COUNTS line (continuation
// lines joined), or nothing when it has none. A count too long for 64 bits
// reads as the largest value.
struct v3000_counts {
  unsigned long long atoms = 0, bonds = 0;
};

std::optional<v3000_counts> counts_of(const std::string& block) {
  static const std::string prefix = "M  V30 ";
  std::string joined;
  bool in_counts = false;
  // The header's three lines and the V2000-style counts line are free text
  // to RDKit's reader, which takes the COUNTS line of the connection table
  // after them: a name or comment that reads "M  V30 COUNTS 1 0" must not
  // stand in for it.
  std::size_t at = 0;
  for (int header = 0; header < 4 && at < block.size(); ++header) {
    const std::size_t end = block.find('\n', at);
    at = end == std::string::npos ? block.size() : end + 1;
  }
  while (at < block.size()) {
    std::size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind(prefix, 0) != 0) {
      if (in_counts) break;
      continue;
    }
    std::string body = line.substr(prefix.size());
    if (!in_counts) {
      if (body.rfind("COUNTS", 0) != 0) continue;
      in_counts = true;
      body.erase(0, 6);
    }
    const bool more = !body.empty() && body.back() == '-';
    if (more) body.pop_back();
    joined += body;
    if (!more) break;
  }
  if (!in_counts) return std::nullopt;
  v3000_counts c;
  unsigned long long* field[] = {&c.atoms, &c.bonds};
  std::size_t i = 0;
  for (unsigned long long* f : field) {
    while (i < joined.size() && joined[i] == ' ') ++i;
    for (; i < joined.size() && joined[i] >= '0' && joined[i] <= '9'; ++i)
      *f = *f > 1'000'000'000'000ULL ? *f : *f * 10 + static_cast<unsigned>(joined[i] - '0');
  }
  return c;
}

// One mol block read as RDKit's MolBlockToMol reads it (not strict, not
// sanitised, hydrogens kept), with the molecule and its coordinates owned
// here while they are built: RDKit's own reader frees them only on the
// failures it expects, and a record that fails otherwise (a bad M  CHG
// line, an atom index out of range) would leave them behind, a leak that
// grows with every bad record. Null for an empty block or a feature RDKit
// does not handle.
std::unique_ptr<RDKit::RWMol> read_molblock(const std::string& block) {
  std::istringstream in(block);
  unsigned line = 1;
  std::string text = RDKit::getLine(in);
  if (in.eof()) return nullptr;
  auto mol = std::make_unique<RDKit::RWMol>();
  mol->setProp(RDKit::common_properties::_Name, text);
  ++line;
  text = RDKit::getLine(in);
  mol->setProp("_MolFileInfo", text);
  if (text.size() >= 22 && (text.compare(20, 2, "3d") == 0 || text.compare(20, 2, "3D") == 0))
    mol->setProp(RDKit::common_properties::_3DConf, 1);
  ++line;
  mol->setProp("_MolFileComments", RDKit::getLine(in));
  ++line;
  text = RDKit::getLine(in);
  if (text.size() < 6)
    throw RDKit::FileParseException("Counts line too short: '" + text + "' on line" + std::to_string(line));
  unsigned atoms = 0, bonds = 0, chiral = 0;
  std::size_t at = 0;
  try {
    atoms = RDKit::FileParserUtils::toUnsigned(text.substr(0, 3), true);
    at = 3;
    bonds = RDKit::FileParserUtils::toUnsigned(text.substr(3, 3), true);
  } catch (const boost::bad_lexical_cast&) {
    throw RDKit::FileParseException("Cannot convert '" + text.substr(at, 3) +
                                    "' to unsigned int on line " + std::to_string(line));
  }
  try {
    if (text.size() >= 15) chiral = RDKit::FileParserUtils::toUnsigned(text.substr(12, 3), true);
  } catch (const boost::bad_lexical_cast&) {
    // Many writers leave the rest of the counts line out or blank.
  }
  if (chiral) mol->setProp(RDKit::common_properties::_MolFileChiralFlag, chiral);

  RDKit::Conformer* conf = nullptr;  // the molecule's once the reader is done with it
  bool chirality = false, complete = false;
  try {
    if (text.size() >= 39 && text.compare(34, 5, "V3000") == 0)
      complete = RDKit::FileParserUtils::ParseV3000CTAB(&in, line, mol.get(), conf, chirality, atoms,
                                                        bonds, false);
    else
      complete = RDKit::FileParserUtils::ParseV2000CTAB(&in, line, mol.get(), conf, chirality, atoms,
                                                        bonds, false);
  } catch (const RDKit::MolFileUnhandledFeatureException&) {
    delete conf;
    return nullptr;
  } catch (...) {
    delete conf;
    throw;
  }
  if (!complete) {
    delete conf;
    throw RDKit::FileParseException("Problems encountered parsing Mol data, M  END missing around line " +
                                    std::to_string(line));
  }
  RDKit::FileParserUtils::finishMolProcessing(mol.get(), chirality, false, false);
  return mol;
}

}  // namespace

void resolve_smiles(parsed& p) {
  if (!p.smiles_later.valid()) return;
  const std::shared_future<std::string> later = std::move(p.smiles_later);  // leaves it empty
  p.g.smiles = later.get();
}

parsed from_molblock(const std::string& block, bool coords, bool smiles_in_background) {
  // RDKit sizes its tables by the counts before it reads a single atom.
  if (auto c = counts_of(block)) {
    if (c->atoms > max_atoms) return refused(too_large(c->atoms));
    if (c->bonds > 4ULL * max_atoms)
      return refused("a molecule of " + std::to_string(c->bonds) + " bonds, more than the " +
                     std::to_string(4 * max_atoms) + " orbset-deck takes");
  }
  std::unique_ptr<RDKit::RWMol> mol;
  try {
    mol = read_molblock(block);
  } catch (const std::exception& e) {
    return refused(std::string("invalid record: ") + e.what());
  }
  if (!mol) return refused("invalid record");
  return finish(std::move(mol), coords, smiles_in_background ? smiles_wanted::background : smiles_wanted::now);
}

parsed from_pickle(const std::string& pickle, bool coords) {
  auto mol = std::make_unique<RDKit::RWMol>();
  try {
    RDKit::MolPickler::molFromPickle(pickle, *mol);
  } catch (const std::exception& e) {
    return refused(std::string("invalid molecule: ") + e.what());
  }
  return finish(std::move(mol), coords, smiles_wanted::now);
}

}  // namespace orbset::deck
