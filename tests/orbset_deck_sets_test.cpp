// Real molecule sets from Debian's rdkit-data through orbset-deck and the
// deck through orbset: no crash, every molecule either blocks or exactly one
// reasoned skip line, and a deck that orbset reads to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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
  std::smatch m;
  ASSERT_TRUE(std::regex_match(err.back(), m,
                               std::regex(R"(orbset-deck: (\d+) molecules read, (\d+) blocks written, (\d+) skipped)")))
      << err.back();
  const long read = std::stol(m[1]), blocks = std::stol(m[2]), skipped = std::stol(m[3]);
  EXPECT_EQ(read, molecules);
  EXPECT_EQ(static_cast<long>(err.size()) - 1, skipped);
  EXPECT_EQ(r.status, skipped > 0 ? 1 : 0);
  // Each skip names the file, the line (and for SD the record), the
  // molecule, and a reason.
  const std::regex skip_line(
      "orbset-deck: " + std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(:\d+: (record \d+ )?'[^']*': skipped: (invalid SMILES|invalid structure: .+|invalid record: .+|no pi centre|)"
      R"(no parameter for type \S+ \(atom \d+, \w+\) in set van-catledge|)"
      R"(no k for the pair \S+-\S+ \(atoms \d+ and \d+\) in set van-catledge|)"
      R"(a pi system of \d+ centres \(starting at atom \d+\), more than the 20 a block holds))");
  for (std::size_t i = 0; i + 1 < err.size(); ++i) EXPECT_TRUE(std::regex_match(err[i], skip_line)) << err[i];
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
