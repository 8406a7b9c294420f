// orbset-deck: molecules in, deck out. The input is read one molecule at a
// time; molecules are typed on several threads and their blocks, map lines
// and skip lines written in input order, with a fixed number in flight, so
// that memory stays flat whatever the input.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "cleanup.hpp"
#include "cli.hpp"
#include "common/cpu.hpp"
#include "common/std_descriptors.hpp"
#include "companion/command_line.hpp"
#include "companion/counted.hpp"
#include "convert.hpp"
#include "input.hpp"
#include "molecule.hpp"
#include "output.hpp"
#include "pipeline.hpp"
#include "params.hpp"

using namespace orbset::deck;

namespace {

constexpr int usage_status = 2;

int complain(const std::string& what) {
  std::fprintf(stderr, "orbset-deck: %s\n", what.c_str());
  return usage_status;
}

// Shows how far a long run has got, on a terminal only, at most a few times
// a second; erased before any other line is written.
class progress {
 public:
  progress() : on_(isatty(STDERR_FILENO) != 0), start_(clock::now()), last_(start_) {}
  void show(long read) {
    if (!on_) return;
    auto now = clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    std::fprintf(stderr, "\rorbset-deck: %s read", orbset::companion::counted(read, "molecule").c_str());
    shown_ = true;
  }
  void erase() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  using clock = std::chrono::steady_clock;
  bool on_, shown_ = false;
  clock::time_point start_, last_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!orbset::keep_std_descriptors_open()) return usage_status;  // no file may become fd 0, 1 or 2
  // Standard input is read through std::cin alone; output goes through stdio.
  std::ios::sync_with_stdio(false);
  options opt;
  const orbset::companion::cli_program program{"orbset-deck", usage_text(), ORBSET_VERSION};
  if (auto status = orbset::companion::answer(program, parse_command_line(argc, argv, opt))) return *status;
  std::string err;
  if (!opt.print_params.empty()) {
    const char* text = builtin_text(opt.print_params);
    if (!text) return complain("no built-in set '" + opt.print_params + "'");
    return orbset::companion::write_answer(program, text);
  }

  std::optional<param_set> set = load_params(opt.params, err);
  if (!set) return complain(err);

  if (opt.files.empty()) opt.files.push_back("-");
  std::vector<format> formats;
  for (const std::string& f : opt.files) {
    if (f == "-") {
      formats.push_back(format::smiles);
      continue;
    }
    auto fmt = format_of(f);
    if (!fmt)
      return complain("cannot tell the format of '" + f +
                      "': expected .smi, .smiles, .txt (SMILES lines) or .sdf, .sd, .mol (SD records)");
    // A directory opens as a stream on Linux and fails only on the first read.
    std::error_code ec;
    if (std::filesystem::is_directory(f, ec))
      return complain("cannot read " + f + ": " + std::strerror(EISDIR));
    if (!std::ifstream(f)) return complain("cannot read " + f + ": " + std::strerror(errno));
    formats.push_back(*fmt);
  }

  // One file for both would end up holding one of them, or the two mixed.
  if (!opt.map.empty() && same_output(opt.output, opt.map))
    return complain("the deck and the map cannot both go to " +
                    (opt.output.empty() || opt.output == "-" ? std::string("standard output")
                                                             : opt.output));

  remove_temporaries_at_exit();
  output deck, map;
  if (!deck.open(opt.output, err)) return complain(err);
  if (!opt.map.empty() && !map.open(opt.map, err)) return complain(err);
  remove_at_exit(deck.temporary());
  remove_at_exit(map.temporary());

  quiet_rdkit();
  settings s;
  s.set = &*set;
  s.typing.halogens = opt.halogens;
  s.typing.methyl = opt.methyl;
  s.map = !opt.map.empty();
  const int threads = opt.threads > 0 ? opt.threads : orbset::usable_cpus();

  long read = 0, blocks = 0, skipped = 0;
  progress bar;
  std::string failure;  // why the run stopped early, if it did

  // The files one after another, as one stream of records.
  std::size_t fi = 0;
  std::ifstream in_file;
  std::unique_ptr<record_reader> reader;
  auto next = [&](record& r) {
    for (;;) {
      if (reader) {
        if (reader->next(r)) return true;
        if (reader->failed()) {
          const std::string& f = opt.files[fi - 1];
          failure = "cannot read " + (f == "-" ? std::string("standard input") : f);
          return false;
        }
        reader.reset();
        in_file.close();
      }
      if (fi == opt.files.size()) return false;
      const std::string& file = opt.files[fi];
      if (file != "-") {
        in_file.clear();
        in_file.open(file, std::ios::binary);
        if (!in_file) {
          failure = "cannot read " + file + ": " + std::strerror(errno);
          return false;
        }
      }
      reader = std::make_unique<record_reader>(file == "-" ? std::cin : in_file, file, formats[fi]);
      ++fi;
    }
  };

  // Each molecule's blocks, map lines or skip line, in input order. A failed
  // write ends the run.
  auto emit = [&](const converted& c) {
    ++read;
    if (c.blocks == 0) {
      ++skipped;
      bar.erase();
      std::fprintf(stderr, "orbset-deck: %s\n", c.diagnostic.c_str());
    } else {
      blocks += c.blocks;
      // A failed write ends the run; neither output replaces its file.
      if (!deck.write(c.deck)) {
        deck.commit(failure);
        map.abandon();
        return false;
      }
      if (s.map && !map.write(c.map)) {
        deck.abandon();
        map.commit(failure);
        return false;
      }
    }
    if (read % 256 == 0) bar.show(read);
    return true;
  };

  convert_in_order(threads, s, next, emit);
  bar.erase();
  if (!failure.empty()) {
    deck.abandon();
    map.abandon();
    return complain(failure);
  }
  if (s.map ? !commit_both(deck, map, err) : !deck.commit(err)) return complain(err);
  keep_at_exit();
  std::fprintf(stderr, "orbset-deck: %s read, %s written, %ld skipped\n",
               orbset::companion::counted(read, "molecule").c_str(), orbset::companion::counted(blocks, "block").c_str(),
               skipped);
  return skipped > 0 ? 1 : 0;
}
