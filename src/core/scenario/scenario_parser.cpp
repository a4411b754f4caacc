/*
 * Turns the TOML text of a scenario file into a TScenarioFile, checking every key, value kind and
 * time before any name is bound to a program. ParseScenario first scans the raw text for non-ASCII
 * characters outside strings and comments, then lets toml++ parse it. It then walks the tree
 * top-down through FileOf, TestOf, StepOf and AssignTable, each visiting keys in file order
 * through Ordered. Any problem throws TParseFailure, or toml::parse_error from the library, with a
 * source position; ParseScenario catches both into one TScenarioError, so only the first problem
 * is reported. ParseScenarioTime is also used by the runner for time-valued strings.
 */
#include "scenario/scenario_parser.h"

#include "compiler/compile_error.h"
#include "compiler/literals.h"
#include "project/safe_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace korvo {

namespace {

// Longest time a scenario may name: 100 hours.
constexpr uint64_t kMaxUs = 100ull * 3600 * 1000000;

// Thrown from the tree walk on the first bad value and caught only in ParseScenario, which copies
// it into the caller's TScenarioError.
struct TParseFailure {
    TScenarioPos Pos;
    std::string Reason;
};

// toml++ counts lines and columns from 1, as TScenarioPos does, so they are copied directly.
TScenarioPos PosOf(const toml::source_region& r) {
    return TScenarioPos{int(r.begin.line), int(r.begin.column)};
}

// The entries of a table in file order (the table itself keeps them sorted by key).
std::vector<std::pair<const toml::key*, const toml::node*>> Ordered(const toml::table& t) {
    std::vector<std::pair<const toml::key*, const toml::node*>> out;
    for (auto&& [k, v] : t)
        out.emplace_back(&k, &v);
    // Sorting each key by where it starts, line then column, gives back the written order, so the
    // first error reported is the first in the file and assignments keep their written order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const auto &pa = a.first->source().begin, &pb = b.first->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return out;
}

// Never returns; the throw unwinds to ParseScenario.
[[noreturn]] void Fail(const toml::source_region& r, std::string reason) {
    throw TParseFailure{PosOf(r), std::move(reason)};
}

// Names a node's kind for error messages; any kind not listed (the date, time and date-time nodes)
// reads as a date or time.
const char* KindName(const toml::node& n) {
    switch (n.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    default:
        return "a date or time";
    }
}

// Produces reasons such as "'tick' must be a time such as ..., not an integer".
[[noreturn]] void FailKind(const toml::node& n, const std::string& key, const char* expected) {
    Fail(n.source(), "'" + key + "' must be " + expected + ", not " + KindName(n));
}

std::string StringOf(const toml::node& n, const std::string& key) {
    if (!n.is_string())
        FailKind(n, key, "a string");
    return std::string(n.as_string()->get());
}

// Only strings are accepted, so a bare number such as tick = 10 is refused rather than given a
// guessed unit.
uint64_t TimeOf(const toml::node& n, const std::string& key) {
    if (!n.is_string())
        FailKind(n, key, "a time such as \"500ms\", \"1.5s\" or \"T#2s\"");
    uint64_t us = 0;
    std::string reason;
    // The reason from ParseScenarioTime gets the key in front, e.g. "'at': '5 s' is no time ...".
    if (!ParseScenarioTime(n.as_string()->get(), us, reason))
        Fail(n.source(), "'" + key + "': " + reason);
    return us;
}

// One string or an array of strings.
std::vector<std::string> StringsOf(const toml::node& n, const std::string& key) {
    std::vector<std::string> out;
    // A single string is treated as a one-element list, so click = "Button" and click = ["Button"]
    // mean the same.
    if (n.is_string()) {
        out.push_back(std::string(n.as_string()->get()));
    } else if (const toml::array* a = n.as_array()) {
        for (const toml::node& e : *a)
            out.push_back(StringOf(e, key));
    } else {
        FailKind(n, key, "a string or an array of strings");
    }
    // An empty array comes back as an empty vector without error; 'sources' checks for that
    // itself.
    for (const std::string& s : out)
        if (s.empty())
            Fail(n.source(), "'" + key + "' holds an empty name");
    return out;
}

std::string DateText(const toml::date& d) {
    char buf[32];
    // Zero-padded, so the IL literal reads 2024-01-05 rather than 2024-1-5.
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", unsigned(d.year), unsigned(d.month), unsigned(d.day));
    return buf;
}

// hh:mm:ss with the fraction of a second as written (nanoseconds, trailing zeros dropped).
std::string TimeText(const toml::time& t) {
    char buf[48];
    int n = std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", unsigned(t.hour), unsigned(t.minute),
                          unsigned(t.second));
    if (t.nanosecond != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%09u", unsigned(t.nanosecond));
        size_t len = std::strlen(frac);
        // The nine-digit fraction is trimmed from the right: 500000000 ns gives ".500000000" and
        // then ".5". The loop always stops at a non-zero digit because the fraction is not zero.
        while (frac[len - 1] == '0')
            frac[--len] = '\0';
        // Appended after the n characters already written, within what is left of buf.
        std::snprintf(buf + n, sizeof buf - size_t(n), "%s", frac);
    }
    return buf;
}

