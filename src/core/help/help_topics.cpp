/*
 * Turns a caret position in IL text, or a message the program showed, into help index keywords.
 * HelpWordAt cuts out the word at the caret, WordKeywordCandidates adds its upper-case,
 * address-area and literal-type forms, and the two message functions strip the variable parts of a
 * message. Every list goes through AddUnique, so its order is kept and empty or repeated strings
 * are left out.
 */
#include "help/help_topics.h"

#include <algorithm>
#include <cctype>

namespace korvo {

namespace {

bool IsWordChar(char c) {
    // '.' counts as a word character so "%IX0.1" and "inst.Q" are caught whole; HelpWordAt splits
    // instance paths afterwards.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '%' || c == '#' || c == '.';
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

void AddUnique(std::vector<std::string>& list, std::string s) {
    // A linear search keeps the first position of each string, so the order stays most specific
    // first.
    if (!s.empty() && std::find(list.begin(), list.end(), s) == list.end())
        list.push_back(std::move(s));
}

std::string_view TrimRight(std::string_view s, std::string_view chars) {
    while (!s.empty() && chars.find(s.back()) != std::string_view::npos)
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string HelpWordAt(std::string_view Line, size_t Column) {
    // charAt gives '\0' past the end and before gives npos below column 0, so a caret at either
    // edge of the line needs no special case.
    const auto charAt = [Line](size_t i) { return i < Line.size() ? Line[i] : '\0'; };
    const auto before = [Column](size_t n) { return Column >= n ? Column - n : std::string_view::npos; };
    // The caret stands between characters: the word after it, else the one before it, else
    // (for "AND(|") the one before the parenthesis.
    size_t at = std::string_view::npos;
    if (IsWordChar(charAt(Column)))
        at = Column;
    else if (IsWordChar(charAt(before(1))))
        at = before(1);
    else if (charAt(before(1)) == '(' && IsWordChar(charAt(before(2))))
        at = before(2);
    else if (charAt(Column) == ')' || charAt(before(1)) == ')')
        return ")";
    else
        return {};
    size_t begin = at, end = at + 1;
    while (begin > 0 && IsWordChar(Line[begin - 1]))
        --begin;
    while (end < Line.size() && IsWordChar(Line[end]))
        ++end;
    std::string_view word = Line.substr(begin, end - begin);
    // A direct address or typed literal keeps its dots; elsewhere a dot separates an instance
    // from its input or output, and the part under the caret counts (on the dot: the one before).
    if (word.front() != '%' && word.find('#') == std::string_view::npos) {
        // For "CAL t.Q" with the caret on 'Q', word is "t.Q" and the part found is "Q"; on the
        // dot, at steps back to 't' and the part is "t". The at > begin test keeps a word that
        // starts with a dot inside its bounds.
        if (Line[at] == '.' && at > begin)
            --at;
        size_t partBegin = at + 1, partEnd = at;
        while (partBegin > begin && Line[partBegin - 1] != '.')
            --partBegin;
        while (partEnd < end && Line[partEnd] != '.')
            ++partEnd;
        word = Line.substr(partBegin, partEnd - partBegin);
    }
    return std::string(TrimRight(word, "."));
}

std::vector<std::string> WordKeywordCandidates(std::string_view Word) {
    std::vector<std::string> out;
    if (Word.empty())
        return out;
    AddUnique(out, std::string(Word));
    AddUnique(out, Upper(Word));
    if (Word.front() == '%') {
        // "%IX0.1": the area with its size letter, then the area alone.
        std::string u = Upper(Word);
        // Counts the area and size letters after '%': "%IX0.1" stops at '0', giving "%IX", then
        // "%I"; for "%I" both are the same and one is dropped.
        size_t letters = 1;
        while (letters < u.size() && std::isalpha(static_cast<unsigned char>(u[letters])))
            ++letters;
        AddUnique(out, u.substr(0, letters));
        if (u.size() > 1 && std::isalpha(static_cast<unsigned char>(u[1])))
            AddUnique(out, u.substr(0, 2));
        return out;
    }
    const size_t hash = Word.find('#');
    // hash > 0 skips a word that starts with '#'; only a type whose first character is a letter is
    // added, so "16#FF" adds nothing.
    if (hash != std::string_view::npos && hash > 0) {
        std::string type = Upper(Word.substr(0, hash));
        if (type == "T")
            type = "TIME";
        else if (type == "D")
            type = "DATE";
        else if (type == "TOD")
            type = "TIME_OF_DAY";
        else if (type == "DT")
            type = "DATE_AND_TIME";
        if (std::isalpha(static_cast<unsigned char>(type.front())))
            AddUnique(out, type);
    }
    return out;
}

std::string MessageFixedPart(std::string_view Message) {
    size_t cut = Message.size();
    for (std::string_view spec : {"%s", "%d", "%i", "%u"})
        cut = std::min(cut, Message.find(spec));
    // "Name:   detail %s": the detail belongs to the variable part.
    if (cut < Message.size())
        cut = std::min(cut, Message.substr(0, cut).find(": "));
    std::string_view fixed = TrimRight(Message.substr(0, cut), " \t:");
    while (!fixed.empty() && (fixed.front() == ' ' || fixed.front() == '\t'))
        fixed.remove_prefix(1);
    return std::string(fixed);
}

std::vector<std::string> MessageKeywordCandidates(std::string_view Message) {
    constexpr std::string_view runtimePrefix = "Runtime error: ";
    if (Message.substr(0, runtimePrefix.size()) == runtimePrefix)
        Message.remove_prefix(runtimePrefix.size());
    if (const size_t inFile = Message.find(" in file "); inFile != std::string_view::npos)
        Message = Message.substr(0, inFile);

    std::vector<std::string_view> words;
    // Splits on any whitespace, so runs of blanks after a colon become one blank when the words
    // are joined again.
    for (size_t i = 0; i < Message.size();) {
        while (i < Message.size() && std::isspace(static_cast<unsigned char>(Message[i])))
            ++i;
        const size_t start = i;
        while (i < Message.size() && !std::isspace(static_cast<unsigned char>(Message[i])))
            ++i;
        if (i > start)
            words.push_back(Message.substr(start, i - start));
    }
    std::vector<std::string> out;
    // Longest group first; single words are tried only for one-word messages, and an empty message
    // gives no candidate.
    for (size_t n = words.size(); n >= 1; --n) {
        if (n < 2 && words.size() >= 2)
            break;
        std::string joined;
        for (size_t k = 0; k < n; ++k) {
            if (k)
                joined += ' ';
            joined += words[k];
        }
        AddUnique(out, joined);
        AddUnique(out, std::string(TrimRight(joined, ":,")));
    }
    return out;
}

} // namespace korvo
