/*
 * Turns the text of a parameter set into lookups of atom types and pair values, and formats
 * numbers for the deck. load_params picks a built-in set or reads a file, and parse_params goes
 * through the text once, so a line can refer only to types declared above it. The first bad line
 * ends parsing with a param_error, which load_params turns into an error string when the text came
 * from a file. Each pair is stored once under an ordered key, which the later lookups through k
 * rely on.
 */
#include "params.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace orbset::deck {

// The pointer goes into the map's own node, so adding further types leaves it valid.
const atom_param* param_set::type(const std::string& t) const {
  auto it = types.find(t);
  return it == types.end() ? nullptr : &it->second;
}

std::pair<std::string, std::string> param_set::key(const std::string& a, const std::string& b) {
  return a < b ? std::pair(a, b) : std::pair(b, a);
}

std::optional<double> param_set::exact(const std::string& a, const std::string& b) const {
  auto it = pairs_.find(key(a, b));
  if (it == pairs_.end()) return std::nullopt;
  return it->second;
}

// A pair given for the names themselves wins over a borrowed one. In van-catledge, N+ is like N1:
// C with N+ finds its own 1, while N+ with O1 has no entry and takes 1.14 from N1 with O1. Only
// one step of "like" is followed, and a name that is not declared stands for itself.
std::optional<double> param_set::k(const std::string& a, const std::string& b) const {
  if (auto v = exact(a, b)) return v;
  const atom_param* pa = type(a);
  const atom_param* pb = type(b);
  const std::string& la = pa && !pa->like.empty() ? pa->like : a;
  const std::string& lb = pb && !pb->like.empty() ? pb->like : b;
  if (auto v = exact(la, b)) return v;
  if (auto v = exact(a, lb)) return v;
  return exact(la, lb);
}

// A pair already present keeps its first value, and the result is false.
bool param_set::add_pair(const std::string& a, const std::string& b, double value) {
  return pairs_.emplace(key(a, b), value).second;
}

std::optional<std::string> field(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  if (v == 0) v = 0;  // a negative zero is written as zero
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // A whole number gets its decimal point, as hand-written decks have it.
  if (s.find_first_of(".e") == std::string::npos) s += '.';
  // This also keeps the unsigned subtraction below from wrapping. 12345 becomes "12345." and is
  // refused, while 1 becomes "1." and gets three spaces.
  if (s.size() > 5) return std::nullopt;
  return std::string(5 - s.size(), ' ') + s;
}

namespace {

[[noreturn]] void fail(const std::string& origin, int line, const std::string& what) {
  throw param_error(origin + ":" + std::to_string(line) + ": " + what);
}

// The whole word must be used up, so "1x" fails, and the finite test is needed because from_chars
// accepts "inf" and "nan".
bool number(const std::string& s, double& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

double value(const std::string& origin, int line, const std::string& word, const char* what) {
  double v = 0;
  if (!number(word, v)) fail(origin, line, std::string("the ") + what + " '" + word + "' is not a number");
  // Checked while the line number is still known, so a value too wide for the deck is reported
  // where it was written.
  if (!field(v))
    fail(origin, line, std::string("the ") + what + " " + word +
                           " does not fit a five-column field of the deck");
  return v;
}

}  // namespace

param_set parse_params(const std::string& text, const std::string& origin) {
  param_set set;
  set.name = origin;
  std::map<std::pair<std::string, std::string>, int> pair_lines;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::vector<std::string> w;
    // Splitting on whitespace also drops the carriage return of a CRLF line.
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (w[0] == "name" && w.size() == 2) {
      set.name = w[1];
    } else if (w[0] == "type" && (w.size() == 4 || (w.size() == 6 && w[4] == "like"))) {
      atom_param p;
      p.h = value(origin, line, w[2], "h");
      double e = 0;
      // Read as a floating-point number, so "2.0" is accepted as well as "2"; the test before the
      // cast lets only whole values through.
      if (!number(w[3], e) || (e != 0 && e != 1 && e != 2))
        fail(origin, line, "the electrons of type " + w[1] + " must be 0, 1 or 2, not '" + w[3] + "'");
      p.electrons = static_cast<int>(e);
      if (w.size() == 6) {
        // Looked up before this type is inserted, so a type cannot be like itself.
        if (!set.type(w[5])) fail(origin, line, "type " + w[1] + " is like " + w[5] + ", which is not declared before it");
        p.like = w[5];
      }
      if (!set.types.emplace(w[1], p).second) fail(origin, line, "type " + w[1] + " is declared twice");
    } else if (w[0] == "pair" && w.size() == 4) {
      for (int i = 1; i <= 2; ++i)
        if (!set.type(w[static_cast<std::size_t>(i)]))
          fail(origin, line, "pair " + w[1] + " " + w[2] + ": type " + w[static_cast<std::size_t>(i)] +
                                 " is not declared before it");
      double k = value(origin, line, w[3], "k");
      const auto pair = param_set::key(w[1], w[2]);
      if (!set.add_pair(w[1], w[2], k))
        fail(origin, line, "pair " + w[1] + " " + w[2] + " is given twice (first on line " +
                               std::to_string(pair_lines[pair]) + "); a pair serves both directions");
      // Stored only after the pair was accepted, so the message above finds the line of the first
      // one.
      pair_lines[pair] = line;
    } else {
      fail(origin, line,
           "expected 'type NAME H ELECTRONS [like TYPE]', 'pair TYPE TYPE K' or 'name NAME'");
    }
  }
  // Here line is the last line read, or 0 for an empty text.
  if (set.types.empty()) fail(origin, line, "no atom type in the set");
  return set;
}

std::optional<param_set> load_params(const std::string& name, std::string& err) {
  // A built-in name takes precedence over a file of the same name.
  if (auto set = builtin_set(name.empty() ? default_set : name)) return set;
  std::ifstream in(name, std::ios::binary);
  if (!in || std::filesystem::is_directory(name)) {
    err = "no parameter set '" + name + "': not a built-in set (streitwieser, van-catledge) and " +
          "not a readable file";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    return parse_params(text.str(), name);
  } catch (const param_error& e) {
    err = e.what();
    return std::nullopt;
  }
}

}  // namespace orbset::deck
