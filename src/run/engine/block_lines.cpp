#include "run/engine/block_lines.hpp"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "run/engine/failure.hpp"
#include "run/engine/report/report.hpp"
#include "run/engine/report/report_fields.hpp"

namespace orbset {

namespace {

constexpr int jkl = 900;  // shown on both marker lines

// A line made of the given pieces, put together on the stack: the heading
// lines of every block, without a heap allocation each. The longest is the
// title line, 23 + title_len characters.
void joined(line_sink& out, std::initializer_list<std::string_view> parts) {
  char line[23 + title_len];
  std::size_t len = 0;
  for (const std::string_view part : parts) {
    std::memcpy(line + len, part.data(), part.size());
    len += part.size();
  }
  out.putlin({line, len});
}

void orderline(line_sink& out, int n, int ne) {
  char fn[2], fe[2];
  intfld(n, 2, fn);
  intfld(ne, 2, fe);
  joined(out, {"0ORDER =", {fn, 2}, ";    NO.OF ELECTS =", {fe, 2}});
}

}  // namespace

void markers(report& out) {
  try {
    out.replace();
    out.intlin(jkl);
  } catch (run_failure& f) {
    f.where = std::string("while writing the first marker line of ") + out.name();
    throw;
  }
  out.intlin(jkl);
}

void heading(line_sink& out, const block_cards& c) {
  const std::string_view title(c.title, title_len);
  out.putlin("1");
  joined(out, {" HUECKEL CALCULATION ON", title});
  orderline(out, c.n, c.ne);
  out.putlin("0INPUT ENERGY MATRIX");
}

void echo(line_sink& out, const block_cards& c, int i) { out.rowlin(c.a.at(i, 1), i, nmax, 6, 2, 22); }

void end_line(line_sink& out, const block_cards& c) {
  joined(out, {"0END OF ", std::string_view(c.title, title_len)});
}

void closing(line_sink& out) {
  out.putlin({});
  out.putlin({});
  out.putlin({});
  out.putlin("     THAT'S YER LOT, MATE!");
}

}  // namespace orbset
