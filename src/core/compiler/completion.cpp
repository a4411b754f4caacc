/*
 * Offers completions for the word at the caret by reading the raw lines, so no compile is needed.
 * CompleteAt walks back from the caret over word characters and dots to find the typed word. It
 * then picks one source: the inputs and outputs of a function block instance when the word holds a
 * dot, or types after ':' inside a VAR block. Otherwise it offers instructions at the start of a
 * line and declared variables after one. DeclaredVariables parses VAR blocks on its own, so the
 * same parser reads the current POU and the texts of project function blocks. Every path ends in
 * Finish, which filters, sorts and deduplicates the candidates.
 */
#include "compiler/completion.h"

#include <algorithm>
#include <cctype>

namespace korvo {

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values, which
// is undefined behaviour.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The line without (* comments *); an unclosed comment runs to the end of the line.
std::string StripComments(const std::string& line) {
    // Each closed comment becomes one blank so the words on either side stay apart: "a(*x*)b"
    // gives "a b". The first "*)" after "(*" closes the comment, so comments do not nest.
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        if (line.compare(i, 2, "(*") == 0) {
            const size_t end = line.find("*)", i + 2);
            if (end == std::string::npos)
                break;
            out += ' ';
            i = end + 2;
            continue;
        }
        out += line[i++];
    }
    return out;
}

// A word is a maximal run of letters, digits, '_', '%' and '.'; every other character separates
// words and is dropped. Example: "a, b AT %IX0.1 : BOOL" gives a, b, AT, %IX0.1, BOOL, and "tmr.Q"
// stays one word.
std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        if (!IsWordChar(s[i]) && s[i] != '%' && s[i] != '.') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && (IsWordChar(s[j]) || s[j] == '%' || s[j] == '.'))
            ++j;
        w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// Only the first prefix.size() characters are compared, ignoring case; an empty prefix matches
// every string.
bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Whether line index lies inside a VAR ... END_VAR block of the text.
bool InDeclarations(const std::vector<std::string>& text, int line) {
    // Only lines before the caret's line are scanned, and the last VAR-like word or END_VAR seen
    // decides. So "VAR x : INT; END_VAR" on one line leaves the state closed.
    bool inside = false;
    for (int i = 0; i < line && i < int(text.size()); ++i) {
        const std::vector<std::string> w = Words(StripComments(text[size_t(i)]));
        for (const std::string& word : w) {
            const std::string u = Upper(word);
            if (u.rfind("VAR", 0) == 0 && (u == "VAR" || u[3] == '_'))
                inside = true;
            else if (u == "END_VAR")
                inside = false;
        }
    }
    return inside;
}

// The text of the function block named name (project files first, then the library).
const TPOUDesc* FindBlock(const TProjectDesc& project, const std::string& name) {
    // The first function block in POUList whose name matches without regard to case wins; any
    // other POU kind is ignored.
    const std::string u = Upper(name);
    for (const auto& pou : project.POUList)
        if (pou && pou->POUType == PTFUNCTION_BLOCK && Upper(pou->POUName) == u)
            return pou.get();
    return nullptr;
}

// Items that are only the prefix itself, ignoring case, are dropped, so a fully typed word is not
// offered again. The sort orders by the upper-case form and then by exact text, and unique keeps
// the first of each case-insensitive group. Example: "Count" and "COUNT" leave only "COUNT", since
// upper case sorts first in ASCII.
void Finish(TCompletion& c, const std::string& prefix) {
    std::vector<std::string> kept;
    for (std::string& s : c.Items)
        if (StartsWithNoCase(s, prefix) && !(s.size() == prefix.size()))
            kept.push_back(std::move(s));
    std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = Upper(a), ub = Upper(b);
        return ua != ub ? ua < ub : a < b;
    });
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }),
               kept.end());
    c.Items = std::move(kept);
    // The editor replaces this many characters before the caret with the chosen item.
    c.PrefixLength = int(prefix.size());
}

} // namespace

