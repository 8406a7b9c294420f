// The grammar of the numeric fields of the deck: the characters one field
// took (at most its width, no comma, no line end) and the value they give.
//
// Both readings are the plain form: the field's text, checked against the
// grammar, is rewritten as the canonical text of the same number (blanks
// gone, no plus sign, a digit on every significand, "e" for any exponent
// letter) and converted by std::from_chars, which rounds correctly. The
// faster reading of real fields is in deck_fields_fast.hpp.
#pragma once

namespace orbset {

// An integer field of the order card: blanks anywhere, an optional sign that
// is not the last character, digits; no digit at all reads as 0. False when
// the field is bad or its value does not fit an int.
bool intval(const char* s, int len, int& out);

// A real field of a matrix card, rounded once to 32 bits (ties to even, and
// correctly into the subnormals). Blanks anywhere; an optional sign; a
// significand of digits with at most one point; an exponent opened by E, D
// or Q (either case, its own sign optional) or by a bare sign, whose digits
// may be absent after a sign (exponent 0). Blank or a sign alone is +0; a
// significand without digits is zero of the field's sign. Beyond the range
// the value is the infinity or the zero of its sign. "inf" and "nan" in any
// case, with a sign, "nan" optionally followed by "()", then only blanks
// (after which letters and digits are passed over). False when the field is
// bad or longer than 19 characters. Raises no floating-point flag but
// inexact.
bool realval(const char* s, int len, float& out);

}  // namespace orbset
