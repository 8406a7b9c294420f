/*
 * Turns a table of options into getopt_long's two inputs, a letter string and a long-option array,
 * and passes what getopt returns to the caller's handler. Help and version are only noted during
 * the loop, while a getopt complaint or a non-empty string from the handler ends the reading at
 * once as a usage error. The result then goes to answer, which prints what the request calls for
 * or, for a run, gives nothing so that the program continues. Parsing uses getopt's global state,
 * so two readings must not overlap.
 */
#include "companion/command_line.hpp"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orbset::companion {

namespace {

constexpr cli_option help_option{"help", 'h', false};
constexpr cli_option version_option{"version", 'V', false};

// Keys 2 to 255 double as getopt letters; 1 marks an operand, and keys from 256 on have only a
// long name.
bool short_letter(int key) { return key > operand_key && key < long_key; }

const cli_option* find_key(std::span<const cli_option> options, int key) {
  for (const cli_option& o : options)
    if (o.key == key) return &o;
  return nullptr;
}

// The words for getopt's '?': an unknown letter, a long option that is
// unknown or ambiguous, or one that takes no value given one. arg is the
// argument getopt was reading.
std::string bad_option(std::span<const cli_option> options, std::string_view arg, int optopt_seen) {
  if (!arg.starts_with("--"))
    return "invalid option -- '" + std::string(1, static_cast<char>(optopt_seen)) + "'";
  // getopt leaves the option's key in optopt when a value was refused, and 0 when the name was
  // unknown or ambiguous.
  if (const cli_option* o = optopt_seen != 0 ? find_key(options, optopt_seen) : nullptr)
    return "option '--" + std::string(o->name) + "' doesn't allow an argument";
  // For "--foo=3" the '=' is at 5, so 3 characters are taken; without one, npos - 2 is still huge
  // and substr stops at the end.
  const std::string_view given = arg.substr(2, arg.find('=') - 2);
  std::string possibilities;
  int matches = 0;
  for (const cli_option& o : options)
    if (std::string_view(o.name).starts_with(given)) {
      ++matches;
      possibilities += " '--" + std::string(o.name) + "'";
    }
  if (matches > 1) return "option '--" + std::string(given) + "' is ambiguous; possibilities:" + possibilities;
  return "unrecognized option '--" + std::string(given) + "'";
}

}  // namespace

cli_result read_command_line(int argc, char** argv, std::span<const cli_option> own,
                             const cli_handler& handle) {
  std::vector<cli_option> options(own.begin(), own.end());
  options.push_back(help_option);
  options.push_back(version_option);

  // '-': operands come back in place, as key 1, whatever POSIXLY_CORRECT
  // says; ':': a missing value is told apart from an unknown option.
  std::string letters = "-:";
  std::vector<option> table;
  for (const cli_option& o : options) {
    if (short_letter(o.key)) {
      letters += static_cast<char>(o.key);
      if (o.value) letters += ':';
    }
    table.push_back({o.name, o.value ? required_argument : no_argument, nullptr, o.key});
  }
  // getopt_long finds the end of the table by this all-zero entry.
  table.push_back({nullptr, 0, nullptr, 0});

  cli_result result;
  bool help = false, version = false;
  auto fail = [&](std::string error) {
    result.request = cli_request::usage_error;
    result.error = std::move(error);
    return result;
  };
  // Silences getopt's own messages, since the wording is built here.
  opterr = 0;
  optind = 0;  // a fresh start, also for a second reading in one process
  for (;;) {
    // The argument getopt is reading; a cluster such as -Vx stays at its
    // index until its last letter.
    const int at = optind == 0 ? 1 : optind;
    const int c = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr);
    if (c == -1) break;
    const std::string_view arg = at < argc ? argv[at] : "";
    std::string error;
    switch (c) {
      case 'h': help = true; break;
      case 'V': version = true; break;
      case ':':
        if (arg.starts_with("--")) {
          const cli_option* o = find_key(options, optopt);
          return fail("option '--" + std::string(o ? o->name : "") + "' requires an argument");
        }
        return fail("option requires an argument -- '" + std::string(1, static_cast<char>(optopt)) + "'");
      case '?': return fail(bad_option(options, arg, optopt));
      // Operands arrive here too: getopt's key 1 for them equals operand_key, so the handler gets
      // c unchanged.
      default: error = handle(c, optarg ? optarg : ""); break;
    }
    if (!error.empty()) return fail(std::move(error));
  }
  // After "--": the rest are operands.
  for (; optind < argc; ++optind)
    if (std::string error = handle(operand_key, argv[optind]); !error.empty()) return fail(std::move(error));
  // Help beats version in either order, so "-V -h" asks for help; the handler has by then already
  // seen the program's own options.
  result.request = help ? cli_request::help : version ? cli_request::version : cli_request::run;
  return result;
}

std::optional<int> answer(const cli_program& program, const cli_result& result) {
  switch (result.request) {
    case cli_request::run: return std::nullopt;
    case cli_request::help: return write_answer(program, program.usage);
    case cli_request::version: return write_answer(program, std::string(program.name) + " " + program.version + "\n");
    case cli_request::usage_error: return usage_error(program, result.error);
  }
  return usage_status;
}

int write_answer(const cli_program& program, std::string_view text) {
  // Cleared so that a failure that sets no errno prints no stale cause.
  errno = 0;
  // The flush brings out an error that buffering would hide until after status 0 was returned.
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return 0;
  const int e = errno;
  std::fprintf(stderr, "%s: write error%s%s\n", program.name, e ? ": " : "", e ? std::strerror(e) : "");
  return usage_status;
}

int usage_error(const cli_program& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.name, message.c_str(),
               program.name);
  return usage_status;
}

}  // namespace orbset::companion
