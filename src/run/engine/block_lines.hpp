// The report lines of a run that are not a step's own: the marker lines that
// open every report, a block's heading and the echo of its matrix cards, its
// end line, and the lines after the last block.
#pragma once

#include "run/engine/lines.hpp"
#include "run/engine/state.hpp"

namespace orbset {

class report;

// The marker lines, first in every report: the report's old text is removed
// as the first of them is written.
void markers(report& out);
// The block's heading lines, and the echo of its matrix card i.
void heading(line_sink& out, const block_cards& c);
void echo(line_sink& out, const block_cards& c, int i);
// The line that ends the block.
void end_line(line_sink& out, const block_cards& c);
// The lines after the last block.
void closing(line_sink& out);

}  // namespace orbset
