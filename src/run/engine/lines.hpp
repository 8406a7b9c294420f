// Where the work of a block puts its report lines: the report file of a run,
// a report kept in memory, or nowhere at all for a block computed in memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace orbset {

class line_sink {
 public:
  // One line; its line end is the sink's business.
  virtual void putlin(std::string_view text) = 0;
  // One blank and k in 11 columns.
  virtual void intlin(std::int32_t k) = 0;
  // count values read at v, v + stride, ...: one blank, then fields of width
  // w with d decimals, per fields to a line; an empty list is an empty line.
  virtual void rowlin(const float* v, int count, int stride, int w, int d, int per) = 0;

 protected:
  line_sink() = default;
  ~line_sink() = default;
  line_sink(const line_sink&) = default;
  line_sink& operator=(const line_sink&) = default;
};

// Takes every line and formats none of them: for a block whose results are
// read from its arrays. Formatting a field raises no flag a block reports,
// so skipping it changes no result.
class no_lines final : public line_sink {
 public:
  void putlin(std::string_view) override {}
  void intlin(std::int32_t) override {}
  void rowlin(const float*, int, int, int, int, int) override {}
};

}  // namespace orbset
