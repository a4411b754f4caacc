// IL scanner: takes the current line apart element by element. Every routine that takes S by
// reference removes what it returns from the front of S and advances the column counter.
#pragma once

#include "compiler/compile_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvo {

bool IsWhitespace(char c);    // tab, blank
bool IsWordChar(char c);      // 0-9 A-Z _ a-z
bool IsSeparatorChar(char c); // ! # $ % & ( ) * + , - . : < = > |

std::string SkipWhitespace(TCompileContext& C, std::string& S);
// One comment at the very front of S: a block comment "(* *)" on this line, then a "//" rest.
std::string SkipComment(TCompileContext& C, std::string& S);
std::string GetNextElement(TCompileContext& C, std::string& S);
// As GetNextElement; characters of CS continue a word element after its first character.
std::string GetNextElementX(TCompileContext& C, std::string& S, std::string_view CS);

// Blanks, one comment, blanks.
void SkipBlanksAndComment(TCompileContext& C, std::string& S);
// The rest of the line may hold one comment and blanks only.
void ExpectEndOfLine(TCompileContext& C, std::string& S);

bool IsIdent(const TCompileContext& C, std::string_view S);
// Row of the keyword table the compiler treats word as, or 0: the names of function block members
// and one-letter names (except the instructions S and R) are ordinary identifiers.
int FindCompilerKeyword(std::string_view word);
// A word no name may take: a keyword of the table other than the ordinary names above.
bool IsReservedWord(std::string_view word);
bool AlreadyDefined(const std::vector<std::string>& Ident1, const std::vector<std::string>* Ident2,
                    std::string_view S);
// Index 0..19 in the IEC type table, -1 if no type name; a known unsupported type fails.
int32_t FindIECType(std::string_view ATypeName);

// A source line without the CR of a CRLF line end.
std::string_view StripLineEnd(std::string_view line);

// The lines of a source without line ends, every comment replaced by blanks of the same length
// (columns stay), so comments may span lines. A "(*" without "*)" up to the end of the text
// fails at its position.
std::vector<std::string> LinesWithoutComments(TCompileContext& C, const std::vector<std::string>& text);

// The message for a keyword of a construct the compiler does not support (yet).
std::string UnsupportedKeywordMessage(std::string_view word);

// Removes the character c from the front of S; false if S does not start with it.
bool SkipChar(TCompileContext& C, std::string& S, char c);

// Fails if name is a reserved word ("'LINT' is a reserved word and cannot name a variable", what
// naming the kind of name) or is no identifier.
void CheckName(const TCompileContext& C, std::string_view name, const char* what);

} // namespace korvo