// The kinds are tried in the order boolean, integer, float, string, date/time. A TOML integer
// stays Int, so 5 and 5.0 reach the binder as different kinds.
TScenarioValue ValueOf(const toml::node& n, const std::string& name) {
    TScenarioValue v;
    v.Pos = PosOf(n.source());
    if (auto b = n.as_boolean()) {
        v.Kind = TScenarioValue::TKind::Bool;
        v.Bool = b->get();
    } else if (auto i = n.as_integer()) {
        v.Kind = TScenarioValue::TKind::Int;
        v.Int = i->get();
    } else if (auto f = n.as_floating_point()) {
        v.Kind = TScenarioValue::TKind::Real;
        v.Real = f->get();
    } else if (auto s = n.as_string()) {
        v.Kind = TScenarioValue::TKind::Literal;
        v.Literal = std::string(s->get());
        // An empty string is refused here, so the binder never has to interpret an empty literal.
        if (v.Literal.empty())
            Fail(n.source(), "the value of '" + name + "' is an empty string");
    } else if (n.is_date() || n.is_time() || n.is_date_time()) {
        // TOML's own dates and times stand for the IL literals: 2024-01-15 is D#2024-01-15,
        // 12:30:00 is TOD#12:30:00, 2024-01-15T12:30:00 is DT#2024-01-15-12:30:00.
        v.Kind = TScenarioValue::TKind::Literal;
        if (auto d = n.as_date())
            v.Literal = "D#" + DateText(d->get());
        else if (auto t = n.as_time())
            v.Literal = "TOD#" + TimeText(t->get());
        else {
            const toml::date_time& dt = n.as_date_time()->get();
            // A date-time with an offset, e.g. 2024-01-15T12:30:00Z, is refused because the DT#
            // form carries no zone.
            if (dt.offset)
                Fail(n.source(),
                     "the value of '" + name + "' has a time zone; PLC dates and times have none");
            // The date and time are joined with '-', the IL form, instead of TOML's 'T'.
            v.Literal = "DT#" + DateText(dt.date) + "-" + TimeText(dt.time);
        }
    } else {
        // Only arrays can reach this branch, since AssignsOf unpacks tables before calling
        // ValueOf.
        Fail(n.source(), "the value of '" + name +
                             "' must be a boolean, a number or a string with an IL literal, not " +
                             KindName(n));
    }
    return v;
}

// NAME = VALUE pairs; a dotted key (PHASE.Q = true) names an instance member.
void AssignsOf(const toml::table& t, const std::string& prefix, std::vector<TScenarioAssign>& out) {
    // The name gains one dotted prefix per level: PHASE.Q = true is a table PHASE holding Q, and
    // the recursion yields the name "PHASE.Q".
    for (auto [kp, vp] : Ordered(t)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        const std::string name = prefix + std::string(k.str());
        // An empty quoted key ("" = 1) is refused. The check looks at the key itself, so an empty
        // key nested under a table is caught at its own level.
        if (k.str().empty())
            Fail(k.source(), "empty name");
        if (const toml::table* sub = v.as_table()) {
            AssignsOf(*sub, name + ".", out);
            continue;
        }
        TScenarioAssign a;
        a.Name = name;
        // The assignment keeps the key's position, while the value keeps its own position for
        // errors about the value.
        a.Pos = PosOf(k.source());
        a.Value = ValueOf(v, name);
        out.push_back(std::move(a));
    }
}

