#include "input.hpp"

#include <algorithm>
#include <vector>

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

bool record_reader::read_line(std::string& out, bool& cut) {
  out.clear();
  cut = false;
  std::streambuf* sb = in_.rdbuf();
  bool any = false;
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in_.setstate(std::ios::eofbit);
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (out.size() < max_record_bytes) out += static_cast<char>(c);
    else cut = true;
  }
}

bool record_reader::next_smiles(record& r) {
  bool too_long = false;
  while (read_line(buf_, too_long)) {
    ++line_;
    if (too_long) {
      r.fmt = format::smiles;
      r.text = buf_.substr(0, 32) + "...";
      r.where = origin{file_, line_, 0, ""};
      r.refused = "a line of more than " + std::to_string(max_record_bytes) + " bytes";
      return true;
    }
    r.refused.clear();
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

namespace {

// A counts line: the fourth line of a record, "V2000" or "V3000" in
// columns 35 to 39.
bool counts_line(const std::string& line) {
  return line.size() >= 39 && (line.compare(34, 5, "V2000") == 0 || line.compare(34, 5, "V3000") == 0);
}

}  // namespace

bool record_reader::next_sd(record& r) {
  r.text.clear();
  r.refused.clear();
  std::size_t bytes = 0;  // the record's, kept or not
  long first = 0;
  bool any = false;
  std::string name;
  // Lines since this record's "M  END": a counts line among them means the
  // "$$$$" is missing and the next record began three lines before it.
  std::vector<std::string> after_end;
  std::size_t after_bytes = 0;
  bool ended = false;
  auto take = [&](const std::string& line, long number) {
    if (first == 0) {
      first = number;
      name = trim(line);
    }
    if (!trim(line).empty()) any = true;
    bytes += line.size() + 1;
    if (bytes > max_record_bytes) {
      if (r.refused.empty()) {
        r.refused = "a record of more than " + std::to_string(max_record_bytes) + " bytes";
        r.text.clear();
        r.text.shrink_to_fit();
      }
      return;
    }
    r.text += line;
    r.text += '\n';
  };
  auto done = [&] {
    r.fmt = format::sd;
    r.where = origin{file_, first, ++records_, name};
    return true;
  };
  for (;;) {
    std::string line;
    long number;
    if (!carried_.empty()) {
      line = std::move(carried_.front());
      carried_.erase(carried_.begin());
      number = line_ - static_cast<long>(carried_.size());
    } else {
      bool cut = false;
      if (!read_line(buf_, cut)) break;
      ++line_;
      line = buf_;
      if (cut) bytes = max_record_bytes;  // the record cannot be kept
      number = line_;
    }
    std::string t = line;
    while (!t.empty() && space(t.back())) t.pop_back();
    if (t == "$$$$") {
      for (const std::string& l : after_end) take(l, 0);
      return done();
    }
    if (!ended) {
      take(line, number);
      if (t == "M  END") ended = true;
      continue;
    }
    if (bytes + after_bytes + line.size() + 1 > max_record_bytes) {
      // Too long to be kept: no longer looked at for the next record.
      for (const std::string& l : after_end) take(l, 0);
      after_end.clear();
      after_bytes = 0;
      take(line, number);
      continue;
    }
    after_bytes += line.size() + 1;
    after_end.push_back(line);
    if (counts_line(line) && after_end.size() >= 4) {
      // The header of the next record: give its four lines back.
      const std::size_t start = after_end.size() - 4;
      for (std::size_t k = 0; k < start; ++k) take(after_end[k], 0);
      carried_.assign(after_end.begin() + static_cast<long>(start), after_end.end());
      return done();
    }
  }
  for (const std::string& l : after_end) take(l, 0);
  // A last record without its "$$$$" still counts; blank lines after the
  // last record do not.
  if (!any) return false;
  return done();
}

}  // namespace orbset::deck
