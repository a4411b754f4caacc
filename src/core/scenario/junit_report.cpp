/*
 * Turns scenario results into a JUnit XML document and writes it to a file. JUnitXml walks the
 * suites in order. For each suite it builds the testcase elements first, so the suite's failure,
 * error and time totals are known before its opening tag is written, and it adds those totals into
 * the root testsuites element. Escape, Time and ClassName shape the attribute and body text, and
 * WriteJUnitReport hands the finished string to WriteFileAtomic.
 */
#include "scenario/junit_report.h"

#include "project/safe_file.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace korvo {

namespace {

// Text for an attribute value or element content; characters XML 1.0 does not allow become '?'.
std::string Escape(const std::string& s, bool attribute) {
    std::string out;
    out.reserve(s.size());
    // Each byte is handled alone, so the bytes of multi-byte UTF-8 characters (0x80 and up) pass
    // through unchanged; only the control range below 0x20 is touched.
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            // Quotes, newlines and tabs need escaping only inside attribute values, where a parser
            // would otherwise end the value or turn the whitespace into a space; element text
            // keeps them as written.
            out += attribute ? "&quot;" : "\"";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        case '\r':
            // A carriage return is escaped in both places, since XML parsers turn a literal CR or
            // CR LF into LF.
            out += "&#13;";
            break;
        default:
            // Any other control character, e.g. 0x1B, becomes '?'; every byte from 0x20 up is
            // copied.
            out += c < 0x20 ? '?' : ch;
        }
    }
    return out;
}

std::string Time(double seconds) {
    char buf[32];
    // Seconds with three decimals, e.g. 0.0456 gives "0.046".
    std::snprintf(buf, sizeof buf, "%.3f", seconds);
    return buf;
}

// "examples/crossing/crossing.test.toml" -> "crossing"
std::string ClassName(const std::string& file) {
    // The suffixes are tried in this order, so "a.test.toml" loses ".toml" and then ".test". A
    // name that is only ".toml" keeps it, because the name must be longer than the suffix.
    std::string name = std::filesystem::path(file).filename().string();
    for (const char* ext : {".toml", ".test"})
        if (name.size() > std::strlen(ext) &&
            name.compare(name.size() - std::strlen(ext), std::string::npos, ext) == 0)
            name.erase(name.size() - std::strlen(ext));
    return name;
}

} // namespace

std::string JUnitTimestampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // If gmtime fails, the zeroed tm is formatted, so buf is never left unset.
    if (const std::tm* t = std::gmtime(&now))
        tm = *t;
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

std::string JUnitXml(const std::vector<TJUnitSuite>& suites) {
    size_t tests = 0, failures = 0, errors = 0;
    double total = 0;
    std::string body;
    for (size_t i = 0; i < suites.size(); ++i) {
        const TJUnitSuite& s = suites[i];
        size_t f = 0, e = 0;
        double time = 0;
        std::string cases;
        for (const TScenarioResult& r : s.Results) {
            time += r.Seconds;
            cases += "    <testcase name=\"" + Escape(r.Name, true) + "\" classname=\"" +
                     Escape(ClassName(s.Name), true) + "\" time=\"" + Time(r.Seconds) + "\"";
            // A passing case is a self-closed element with no child.
            if (r.Passed()) {
                cases += "/>\n";
                continue;
            }
            // Failed becomes a <failure>; every other outcome that does not pass, such as a
            // compile or runtime error, becomes an <error>.
            const bool error = r.Outcome != TScenarioResult::TOutcome::Failed;
            const char* tag = error ? "error" : "failure";
            const char* type = r.Outcome == TScenarioResult::TOutcome::CompileError   ? "compile error"
                               : r.Outcome == TScenarioResult::TOutcome::RuntimeError ? "runtime error"
                                                                                      : "check failed";
            (error ? e : f) += 1;
            // The history table is escaped as element text, which keeps its line breaks and column
            // padding.
            cases += ">\n      <" + std::string(tag) + " message=\"" + Escape(r.Message, true) +
                     "\" type=\"" + type + "\">" + Escape(r.History, false) + "</" + tag +
                     ">\n    </testcase>\n";
        }
        tests += s.Results.size();
        failures += f;
        errors += e;
        total += time;
        // skipped is always 0 and hostname is fixed; id is the suite's index in the vector, and
        // package repeats the classname.
        body += "  <testsuite name=\"" + Escape(s.Name, true) + "\" tests=\"" +
                std::to_string(s.Results.size()) + "\" failures=\"" + std::to_string(f) + "\" errors=\"" +
                std::to_string(e) + "\" skipped=\"0\" time=\"" + Time(time) + "\" timestamp=\"" +
                Escape(s.Timestamp, true) + "\" hostname=\"localhost\" id=\"" + std::to_string(i) +
                "\" package=\"" + Escape(ClassName(s.Name), true) + "\">\n    <properties/>\n" + cases +
                "    <system-out/>\n    <system-err/>\n  </testsuite>\n";
    }
    // The root element carries the sums over all suites; its time is the sum of the suite times,
    // which are in turn the sums of their case times.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"" + std::to_string(tests) +
           "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
           "\" time=\"" + Time(total) + "\">\n" + body + "</testsuites>\n";
}

bool WriteJUnitReport(const std::string& path, const std::vector<TJUnitSuite>& suites, std::string& error) {
    // Only the XML building is done here; the file handling and its error text come from
    // WriteFileAtomic.
    return WriteFileAtomic(path, JUnitXml(suites), error);
}

} // namespace korvo
