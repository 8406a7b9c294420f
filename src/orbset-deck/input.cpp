#include "input.hpp"

#include <algorithm>

namespace orbset::deck {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && space(s[b])) ++b;
  while (e > b && space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::optional<format> format_of(const std::string& path) {
  std::string p = path;
  std::transform(p.begin(), p.end(), p.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  for (const char* e : {".smi", ".smiles", ".txt"})
    if (p.ends_with(e)) return format::smiles;
  for (const char* e : {".sdf", ".mol", ".sd"})
    if (p.ends_with(e)) return format::sd;
  return std::nullopt;
}

bool record_reader::next(record& r) { return fmt_ == format::smiles ? next_smiles(r) : next_sd(r); }

bool record_reader::next_smiles(record& r) {
  while (std::getline(in_, buf_)) {
    ++line_;
    std::string s = trim(buf_);
    if (s.empty() || s[0] == '#') continue;
    std::size_t cut = 0;
    while (cut < s.size() && !space(s[cut])) ++cut;
    r.fmt = format::smiles;
    r.text = s.substr(0, cut);
    r.where = origin{file_, line_, 0, trim(s.substr(cut))};
    return true;
  }
  return false;
}

bool record_reader::next_sd(record& r) {
  r.text.clear();
  long first = 0;
  bool any = false;
  std::string name;
  while (std::getline(in_, buf_)) {
    ++line_;
    if (first == 0) {
      first = line_;
      name = trim(buf_);
    }
    std::string t = buf_;
    while (!t.empty() && space(t.back())) t.pop_back();
    if (t == "$$$$") {
      r.fmt = format::sd;
      r.where = origin{file_, first, ++records_, name};
      return true;
    }
    if (!t.empty()) any = true;
    r.text += buf_;
    r.text += '\n';
  }
  // A last record without its "$$$$" still counts; blank lines after the
  // last record do not.
  if (!any) return false;
  r.fmt = format::sd;
  r.where = origin{file_, first, ++records_, name};
  return true;
}

}  // namespace orbset::deck
