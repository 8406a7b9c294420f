// The keys of a map line, the JSON object orbset-deck writes for each block
// of its deck and orbset-export reads beside the deck. The reader takes
// other spellings too; these are the ones written.
#pragma once

namespace orbset::map_key {

// Where the block came from.
inline constexpr const char* file = "file";
inline constexpr const char* line = "line";
inline constexpr const char* record = "record";  // the SD record, for an SD file
inline constexpr const char* name = "name";
inline constexpr const char* smiles = "smiles";
inline constexpr const char* title = "title";  // the block's title card, as written
// What ties the line to its deck block, beside the title and the block's
// electrons: the order and the digest of the matrix (matrix_digest.hpp).
inline constexpr const char* order = "order";
inline constexpr const char* digest = "digest";
inline constexpr const char* system = "system";    // which pi system of the molecule
inline constexpr const char* systems = "systems";  // of how many
// Read only: a map written by hand may number its blocks; orbset-deck's
// records stand in deck order.
inline constexpr const char* block = "block";

// The centres, each an object.
inline constexpr const char* centres = "centres";
inline constexpr const char* atom = "atom";
inline constexpr const char* element = "element";
inline constexpr const char* type = "type";
inline constexpr const char* electrons = "electrons";  // also the block's total
// The electrons a centre's net pi charge is counted from.
inline constexpr const char* reference = "reference";
inline constexpr const char* h = "h";
inline constexpr const char* xy = "xy";

// The bonds, each an object with a pair of 1-based centres and its k.
inline constexpr const char* bonds = "bonds";
inline constexpr const char* pair = "pair";
inline constexpr const char* k = "k";

inline constexpr const char* charge = "charge";

}  // namespace orbset::map_key
