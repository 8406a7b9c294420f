// The command line the companion programs share: the reader itself, word
// for word, and then every companion run as a user runs it, for -h/--help,
// -V/--version, the usage error's form, and one letter for one meaning
// across the programs, read from their own --help texts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "companion/command_line.hpp"
#include "e2e.hpp"

namespace {

using namespace orbset::companion;

// Runs the reader on args (argv[0] added) with the options of a program
// like orbset-deck; what the handler was given, one "key=value" each, goes
// to calls. The handler refuses -j 0, as a program refuses a bad value.
cli_result read(std::vector<std::string> args, std::vector<std::string>& calls) {
  static constexpr int print_params = own_long_key;
  std::vector<cli_option> table = {{"output", 'o', true}, {"threads", 'j', true}, {"print-params", print_params, true}};
  table.insert(table.end(), std::begin(typing_options), std::end(typing_options));
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  calls.clear();
  const std::map<int, std::string> names = {{operand_key, "operand"},      {print_params, "print-params"},
                                             {halogens_key, "halogens"},    {no_halogens_key, "no-halogens"},
                                             {methyl_key, "methyl"},        {no_methyl_key, "no-methyl"}};
  return read_command_line(static_cast<int>(args.size()), argv.data(), table,
                           [&](int key, std::string_view v) -> std::string {
                             if (key == 'j' && v == "0") return "invalid number of threads '0'";
                             const auto named = names.find(key);
                             const std::string name =
                                 named != names.end() ? named->second : std::string(1, static_cast<char>(key));
                             calls.push_back(name + "=" + std::string(v));
                             return {};
                           });
}

TEST(CommandLine, OptionsAndOperandsInTheUsualForms) {
  const struct {
    std::vector<std::string> args;
    cli_request request;
    std::vector<std::string> calls;
  } cases[] = {
      // Operands stay in place among the options; "--" makes the rest
      // operands; "-" alone is an operand (standard input).
      {{"a.smi", "-o", "d.dat", "b.smi", "--", "-x.smi", "--help"},
       cli_request::run,
       {"operand=a.smi", "o=d.dat", "operand=b.smi", "operand=-x.smi", "operand=--help"}},
      {{"-"}, cli_request::run, {"operand=-"}},
      // Values attached or apart, long names shortened to a unique start.
      {{"-od.dat", "--out=e.dat", "--output", "f.dat", "--thr", "2", "-j3"},
       cli_request::run,
       {"o=d.dat", "o=e.dat", "o=f.dat", "j=2", "j=3"}},
      {{"--print", "van-catledge", "--halogens", "--no-m"},
       cli_request::run,
       {"print-params=van-catledge", "halogens=", "no-methyl="}},
      // Letters together; the whole line is read, and help wins over version.
      {{"-hV"}, cli_request::help, {}},
      {{"--version", "a.smi", "--help"}, cli_request::help, {"operand=a.smi"}},
      {{"-V"}, cli_request::version, {}},
      {{"--vers"}, cli_request::version, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> calls;
    const cli_result r = read(c.args, calls);
    EXPECT_EQ(r.request, c.request);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(CommandLine, UsageErrorsInGnuWords) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"-x"}, "invalid option -- 'x'"},
      {{"-Vx"}, "invalid option -- 'x'"},
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--frobnicate=3"}, "unrecognized option '--frobnicate'"},
      {{"-o"}, "option requires an argument -- 'o'"},
      {{"a.smi", "--output"}, "option '--output' requires an argument"},
      {{"--out"}, "option '--output' requires an argument"},
      {{"--halogens=yes"}, "option '--halogens' doesn't allow an argument"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--no"}, "option '--no' is ambiguous; possibilities: '--no-halogens' '--no-methyl'"},
      // A value the program refuses is a usage error too.
      {{"-j", "0"}, "invalid number of threads '0'"},
      // The first error wins, over --help as well.
      {{"--help", "-x", "--frobnicate"}, "invalid option -- 'x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> calls;
    const cli_result r = read(c.args, calls);
    EXPECT_EQ(r.request, cli_request::usage_error);
    EXPECT_EQ(r.error, c.error);
  }
}

// Operands among options are read in place even where POSIXLY_CORRECT
// would stop option reading at the first of them.
TEST(CommandLine, OperandsInPlaceUnderPosixlyCorrect) {
  ::setenv("POSIXLY_CORRECT", "1", 1);
  std::vector<std::string> calls;
  const cli_result r = read({"a.smi", "-o", "d.dat"}, calls);
  ::unsetenv("POSIXLY_CORRECT");
  EXPECT_EQ(r.request, cli_request::run);
  EXPECT_EQ(calls, (std::vector<std::string>{"operand=a.smi", "o=d.dat"}));
}

struct companion {
  const char* name;
  const char* exe;
};

const companion companions[] = {
    {"orbset-check", ORBSET_CHECK_EXE},
    {"orbset-deck", ORBSET_DECK_EXE},
    {"orbset-export", ORBSET_EXPORT_EXE},
};

orbset::test::outcome run(const orbset::test::workdir& w, const companion& c, const std::vector<std::string>& args) {
  orbset::test::command cmd;
  cmd.argv = {c.exe};
  cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
  cmd.dir = w.path();
  return orbset::test::run_program(cmd);
}

// "NAME X.Y.Z" and a line end: the version line of a program.
bool is_version_line(const std::string& out, const std::string& name) {
  if (out.compare(0, name.size() + 1, name + " ") != 0 || out.back() != '\n') return false;
  int parts = 0;
  std::size_t i = name.size() + 1;
  while (true) {
    const std::size_t start = i;
    while (i < out.size() && std::isdigit(static_cast<unsigned char>(out[i]))) ++i;
    if (i == start || i == out.size()) return false;
    ++parts;
    if (out[i] == '\n') return parts == 3 && i + 1 == out.size();
    if (out[i] != '.') return false;
    ++i;
  }
}

TEST(CompanionCommandLines, HelpVersionAndUsageErrorsAlike) {
  orbset::test::workdir w;
  for (const companion& c : companions) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const auto help = run(w, c, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: " + name + " [OPTION]...", 0), 0u) << help.out;
    const auto h = run(w, c, {"-h"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, help.out);

    const auto version = run(w, c, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(is_version_line(version.out, name)) << version.out;
    const auto v = run(w, c, {"-V"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, version.out);

    const std::string try_line = "Try '" + name + " --help' for more information.\n";
    const auto bad = run(w, c, {"-x"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, name + ": invalid option -- 'x'\n" + try_line);
    const auto unknown = run(w, c, {"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, name + ": unrecognized option '--frobnicate'\n" + try_line);

    // Help that cannot be written is a failure, with its cause.
    orbset::test::command full;
    full.argv = {"/bin/sh", "-c", "exec \"$0\" --help >/dev/full", c.exe};
    full.dir = w.path();
    const auto unwritten = orbset::test::run_program(full);
    EXPECT_EQ(unwritten.status, 2);
    EXPECT_EQ(unwritten.err, name + ": write error: No space left on device\n");
  }
  // Nothing was read or written in the directory by any of them.
  EXPECT_TRUE(std::filesystem::is_empty(w.path()));
}

// The options each program lists in its --help: a letter with its long
// name, or a long name alone.
struct listed {
  std::map<char, std::string> letters;
  std::set<std::string> longs;
};

// The long name that begins text at i ("--name"), or "" when there is none.
std::string long_name_at(const std::string& text, std::size_t i) {
  if (text.compare(i, 2, "--") != 0) return "";
  std::size_t end = i + 2;
  while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
  return end > i + 2 ? text.substr(i + 2, end - i - 2) : "";
}

listed options_in_help(const std::string& help) {
  listed l;
  std::size_t at = 0;
  while (at < help.size()) {
    const std::size_t end = help.find('\n', at);
    const std::string line = help.substr(at, end - at);
    at = end == std::string::npos ? help.size() : end + 1;
    // "  -x, --name..." or "      --name...".
    if (line.size() > 6 && line.compare(0, 3, "  -") == 0 && std::isalpha(static_cast<unsigned char>(line[3])) &&
        line.compare(4, 2, ", ") == 0) {
      const std::string name = long_name_at(line, 6);
      if (!name.empty()) {
        l.letters[line[3]] = name;
        l.longs.insert(name);
      }
    } else if (line.compare(0, 6, "      ") == 0) {
      const std::string name = long_name_at(line, 6);
      if (!name.empty()) l.longs.insert(name);
    }
  }
  return l;
}

// A letter means one thing in every program; -j is the number of threads
// (as in make); the typing options are the same in both programs that type
// structures; and each letter a help text lists is one the program takes,
// for the long option it names.
TEST(CompanionCommandLines, OneLetterOneMeaningEverywhere) {
  orbset::test::workdir w;
  std::map<char, std::pair<std::string, std::string>> meaning;  // letter: long name, first program
  std::map<std::string, listed> lists;
  for (const companion& c : companions) {
    SCOPED_TRACE(c.name);
    const listed l = options_in_help(run(w, c, {"--help"}).out);
    lists[c.name] = l;
    EXPECT_EQ(l.letters.at('h'), "help");
    EXPECT_EQ(l.letters.at('V'), "version");
    for (const auto& [letter, name] : l.letters) {
      const auto it = meaning.try_emplace(letter, name, c.name).first;
      EXPECT_EQ(name, it->second.first) << "-" << letter << " is --" << name << " here but --" << it->second.first
                                        << " in " << it->second.second;
      if (letter == 'h' || letter == 'V') continue;
      // Every other option with a letter takes a value: asked without one,
      // the program names the option both ways.
      const auto short_form = run(w, c, {std::string("-") + letter});
      EXPECT_EQ(short_form.status, 2);
      EXPECT_EQ(short_form.err.rfind(std::string(c.name) + ": option requires an argument -- '" + letter + "'\n", 0),
                0u)
          << short_form.err;
      const auto long_form = run(w, c, {"--" + name});
      EXPECT_EQ(long_form.status, 2);
      EXPECT_EQ(long_form.err.rfind(std::string(c.name) + ": option '--" + name + "' requires an argument\n", 0), 0u)
          << long_form.err;
    }
  }
  EXPECT_EQ(meaning.at('j').first, "threads");
  EXPECT_EQ(lists["orbset-export"].letters.at('J'), "json");
  for (const char* program : {"orbset-deck", "orbset-export"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(lists[program].letters.at('p'), "params");
    EXPECT_EQ(lists[program].letters.at('m'), "map");
    for (const char* typing : {"halogens", "no-halogens", "methyl", "no-methyl"})
      EXPECT_EQ(lists[program].longs.count(typing), 1u) << typing;
  }
}

}  // namespace
