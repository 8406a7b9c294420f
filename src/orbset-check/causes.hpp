// The cause of a refused field in words, and the look of a card: what a
// person most likely typed, judged from the characters alone.
#pragma once

#include <string>
#include <string_view>

namespace orbset::check {

// Why an integer field (3 columns of the order card) is refused.
std::string bad_integer(std::string_view text);
// Why a real field (5 columns of a matrix card) is refused.
std::string bad_real(std::string_view text);

// A card that reads like words: a run of two or more letters that is not
// INF or NAN, or a letter where a number would begin.
bool looks_like_title(std::string_view card);
// A card of numbers and blanks only, such as a matrix card.
bool looks_numeric(std::string_view card);
// A card with nothing but blanks on it.
bool blank(std::string_view card);

// A byte as a person would name it: 'x', a TAB character, byte 0x1A.
std::string named(char c);

}  // namespace orbset::check
