// The report writer: whole lines ending in CR LF, collected in a fixed buffer
// and written to the report file when the buffer fills and at every end of a
// run. Nothing else writes to the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/engine/failure.hpp"
#include "run/engine/lines.hpp"

namespace orbset {

class report final : public line_sink {
 public:
  // fd is the open report; writable is false when only read access was
  // obtained, which makes the first write an error stop. fd < 0 formats the
  // text and throws it away (benchmarks of the whole run in memory). name is
  // the file name the messages give.
  report(int fd, bool writable, const char* name = report_name);
  // A report that keeps its text: every write-out appends to *text.
  explicit report(std::string* text);
  report(const report&) = delete;
  report& operator=(const report&) = delete;

  // Removes any old text of the file; called as the first line is written,
  // so that a report which cannot be written is left as it was.
  void replace();

  void putlin(std::string_view text) override;
  // Whole lines, each with its CR LF: the same bytes and the same writes
  // as putlin() of each line.
  void putlines(std::string_view lines);
  // One blank and k in 11 columns.
  void intlin(std::int32_t k) override;
  // count values read at v, v + stride, ...: one blank, then fields of width
  // w with d decimals, per fields to a line; an empty list is an empty line.
  void rowlin(const float* v, int count, int stride, int w, int d, int per) override;

  // Writes out every buffered line; a refused write is a run_failure.
  void flush();
  // The same for the signal end: only write(2), errors ignored.
  void flush_quietly() noexcept;

  const char* name() const { return name_; }

  // Bytes handed to the writer so far (for tests and benchmarks).
  std::uint64_t written() const { return total_ + used_; }

 private:
  void need(std::size_t len);
  void write_out();
  std::string writing() const;

  int fd_;
  bool writable_;
  const char* name_;
  std::string* text_ = nullptr;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
  char buf_[1 << 16];
};

}  // namespace orbset
