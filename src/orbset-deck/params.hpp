// Parameter sets: the Coulomb term h and the pi electrons of each atom
// type, and the resonance term k of each pair of types, both in units of
// beta (a C-C bond is 1, an electronegative atom has h > 0).
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace orbset::deck {

struct atom_param {
  double h = 0;
  int electrons = 0;
  std::string like;  // the type whose pairs this one shares, or empty
};

class param_set {
 public:
  std::string name;
  std::map<std::string, atom_param> types;

  const atom_param* type(const std::string& t) const;
  // k for a pair in either order; a type declared "like" another falls back
  // to that type's pairs where it has none of its own.
  std::optional<double> k(const std::string& a, const std::string& b) const;

  const std::map<std::pair<std::string, std::string>, double>& pairs() const { return pairs_; }

  // Adds a pair once: the pair (a, b) is the pair (b, a).
  bool add_pair(const std::string& a, const std::string& b, double k);

  // The one key of the pair (a, b) and the pair (b, a): the names in order.
  static std::pair<std::string, std::string> key(const std::string& a, const std::string& b);

 private:
  std::optional<double> exact(const std::string& a, const std::string& b) const;
  std::map<std::pair<std::string, std::string>, double> pairs_;
};

// A parameter file that cannot be used: where and why.
struct param_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a set in the text format of --params FILE; origin names the text in
// messages ("FILE:LINE: ...").
param_set parse_params(const std::string& text, const std::string& origin);

// The built-in sets by name ("streitwieser", "van-catledge"), or nothing.
std::optional<param_set> builtin_set(const std::string& name);
const char* builtin_text(const std::string& name);

// The set a --params argument names: a built-in set, else a parameter
// file; the default set for an empty name. Nothing, with err set, when it
// is neither.
std::optional<param_set> load_params(const std::string& name, std::string& err);

// The name of the set used without --params.
inline constexpr const char* default_set = "van-catledge";

// The characters of a value in a five-column deck field, right-justified
// ("   1.", " 0.51", "-0.45"), or nothing when the value needs more than
// five. The text is the shortest that reads back as the same double, so
// it is the value as written in the set.
std::optional<std::string> field(double v);

}  // namespace orbset::deck
