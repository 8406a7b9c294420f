// An output of a companion program: standard output, a file that appears
// only when complete, or something that is not a plain file and is written
// in place.
//
// A file is written under a temporary name beside it and renamed over it at
// the end, so that a failed run leaves the old file or none, never half of a
// new one. Symbolic links are followed, so that the file a link names is
// replaced and the link stays, also when that file does not exist yet. What
// is not a plain file (a device such as /dev/null, a pipe, a fifo) is
// written in place, since renaming would replace it; so is a path through
// /proc (as /dev/stdout is), which names a file the process already has
// open: it is appended to, as the descriptor's owner left it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orbset::companion {

class output {
 public:
  // Where a failure happened: making the file (or the temporary one),
  // writing, flushing and closing it, or renaming it into place.
  enum class stage { none, create, write, replace };

  output() = default;
  output(const output&) = delete;
  output& operator=(const output&) = delete;
  ~output();

  // path "" or "-" is standard output. False on failure, see failed_at()
  // and error().
  bool open(const std::string& path);
  // False once a write has failed; the output is then left as it was.
  bool write(std::string_view text);
  // Flushes, closes and renames into place. Standard output is flushed
  // and left open.
  bool commit();
  // commit() in two steps, for outputs that are to appear together: finish
  // flushes and closes (where a full disk shows), place renames the
  // finished file into place.
  bool finish();
  bool place();
  // Removes the temporary file, if any.
  void abandon();

  bool is_stdout() const { return to_stdout_; }
  const std::string& path() const { return path_; }
  // The temporary file being written, empty when there is none.
  const std::string& temporary() const { return temp_; }
  // The file a finished output replaces, empty when it is written in place.
  const std::string& target() const { return target_; }
  stage failed_at() const { return stage_; }
  int error() const { return error_; }  // errno of the failure

 private:
  bool fail(stage s, int error);

  std::FILE* f_ = nullptr;
  std::string path_, target_, temp_;  // as named, the file replaced, its temporary
  stage stage_ = stage::none;
  bool to_stdout_ = false;
  int error_ = 0;
};

}  // namespace orbset::companion