std::vector<TScenarioAssign> AssignTable(const toml::node& n, const std::string& key) {
    const toml::table* t = n.as_table();
    if (!t)
        FailKind(n, key, "a table of NAME = VALUE");
    std::vector<TScenarioAssign> out;
    AssignsOf(*t, "", out);
    // A table that yields no assignment is refused, e.g. expect = {} or a table whose sub-tables
    // are all empty.
    if (out.empty())
        Fail(n.source(), "'" + key + "' is empty");
    return out;
}

// Builds one step; when counts at, cycle and within, and exactly one of them must appear.
TScenarioStep StepOf(const toml::node& n) {
    const toml::table* t = n.as_table();
    if (!t)
        FailKind(n, "steps", "an array of tables");
    TScenarioStep s;
    s.Pos = PosOf(n.source());
    int when = 0;
    for (auto [kp, vp] : Ordered(*t)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        const std::string key(k.str());
        if (key == "at") {
            s.AtUs = TimeOf(v, key);
            ++when;
        } else if (key == "cycle") {
            auto i = v.as_integer();
            if (!i)
                FailKind(v, key, "an integer");
            // cycle is bounded to 1..1000000000; 0 is refused because cycles count from 1.
            if (i->get() < 1 || i->get() > 1000000000)
                Fail(v.source(), "'cycle' counts from 1 (to 1000000000)");
            s.Cycle = uint64_t(i->get());
            s.ByCycle = true;
            ++when;
        } else if (key == "within") {
            const toml::array* a = v.as_array();
            if (!a || a->size() != 2)
                Fail(v.source(), "'within' must be an array of two times [FROM, TO]");
            // Both elements exist because the size was checked to be 2, and each must be a time
            // string.
            s.FromUs = TimeOf(*a->get(0), key);
            s.ToUs = TimeOf(*a->get(1), key);
            // FROM equal to TO is allowed and gives a window of one instant.
            if (s.ToUs < s.FromUs)
                Fail(v.source(), "'within' ends before it starts");
            s.Within = true;
            ++when;
        } else if (key == "set") {
            s.Set = AssignTable(v, key);
        } else if (key == "expect") {
            s.Expect = AssignTable(v, key);
        } else if (key == "force") {
            s.Force = AssignTable(v, key);
        } else if (key == "release") {
            s.Release = StringsOf(v, key);
        } else if (key == "click") {
            s.Click = StringsOf(v, key);
        } else {
            Fail(k.source(), "unknown key '" + key +
                                 "' in a step (at, cycle, within, set, expect, click, force, release)");
        }
    }
    if (when != 1)
        Fail(n.source(), when == 0 ? "a step needs 'at', 'cycle' or 'within'"
                                   : "a step takes only one of 'at', 'cycle' and 'within'");
    // A window only observes and has no single moment to act at, so any action in it is refused.
    if (s.Within) {
        if (s.Expect.empty())
            Fail(n.source(), "a 'within' step needs 'expect'");
        if (!s.Set.empty() || !s.Force.empty() || !s.Release.empty() || !s.Click.empty())
            Fail(n.source(),
                 "a 'within' step only checks: set, click, force and release need 'at' or 'cycle'");
    }
    return s;
}

// never and always are arrays of tables with one group per table; AssignTable refuses an empty
// table in the array.
std::vector<std::vector<TScenarioAssign>> GroupsOf(const toml::node& n, const std::string& key) {
    const toml::array* a = n.as_array();
    if (!a)
        FailKind(n, key, "an array of tables");
    std::vector<std::vector<TScenarioAssign>> out;
    for (const toml::node& e : *a)
        out.push_back(AssignTable(e, key));
    return out;
}

