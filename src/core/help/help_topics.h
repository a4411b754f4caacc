// Context help without the help viewer: which index keywords F1 tries for a word of IL text or
// for a message the program has shown. Each function returns candidates, most specific first;
// the caller takes the first one the manual's index knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvo {

// The IL word at Column (counted from 0) of Line: an identifier or instruction name (letters,
// digits, '_'), with a leading '%' of a direct address and a typed literal's "TYPE#value";
// ")" when the caret is at a closing parenthesis. The caret may also sit right after the word.
// "" when there is none.
std::string HelpWordAt(std::string_view Line, size_t Column);

// Keywords to try for a word of IL text: the word as written, in upper case (IL ignores case),
// for "AND(" the instruction "AND", for a typed literal its type ("T#5s" gives TIME), for a
// direct address its area ("%IX0.1" gives "%IX" and "%I").
std::vector<std::string> WordKeywordCandidates(std::string_view Word);

// The fixed part of a message as a program text defines it: up to its first variable part
// ("%s", "%d") or its end, and when a ": " comes before that variable part, only what precedes
// it; without trailing blanks and ':'.
// "Data type mismatch:   CR is %s, expected %s" gives "Data type mismatch".
std::string MessageFixedPart(std::string_view Message);

// Keywords to try for a message as shown: without the "Runtime error: " prefix and the
// compiler's " in file F in line L at column C" suffix, then ever shorter leading word groups
// (at least two words), each also without trailing ':' or ','. So "Data type mismatch:   CR is
// INT, expected BOOL" finds "Data type mismatch" and "Modifier "(" not allowed with JMP" finds
// "Modifier "(" not allowed with".
std::vector<std::string> MessageKeywordCandidates(std::string_view Message);

} // namespace korvo