std::vector<TDeclaredVar> DeclaredVariables(const std::vector<std::string>& text) {
    std::vector<TDeclaredVar> vars;
    bool inside = false, input = false, output = false;
    for (const std::string& raw : text) {
        const std::string line = StripComments(raw);
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        const std::string first = Upper(w[0]);
        if (first == "END_VAR") {
            inside = false;
            continue;
        }
        if (first == "VAR" || first.rfind("VAR_", 0) == 0) {
            inside = true;
            // A VAR_IN_OUT is no member a caller reads or writes: it names the caller's variable.
            input = first == "VAR_INPUT";
            output = first == "VAR_OUTPUT";
            continue;
        }
        if (!inside)
            continue;
        // Lines inside a block that have no ':' are skipped, and only the first ':' on a line
        // splits the names from the type.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // "a, b AT %IX0.1 : BOOL := TRUE;" -> names before AT or ':', the type after ':'.
        std::string type;
        // Only the first word after the colon is kept as the type. For "x : BOOL := TRUE" this is
        // BOOL.
        for (const std::string& t : Words(line.substr(colon + 1))) {
            type = t;
            break;
        }
        for (const std::string& name : Words(line.substr(0, colon))) {
            if (Upper(name) == "AT")
                break;
            // Words never yield an empty string, so name[0] is valid. Direct addresses and words
            // that start with a digit are not names.
            if (name[0] == '%' || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
                continue;
            vars.push_back({name, type, input, output});
        }
    }
    return vars;
}

TCompletion CompleteAt(const TProjectDesc& project, const std::vector<std::string>& text, int line,
                       int column) {
    TCompletion c;
    if (line < 0 || size_t(line) >= text.size())
        return c;
    const std::string& l = text[size_t(line)];
    // The column is clamped into 0..line length, so a caret past the line end completes at the
    // end.
    const size_t col = std::min(size_t(std::max(column, 0)), l.size());
    size_t start = col;
    // Dots are taken into the word, so with the caret after "tmr.Q" the word is "tmr.Q" and the
    // dot branch below applies.
    while (start > 0 && (IsWordChar(l[start - 1]) || l[start - 1] == '.'))
        --start;
    const std::string word = l.substr(start, col - start);
    const std::string raw = l.substr(0, start);
    // Only the caret's own line is examined: when its last "(*" before the word has no "*)" after
    // it, the caret lies inside a comment.
    const size_t open = raw.rfind("(*");
    if (open != std::string::npos && raw.find("*)", open + 2) == std::string::npos)
        return c; // inside a comment
    const std::string before = StripComments(raw);
    const size_t dot = word.rfind('.');

    if (dot != std::string::npos) {
        // Instance members: the type of the instance named before the dot.
        const std::string instance = Upper(word.substr(0, dot));
        const std::string prefix = word.substr(dot + 1);
        // Each declared variable with the instance's name is looked up, and only the VAR_INPUT and
        // VAR_OUTPUT members of its block are offered.
        for (const TDeclaredVar& v : DeclaredVariables(text)) {
            if (Upper(v.Name) != instance)
                continue;
            if (const TPOUDesc* fb = FindBlock(project, v.Type))
                for (const TDeclaredVar& m : DeclaredVariables(fb->POUText))
                    if (m.Input || m.Output)
                        c.Items.push_back(m.Name);
        }
        // The prefix here is only the part after the dot, so PrefixLength leaves the instance name
        // and the dot in place.
        Finish(c, prefix);
        return c;
    }

    if (InDeclarations(text, line)) {
        // A declaration line offers types only once a ':' lies before the caret.
        if (before.find(':') == std::string::npos)
            return c; // naming a new variable: nothing to offer
        for (int t = IECTYPEFIRST; t <= IECTYPELAST; ++t)
            c.Items.push_back(IECTYPES[size_t(t)].TypeName);
        for (const auto& pou : project.POUList)
            if (pou && pou->POUType == PTFUNCTION_BLOCK && !pou->POUName.empty())
                c.Items.push_back(pou->POUName);
        Finish(c, word);
        return c;
    }

    const std::vector<std::string> w = Words(before);
    // One word plus a colon before the caret means a label ("LBL: "), so an instruction is
    // expected next. Any other single word, such as "LD ", means an operand is expected.
    const bool label = before.find(':') != std::string::npos && w.size() == 1; // "LBL:  LD"
    if (w.empty() || label) {
        // Table rows with a null or empty name are skipped.
        for (const TAWLCmdDesc& cmd : AWLCOMMANDS)
            if (cmd.Name && *cmd.Name)
                c.Items.push_back(cmd.Name);
    } else {
        for (const TDeclaredVar& v : DeclaredVariables(text))
            c.Items.push_back(v.Name);
    }
    Finish(c, word);
    return c;
}

} // namespace korvo