// Keys may come in any order and duration is optional; only name is required.
TScenarioTest TestOf(const toml::node& n) {
    const toml::table* t = n.as_table();
    if (!t)
        FailKind(n, "test", "a table");
    TScenarioTest test;
    test.Pos = PosOf(n.source());
    bool named = false;
    for (auto [kp, vp] : Ordered(*t)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        const std::string key(k.str());
        if (key == "name") {
            test.Name = StringOf(v, key);
            named = true;
            // The check runs after named is set, so an empty name fails here with this reason
            // rather than as a missing name.
            if (test.Name.empty() || test.Name.find_first_of("\r\n") != std::string::npos)
                Fail(v.source(), "a test name is one line of text");
        } else if (key == "duration") {
            test.DurationUs = TimeOf(v, key);
        } else if (key == "steps") {
            const toml::array* a = v.as_array();
            if (!a)
                FailKind(v, key, "an array of tables");
            // Steps keep their array order; StepOf refuses any element that is not a table.
            for (const toml::node& e : *a)
                test.Steps.push_back(StepOf(e));
        } else if (key == "never") {
            test.Never = GroupsOf(v, key);
        } else if (key == "always") {
            test.Always = GroupsOf(v, key);
        } else {
            Fail(k.source(), "unknown key '" + key + "' in a test (name, duration, steps, never, always)");
        }
    }
    if (!named)
        Fail(n.source(), "a test needs a 'name'");
    return test;
}

// Absolute paths are kept as given. Others are joined to the scenario file's folder and
// normalised: base examples/crossing/crossing.test.toml and ../lib/a.st give examples/lib/a.st.
std::string Resolve(const std::string& base, const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    if (p.is_absolute())
        return path;
    return (fs::path(base).parent_path() / p).lexically_normal().string();
}

// Reads the top-level keys into file. The rules that span keys (project versus sources, at least
// one test, unique names) are checked after the loop, since keys may come in any order.
void FileOf(const toml::table& root, const std::string& path, TScenarioFile& file) {
    bool haveTests = false;
    for (auto [kp, vp] : Ordered(root)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        const std::string key(k.str());
        if (key == "project") {
            const std::string p = StringOf(v, key);
            if (p.empty())
                Fail(v.source(), "'project' is empty");
            file.Project = Resolve(path, p);
        } else if (key == "sources") {
            for (const std::string& s : StringsOf(v, key))
                file.Sources.push_back(Resolve(path, s));
            if (file.Sources.empty())
                Fail(v.source(), "'sources' is empty");
        } else if (key == "tick") {
            const uint64_t us = TimeOf(v, key);
            // tick must be whole milliseconds between 1 ms and 24 h because TickMs stores
            // milliseconds: "1.5ms" parses to 1500 us and is refused, while "2s" becomes TickMs
            // 2000.
            if (us == 0 || us % 1000 != 0 || us > 86400000000ull)
                Fail(v.source(), "'tick' must be a whole number of milliseconds from 1ms to 24h");
            file.TickMs = uint32_t(us / 1000);
        } else if (key == "plant") {
            file.Plant = StringOf(v, key);
            if (file.Plant.empty())
                Fail(v.source(), "'plant' is empty");
        } else if (key == "test") {
            const toml::array* a = v.as_array();
            if (!a)
                FailKind(v, key, "an array of tables ([[test]])");
            for (const toml::node& e : *a)
                file.Tests.push_back(TestOf(e));
            // haveTests only records that the key was seen; test = [] still fails below.
            haveTests = true;
        } else {
            Fail(k.source(), "unknown key '" + key + "' (project, sources, tick, plant, test)");
        }
    }
    // get("sources") cannot be null here, because Sources is filled only from that key.
    if (!file.Project.empty() && !file.Sources.empty())
        Fail(root.get("sources")->source(), "give 'project' or 'sources', not both");
    // No position is given; the error names the whole file.
    if (!haveTests || file.Tests.empty())
        throw TParseFailure{{}, "no [[test]] in the file"};
    // Each test is compared with the tests before it, so the second of two equal names is
    // reported, at its own position.
    for (size_t i = 0; i < file.Tests.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (file.Tests[i].Name == file.Tests[j].Name)
                throw TParseFailure{file.Tests[i].Pos, "a second test named '" + file.Tests[i].Name + "'"};
}

} // namespace

std::string TScenarioError::Text() const {
    std::string s = File;
    if (Pos.Line > 0) {
        s += ":" + std::to_string(Pos.Line);
        if (Pos.Column > 0)
            s += ":" + std::to_string(Pos.Column);
    }
    return s + ": " + Reason;
}

