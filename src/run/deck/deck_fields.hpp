// The grammar of the numeric fields of the deck: the characters one field
// took (at most its width, no comma, no line end) and the value they give.
#pragma once

namespace orbset {

// An integer field of the order card. False when the field is bad.
bool intval(const char* s, int len, int& out);

// A real field of a matrix card, rounded once to 32 bits. False when bad.
bool realval(const char* s, int len, float& out);

// realval by its general reading alone, without the shortcut it takes for a
// plain decimal; the tests hold realval to it.
bool realval_general(const char* s, int len, float& out);

}  // namespace orbset
