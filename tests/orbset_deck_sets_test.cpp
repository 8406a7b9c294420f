// Real molecule sets from Debian's rdkit-data through orbset-deck and the
// deck through orbset: no crash, every molecule either blocks or exactly one
// reasoned skip line, and a deck that orbset reads to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdio>
#include <string>

#include "orbset_deck_support.hpp"

namespace orbset::test {
namespace {

// Molecules in a file, counted without RDKit: non-blank SMILES lines, or
// SD records ended by "$$$$".
long molecules_in(const std::string& path) {
  std::ifstream in(path);
  long n = 0;
  const bool sd = path.size() > 4 && path.substr(path.size() - 4) == ".sdf";
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (sd ? l == "$$$$" : l.find_first_not_of(" \t") != std::string::npos && l[0] != '#') ++n;
  }
  return n;
}

bool digits(const std::string& s, std::size_t& at) {
  std::size_t start = at;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
  return at > start;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool eat(const std::string& s, std::size_t& at, const std::string& word) {
  if (s.compare(at, word.size(), word) != 0) return false;
  at += word.size();
  return true;
}

// A skip names the file, the line (and for SD input the record), the
// molecule, and one of the reasons a molecule has no block.
bool reasoned_skip(const std::string& line, const std::string& path) {
  std::size_t at = 0;
  if (!eat(line, at, "orbset-deck: " + path + ":") || !digits(line, at) || !eat(line, at, ": ")) return false;
  if (eat(line, at, "record ") && (!digits(line, at) || !eat(line, at, " "))) return false;
  if (!eat(line, at, "'")) return false;
  at = line.find("': skipped: ", at);
  if (at == std::string::npos) return false;
  at += 12;
  const std::string reason = line.substr(at);
  for (const char* prefix : {"invalid SMILES", "invalid structure: ", "invalid record: ", "no pi centre",
                             "no parameter for type ", "no k for the pair ", "a pi system of "})
    if (reason.rfind(prefix, 0) == 0) {
      if (std::string(prefix).rfind("no ", 0) == 0 && std::string(prefix) != "no pi centre")
        return ends_with(reason, ") in set van-catledge");
      if (std::string(prefix) == "a pi system of ")
        return ends_with(reason, "), more than the 20 a block holds (orbset-export answers it from the structure)");
      return reason == prefix || reason.size() > std::string(prefix).size();
    }
  return false;
}

class RealSets : public ::testing::TestWithParam<const char*> {};

TEST_P(RealSets, EveryMoleculeBecomesBlocksOrHasAReason) {
  const std::string path = std::string(RDKIT_DATA_DIR) + "/" + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is missing: install rdkit-data (scripts/install-deps)";
  const long molecules = molecules_in(path);
  ASSERT_GT(molecules, 0);
  workdir dir;
  deck_run r = run_deck_tool(dir, {"-o", "deck.dat", "--map", "map.jsonl", path});
  ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;

  std::vector<std::string> err = split_lines(r.err);
  ASSERT_FALSE(err.empty());
  long read = -1, blocks = -1, skipped = -1;
  ASSERT_EQ(std::sscanf(err.back().c_str(), "orbset-deck: %ld molecules read, %ld blocks written, %ld skipped",
                        &read, &blocks, &skipped),
            3)
      << err.back();
  EXPECT_EQ(err.back(), "orbset-deck: " + std::to_string(read) + " molecules read, " + std::to_string(blocks) +
                            " blocks written, " + std::to_string(skipped) + " skipped");
  EXPECT_EQ(read, molecules);
  EXPECT_EQ(static_cast<long>(err.size()) - 1, skipped);
  EXPECT_EQ(r.status, skipped > 0 ? 1 : 0);
  for (std::size_t i = 0; i + 1 < err.size(); ++i) EXPECT_TRUE(reasoned_skip(err[i], path)) << err[i];
  EXPECT_EQ(static_cast<long>(split_lines(dir.read("map.jsonl")).size()), blocks);

  // orbset reads the whole deck: one report block per deck block.
  result run = run_deck(dir.read("deck.dat"));
  EXPECT_EQ(run.status, 0) << run.err;
  long ends = 0;
  for (std::size_t at = 0; (at = run.report.find("\r\n0END OF ", at)) != std::string::npos; ++at) ++ends;
  EXPECT_EQ(ends, blocks);
}

INSTANTIATE_TEST_SUITE_P(RdkitData, RealSets,
                         ::testing::Values("Data/NCI/first_5K.smi", "Projects/DbCLI/testData/bzr.sdf",
                                           "Contrib/Fastcluster/testdata/cdk2.sdf"));

}  // namespace
}  // namespace orbset::test