// The IL prefixes are matched without regard to case (t#2s works), but the units below are
// compared as written, so "2S" is refused.
bool ParseScenarioTime(std::string_view text, uint64_t& us, std::string& reason) {
    auto upper = [](std::string_view s) {
        std::string u(s);
        for (char& c : u)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return u;
    };
    const std::string u = upper(text);
    if (u.rfind("T#", 0) == 0 || u.rfind("TIME#", 0) == 0) {
        int32_t type = 0;
        TUS64 v{};
        bool ok = false;
        try {
            // The literal must parse as a TIME that is not negative. Its value is taken as
            // milliseconds, hence the factor 1000 below.
            ok = GetLiteralValue(u, type, v) && type == TR_TIME && v.S64 >= 0;
        } catch (const ECompileError&) {
            ok = false;
        }
        if (!ok) {
            reason = "'" + std::string(text) + "' is no duration";
            return false;
        }
        us = uint64_t(v.S64) * 1000;
        return true;
    }
    // <digits>[.<digits>]<unit>
    size_t i = 0;
    uint64_t whole = 0, frac = 0, fracScale = 1;
    bool digits = false;
    // Digits stop being read once whole exceeds kMaxUs. The rest are left for the unit, which then
    // matches nothing and gives the "no time" reason.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        if (whole > kMaxUs)
            break;
        whole = whole * 10 + uint64_t(text[i++] - '0');
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Fraction digits beyond the twelfth are skipped, so precision stops at 10^-12 of the
            // unit.
            if (fracScale < 1000000000000ull) {
                frac = frac * 10 + uint64_t(text[i] - '0');
                fracScale *= 10;
            }
            ++i;
            digits = true;
        }
    }
    const std::string unit(text.substr(i));
    uint64_t scale = 0;
    if (unit == "ms")
        scale = 1000;
    else if (unit == "s")
        scale = 1000000;
    else if (unit == "min")
        scale = 60000000;
    else if (unit == "h")
        scale = 3600000000ull;
    // A missing number ("ms"), a bare "5." or an unknown unit ("5sec", "5 s") all end here.
    if (!digits || scale == 0) {
        reason =
            "'" + std::string(text) + "' is no time (write e.g. \"500ms\", \"1.5s\", \"2min\" or \"T#2s\")";
        return false;
    }
    // Checked before multiplying, so whole * scale cannot overflow. The +1 lets through values at
    // the limit, e.g. 100 or 101 hours, and the exact check below settles them.
    if (whole > kMaxUs / scale + 1) {
        reason = "'" + std::string(text) + "' is longer than 100 hours";
        return false;
    }
    // The fraction to whole microseconds, rounded to the nearest.
    const uint64_t fracUs = (frac * scale + fracScale / 2) / fracScale;
    us = whole * scale + fracUs;
    if (us > kMaxUs) {
        reason = "'" + std::string(text) + "' is longer than 100 hours";
        return false;
    }
    return true;
}

