#include "output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace orbset::deck {

namespace {

namespace fs = std::filesystem;

bool is_stdout(const std::string& path) { return path.empty() || path == "-"; }

// What an output names: the file it reaches when that exists, else the
// path it would be created at.
struct identity {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  bool device = false;  // a character device: a terminal, /dev/null
  std::string path;
};

identity identify(const std::string& name) {
  identity id;
  struct stat st;
  const int r = is_stdout(name) ? ::fstat(STDOUT_FILENO, &st) : ::stat(name.c_str(), &st);
  if (r == 0) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.device = S_ISCHR(st.st_mode);
    return id;
  }
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  id.path = ec ? name : p.lexically_normal().string();
  return id;
}

}  // namespace

bool same_output(const std::string& deck, const std::string& map) {
  const identity a = identify(deck), b = identify(map);
  if (a.exists != b.exists) return false;
  if (a.exists) return a.dev == b.dev && a.ino == b.ino && !a.device;
  return a.path == b.path;
}

std::string output::failure() const {
  const std::string shown = out_.is_stdout() ? "standard output" : out_.path();
  return "cannot write " + shown + ": " + std::strerror(out_.error());
}

bool output::open(const std::string& path, std::string& err) {
  if (out_.open(path)) return true;
  err = failure();
  return false;
}

bool output::commit(std::string& err) {
  if (out_.commit()) return true;
  err = failure();
  return false;
}

bool commit_both(output& deck, output& map, std::string& err) {
  // Writing is where a full disk or a failing device shows; both are
  // written out before either replaces anything.
  if (!deck.out_.finish()) {
    err = deck.failure();
    map.abandon();
    return false;
  }
  if (!map.out_.finish()) {
    err = map.failure();
    deck.abandon();
    return false;
  }
  // The old deck is kept under a second name until the map is in place too,
  // so that a map that cannot be renamed leaves the old pair as it was.
  const std::string& target = deck.out_.target();
  std::string kept;
  bool had_old = false;
  if (!deck.temporary().empty()) {
    struct stat st;
    had_old = ::lstat(target.c_str(), &st) == 0;
    if (had_old) {
      kept = deck.temporary() + ".old";
      ::unlink(kept.c_str());
      if (::link(target.c_str(), kept.c_str()) != 0) kept.clear();
    }
  }
  if (!deck.out_.place()) {
    err = deck.failure();
    if (!kept.empty()) ::unlink(kept.c_str());
    map.abandon();
    return false;
  }
  if (!map.out_.place()) {
    err = map.failure();
    if (!kept.empty()) ::rename(kept.c_str(), target.c_str());
    else if (!had_old && !target.empty()) ::unlink(target.c_str());
    return false;
  }
  if (!kept.empty()) ::unlink(kept.c_str());
  return true;
}

}  // namespace orbset::deck
