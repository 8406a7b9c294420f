// The command line every companion program reads the same way: GNU
// getopt_long underneath, -h/--help and -V/--version in each program, one
// letter for one meaning across the programs, and usage errors worded and
// answered alike (the message on standard error, the "Try ... --help" line,
// exit status 2).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orbset::companion {

// The exit status of a usage error, and of a failed write of the help or
// version text.
inline constexpr int usage_status = 2;

// One option a program takes. key is what the program's handler receives:
// the option's short letter where it has one, else a key from long_key on.
// 'h' and 'V' are the reader's own.
struct cli_option {
  const char* name;  // the long name, without "--"
  int key;
  bool value;  // takes a value: --name=V, --name V, -xV, -x V
};

// The key an operand (a file name) comes with.
inline constexpr int operand_key = 1;

// Keys of long options without a letter. The typing options orbset-deck and
// orbset-export share come first; a program's own start at own_long_key.
enum : int {
  long_key = 256,
  halogens_key = long_key,
  no_halogens_key,
  methyl_key,
  no_methyl_key,
  own_long_key = long_key + 64,
};

// The options that type a structure, the same in every program that types
// one: -p, --params=SET and the halogen and methyl switches.
inline constexpr cli_option typing_options[] = {
    {"params", 'p', true},
    {"halogens", halogens_key, false},
    {"no-halogens", no_halogens_key, false},
    {"methyl", methyl_key, false},
    {"no-methyl", no_methyl_key, false},
};

// Takes one option (key, value) or one operand (operand_key, the operand)
// in command-line order; returns the usage error's text, or nothing.
using cli_handler = std::function<std::string(int key, std::string_view value)>;

enum class cli_request { run, help, version, usage_error };

struct cli_result {
  cli_request request = cli_request::run;
  std::string error;  // the usage error, without the program's name
};

// Reads argv[1..argc) against options. Options and operands may come in any
// order, and operands reach the handler in the order given whatever
// POSIXLY_CORRECT says; "--" makes the rest operands. The whole line is
// read: the first usage error wins, then --help, then --version.
cli_result read_command_line(int argc, char** argv, std::span<const cli_option> options,
                             const cli_handler& handle);

struct cli_program {
  const char* name;     // "orbset-deck"
  const char* usage;    // the --help text
  const char* version;  // the version --version prints after the name
};

// Answers a request that ends the program: the help or version text on
// standard output (status 0, or 2 when it cannot be written), or the usage
// error on standard error (status 2). Nothing for a run.
std::optional<int> answer(const cli_program& program, const cli_result& result);

// Writes text to standard output, as the answer to an option that prints
// and exits does: 0, or usage_status when it cannot be written, with the
// cause on standard error.
int write_answer(const cli_program& program, std::string_view text);

// A usage error found once the line is read (two decks, say): the message
// and the "Try" line on standard error; gives usage_status.
int usage_error(const cli_program& program, const std::string& message);

}  // namespace orbset::companion