// toml++ 3.3 reaches __builtin_unreachable() when it asks whether a non-ASCII character is
// white space (bare keys, space between tokens, after a line-ending backslash). TOML allows such
// characters only inside strings and comments, so they are refused everywhere else before the
// library sees the text. Returns false with the position of the first offending character.
static bool CheckNonAsciiPlacement(std::string_view text, TScenarioPos& pos, std::string& reason) {
    // A small lexer that tracks only whether the current byte is in code, a comment or one of
    // TOML's four string kinds; it does not validate TOML, which toml++ does afterwards.
    enum class In { Code, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    In in = In::Code;
    int line = 1, column = 1;
    bool afterBackslash = false; // in a basic string: the character after '\'
    bool skippingBlanks = false; // in a multi-line basic string: after a line-ending '\'
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Only UTF-8 lead bytes are judged; continuation bytes (10xxxxxx) belong to a lead byte
        // already judged.
        const bool continuation = (c & 0xC0) == 0x80;
        if (c >= 0x80 && !continuation) {
            const bool inText = in == In::Comment || in == In::Basic || in == In::Literal ||
                                in == In::MultiBasic || in == In::MultiLiteral;
            // Inside a multi-line basic string, the character right after '\' and the blanks
            // skipped after a line-ending '\' are read as TOML syntax, so a non-ASCII character
            // there is refused too.
            if (!inText || (in == In::MultiBasic && (afterBackslash || skippingBlanks))) {
                pos = {line, column};
                reason = "a non-ASCII character may stand only inside a string or a comment";
                return false;
            }
        }
        // True when the current byte and the next two are the same. It is called with c, so it
        // holds for any byte repeated three times; only the quote branches use it.
        const bool starts3 = [&](char q) {
            return i + 2 < text.size() && text[i] == q && text[i + 1] == q && text[i + 2] == q;
        }(static_cast<char>(c));
        switch (in) {
        case In::Code:
            // A comment starts at '#'. A triple quote opens a multi-line string and must be tested
            // before a single quote; i and column then skip the other two quotes.
            if (c == '#')
                in = In::Comment;
            else if (c == '"' && starts3)
                in = In::MultiBasic, i += 2, column += 2;
            else if (c == '\'' && starts3)
                in = In::MultiLiteral, i += 2, column += 2;
            else if (c == '"')
                in = In::Basic;
            else if (c == '\'')
                in = In::Literal;
            break;
        case In::Comment:
            if (c == '\n')
                in = In::Code;
            break;
        case In::Basic:
            // A backslash escapes the next byte, so \" does not end the string. A newline ends a
            // single-line string, and toml++ reports that as an error.
            if (afterBackslash)
                afterBackslash = false;
            else if (c == '\\')
                afterBackslash = true;
            else if (c == '"' || c == '\n')
                in = In::Code;
            break;
        case In::Literal:
            // Literal strings have no escapes, so the next apostrophe ends them.
            if (c == '\'' || c == '\n')
                in = In::Code;
            break;
        case In::MultiBasic:
            // After '\', a blank or line break starts the whitespace skip of a line-ending
            // backslash; any other byte is an escaped character.
            if (afterBackslash) {
                afterBackslash = false;
                skippingBlanks = c == ' ' || c == '\t' || c == '\r' || c == '\n';
            } else if (skippingBlanks) {
                // The skip ends at the first non-blank byte, which is then handled as ordinary
                // content: a new backslash, the closing quotes or text.
                skippingBlanks = c == ' ' || c == '\t' || c == '\r' || c == '\n';
                if (!skippingBlanks && c == '\\')
                    afterBackslash = true;
                else if (!skippingBlanks && c == '"' && starts3)
                    in = In::Code, i += 2, column += 2;
            } else if (c == '\\') {
                afterBackslash = true;
            } else if (c == '"' && starts3) {
                in = In::Code, i += 2, column += 2;
            }
            break;
        case In::MultiLiteral:
            if (c == '\'' && starts3)
                in = In::Code, i += 2, column += 2;
            break;
        }
        // Columns count characters, because continuation bytes do not advance them; é, two bytes
        // in UTF-8, counts as one column.
        if (c == '\n') {
            ++line;
            column = 1;
        } else if (!continuation) {
            ++column;
        }
    }
    return true;
}

// Both outputs are reset first, so file holds nothing from an earlier parse and every error names
// path.
bool ParseScenario(std::string_view text, const std::string& path, TScenarioFile& file,
                   TScenarioError& error) {
    file = TScenarioFile{};
    file.Path = path;
    error = TScenarioError{};
    error.File = path;
    if (!CheckNonAsciiPlacement(text, error.Pos, error.Reason))
        return false;
    try {
        // Syntax errors throw toml::parse_error, and the first handler turns it into a position
        // and a description.
        toml::table root = toml::parse(text, path);
        FileOf(root, path, file);
        return true;
    } catch (const toml::parse_error& e) {
        error.Pos = PosOf(e.source());
        error.Reason = std::string(e.description());
    } catch (const TParseFailure& f) {
        error.Pos = f.Pos;
        error.Reason = f.Reason;
    }
    return false;
}

// A read failure has no position, so Text() gives "PATH: cannot read the file: ...".
bool LoadScenarioFile(const std::string& path, TScenarioFile& file, TScenarioError& error) {
    std::string text, reason;
    if (!ReadFileBytes(path, text, reason)) {
        error = TScenarioError{path, {}, "cannot read the file: " + reason};
        return false;
    }
    return ParseScenario(text, path, file, error);
}

} // namespace korvo
