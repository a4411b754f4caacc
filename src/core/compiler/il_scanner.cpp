// IL scanner: character classes, comments, elements, identifiers and type names.
#include "compiler/il_scanner.h"

#include "model/plc_types.h"

namespace korvo {

// Scans IL text at the level of characters and elements for the compiler. Routines that remove
// text from the front of a line add its length to C.ACHINDEX, except the '//' branch of
// SkipComment, which clears the rest without advancing; this keeps error positions equal to source
// columns. LinesWithoutComments is a pass over the whole text that blanks comments before lines
// are scanned, while SkipComment handles one comment left at the front of a line. Name checks
// combine IsIdent with the keyword table, where IsOrdinaryName turns member names of standard
// function blocks and some one-letter words back into plain identifiers.
bool IsWhitespace(char c) {
    return c == '\t' || c == ' ';
}

bool IsWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsSeparatorChar(char c) {
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case ':':
    case '<':
    case '=':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

namespace {
// Removes the first n characters of S and returns them. An n of 0 returns an empty string and
// leaves the column unchanged.
std::string TakeFront(TCompileContext& C, std::string& S, size_t n) {
    std::string r = S.substr(0, n);
    S.erase(0, n);
    C.ACHINDEX += int32_t(n);
    return r;
}
} // namespace

std::string SkipWhitespace(TCompileContext& C, std::string& S) {
    size_t n = 0;
    while (n < S.size() && IsWhitespace(S[n]))
        ++n;
    return TakeFront(C, S, n);
}

std::string SkipComment(TCompileContext& C, std::string& S) {
    std::string text;
    if (S.size() >= 2 && S[0] == '(' && S[1] == '*') {
        // The search starts at index 2 so '(*)' does not close itself. For '(* a *) LD x' the text
        // returned is ' a ', S becomes ' LD x' and the column advances by 7.
        size_t end = S.find("*)", 2);
        if (end == std::string::npos)
            C.Fail("'*)' (end of comment) expected");
        text = S.substr(2, end - 2);
        TakeFront(C, S, end + 2);
    }
    // Checked after the block comment, so '(* a *)// b' removes both and returns ' b'.
    if (S.size() >= 2 && S[0] == '/' && S[1] == '/') {
        text = S.substr(2); // a line comment does not advance the column
        S.clear();
    }
    return text;
}

// A word element starts with a digit, letter or underscore and runs on over word characters and
// those of CS. Any other start takes a run of separator characters, so ':=' or '=>' is one
// element. A first character that is neither, such as a blank or ';', yields an empty element and
// leaves S as is. With CS '#+-', the text 'INT#-5,' gives 'INT#-5'.
std::string GetNextElementX(TCompileContext& C, std::string& S, std::string_view CS) {
    if (S.empty())
        return {};
    size_t n = 0;
    if (IsWordChar(S[0])) {
        n = 1;
        while (n < S.size() && (IsWordChar(S[n]) || CS.find(S[n]) != std::string_view::npos))
            ++n;
    } else {
        while (n < S.size() && IsSeparatorChar(S[n]))
            ++n;
    }
    return TakeFront(C, S, n);
}

std::string GetNextElement(TCompileContext& C, std::string& S) {
    return GetNextElementX(C, S, {});
}

void SkipBlanksAndComment(TCompileContext& C, std::string& S) {
    SkipWhitespace(C, S);
    SkipComment(C, S);
    SkipWhitespace(C, S);
}

void ExpectEndOfLine(TCompileContext& C, std::string& S) {
    SkipBlanksAndComment(C, S);
    if (!S.empty())
        C.Fail(msg::EndOfLineExpected);
}

// '_x1' passes, while '1a', 'a__b' and 'a-b' fail. Reserved words are accepted only while
// C.COMPILINGSTANDARDIL is set.
bool IsIdent(const TCompileContext& C, std::string_view S) {
    if (S.empty())
        return false;
    char first = S[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_'))
        return false;
    for (char c : S)
        if (!IsWordChar(c))
            return false;
    if (S.find("__") != std::string_view::npos)
        return false;
    return C.COMPILINGSTANDARDIL || !IsReservedWord(S);
}

namespace {
// Keywords of the table that are names of function block members or one-letter names: ordinary
// identifiers wherever a name may stand. S and R stay instructions at the start of a line.
bool IsOrdinaryName(const TKeyword& k) {
    if (k.Group == KG_STDFB_OP)
        return true;
    if (k.Group != KG_RESERVED)
        return false;
    static constexpr std::string_view names[] = {"CV", "ET", "L",  "N",  "P",  "Q",
                                                 "Q1", "QD", "QU", "DS", "SD", "SL"};
    for (std::string_view n : names)
        if (n == k.Name)
            return true;
    return false;
}
} // namespace

int FindCompilerKeyword(std::string_view word) {
    int kw = FindKeyword(word);
    // A row found for a keyword that is an ordinary name maps to 0, the same as an unknown word.
    return kw > 0 && IsOrdinaryName(KEYWORDS[size_t(kw)]) ? 0 : kw;
}

bool IsReservedWord(std::string_view word) {
    int kw = FindCompilerKeyword(word);
    if (kw == 0)
        return false;
    const TKeyword& k = KEYWORDS[size_t(kw)];
    // The one-letter instructions S and R are exempt, so they stay usable as names. At the start
    // of a line FindCompilerKeyword still returns their row.
    return !(k.Group == KG_AWLCMD && word.size() == 1); // S, R
}

void CheckName(const TCompileContext& C, std::string_view name, const char* what) {
    // Checked before IsIdent so a reserved word gets the message naming it rather than the generic
    // invalid-identifier one.
    if (!C.COMPILINGSTANDARDIL && IsReservedWord(name))
        C.Fail("'" + std::string(name) + "' is a reserved word and cannot name " + what);
    if (!IsIdent(C, name))
        C.Fail(msg::InvalidIdentifier);
}

std::string UnsupportedKeywordMessage(std::string_view word) {
    // The comparison ignores case; any other word gets the generic not-supported message.
    const std::string u = UpperCase(word);
    if (u == "VAR_GLOBAL" || u == "VAR_EXTERNAL" || u == "VAR_ACCESS")
        return u + " is not supported yet: declare the variable in the PROGRAM and pass it as an input";
    if (u == "STRUCT" || u == "END_STRUCT" || u == "TYPE" || u == "END_TYPE")
        return "Data type declarations (TYPE, STRUCT) are not supported yet";
    if (u == "ARRAY")
        return "ARRAY is not supported yet";
    if (u == "STRING" || u == "WSTRING")
        return "STRING variables and operations are not supported yet";
    return msg::KeywordNotSupported;
}

bool SkipChar(TCompileContext& C, std::string& S, char c) {
    if (S.empty() || S[0] != c)
        return false;
    S.erase(0, 1);
    ++C.ACHINDEX;
    return true;
}

std::vector<std::string> LinesWithoutComments(TCompileContext& C, const std::vector<std::string>& text) {
    std::vector<std::string> lines;
    lines.reserve(text.size());
    // Block comments may span lines: open carries the state from one line to the next, and
    // openLine and openColumn keep where the unclosed one began.
    bool open = false;
    int32_t openLine = 0, openColumn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string s(StripLineEnd(text[i]));
        size_t p = 0;
        while (p < s.size()) {
            if (open) {
                size_t end = s.find("*)", p);
                size_t stop = end == std::string::npos ? s.size() : end + 2;
                // Blanks and tabs inside a comment stay as they are and every other character
                // becomes a blank, so columns after the comment do not move.
                for (size_t k = p; k < stop; ++k)
                    if (!IsWhitespace(s[k]))
                        s[k] = ' ';
                p = stop;
                open = end == std::string::npos;
            } else if (s.compare(p, 2, "(*") == 0) {
                open = true;
                openLine = int32_t(i);
                openColumn = int32_t(p);
                s[p] = s[p + 1] = ' ';
                // "(*)" does not close itself: the end is looked for after the opening pair.
                p += 2;
            } else if (s.compare(p, 2, "//") == 0) {
                // A '//' is honoured only outside block comments; inside one it is blanked with
                // the rest of the comment.
                s.resize(p);
            } else {
                ++p;
            }
        }
        lines.push_back(std::move(s));
    }
    if (open) {
        // The error points at the unclosed '(*', not at the end of the text.
        C.ALINDEX = openLine;
        C.ACHINDEX = openColumn;
        C.Fail("'*)' (end of comment) expected");
    }
    return lines;
}

bool AlreadyDefined(const std::vector<std::string>& Ident1, const std::vector<std::string>* Ident2,
                    std::string_view S) {
    // Only entries stored in upper case can match, since S is upper-cased and compared exactly.
    std::string u = UpperCase(S);
    for (const std::string& e : Ident1)
        if (e == u)
            return true;
    if (Ident2)
        for (const std::string& e : *Ident2)
            if (e == u)
                return true;
    return false;
}

int32_t FindIECType(std::string_view ATypeName) {
    std::string u = UpperCase(ATypeName);
    // The standard's short names.
    if (u == "TOD")
        u = "TIME_OF_DAY";
    else if (u == "DT")
        u = "DATE_AND_TIME";
    for (int32_t i = IECTYPEFIRST; i <= IECTYPELAST; ++i)
        if (IECTYPES[size_t(i)].TypeName == u) {
            // A type the table knows but SUPPORTEDTYPES lacks throws instead of returning -1, so
            // -1 only means the name is no IEC type.
            if (!InSet(SUPPORTEDTYPES, i))
                throw ECompileError(msg::DataTypeNotSupported);
            return i;
        }
    return -1;
}

std::string_view StripLineEnd(std::string_view line) {
    // A trailing run of any mix of CR and LF is removed; other trailing blanks stay.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

} // namespace korvo
