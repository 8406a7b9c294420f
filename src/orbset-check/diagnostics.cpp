#include "orbset-check/diagnostics.hpp"

namespace orbset::check {

bool findings::errors() const {
  if (had_error) return true;
  for (const diagnostic& d : all)
    if (d.sev == severity::error) return true;
  return false;
}

bool findings::warnings() const {
  if (had_warning) return true;
  for (const diagnostic& d : all)
    if (d.sev == severity::warning) return true;
  return false;
}

int findings::status() const { return errors() ? 2 : warnings() ? 1 : 0; }

namespace {

const char* word(severity s) {
  switch (s) {
    case severity::error:
      return "error";
    case severity::warning:
      return "warning";
    case severity::note:
      break;
  }
  return "note";
}

// A column is one byte. Control bytes other than TAB would move or hide the
// rest of the line on a terminal, so they show as '?'; a TAB stays, and the
// caret line repeats it, so that both lines expand it alike.
char visible(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (c == '\t') return c;
  return u < 32 || u == 127 ? '?' : c;
}

}  // namespace

void print(std::ostream& os, std::string_view file, const diagnostic& d) {
  os << file << ':' << d.line << ':' << d.col << ": " << word(d.sev) << ": " << d.message << '\n';
  std::string shown, caret;
  for (char c : d.card) shown += visible(c);
  for (int i = 1; i < d.col; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    caret += k < d.card.size() && d.card[k] == '\t' ? '\t' : ' ';
  }
  caret += '^';
  for (int i = 1; i < d.len; ++i) caret += '~';
  os << ' ' << shown << "\n " << caret << '\n';
}

}  // namespace orbset::check
