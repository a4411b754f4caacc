// VCD and CSV writers for the logic analyzer recording.
#include "monitor/recording_export.h"
#include "monitor/vcd_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace korvo {

namespace {

// Short identifier codes from the printable range '!'..'~'.
std::string VcdCode(int n) {
    std::string s;
    do {
        // Codes are written least significant character first, in base 94 over '!'..'~'.
        s.push_back(char('!' + n % 94));
        n /= 94;
    } while (n-- > 0);
    return s;
}

void WriteSignalScope(std::ostream& out, const char* scope, const std::vector<std::string>& names,
                      int firstCode) {
    out << "$scope module " << scope << " $end\n";
    // A stack of the scope names now open. Each signal closes the open scopes its dotted prefix
    // does not share, then opens the rest. For "A.x", "A.y", "B.z", A stays open for y and is
    // closed before B is opened. A prefix that comes back after other names is opened a second
    // time.
    std::vector<std::string> open;
    for (size_t y = 0; y < names.size(); ++y) {
        std::vector<std::string> parts = SplitDots(names[y]);
        const std::string leaf = parts.back();
        parts.pop_back();
        size_t common = 0;
        while (common < open.size() && common < parts.size() && open[common] == parts[common])
            ++common;
        while (open.size() > common) {
            out << "$upscope $end\n";
            open.pop_back();
        }
        for (size_t i = common; i < parts.size(); ++i) {
            out << "$scope module " << VcdName(parts[i]) << " $end\n";
            open.push_back(parts[i]);
        }
        // Signal y gets code firstCode + y, which matches progCode and iqCode in WriteVcd.
        out << "$var wire 1 " << VcdCode(firstCode + int(y)) << ' ' << VcdName(leaf) << " $end\n";
    }
    // Closes the nested scopes still open, then the outer one opened at the top.
    for (size_t i = 0; i < open.size(); ++i)
        out << "$upscope $end\n";
    out << "$upscope $end\n";
}

void WriteBinary(std::ostream& out, int32_t v, const std::string& code) {
    // A negative value is written as the unknown value x. WriteVcd uses this for the cycle before
    // the first cycle start.
    if (v < 0) {
        out << "bx " << code << '\n';
        return;
    }
    std::string bits;
    for (uint32_t u = uint32_t(v); u; u >>= 1)
        bits.insert(bits.begin(), char('0' + (u & 1)));
    // Most significant bit first, with no leading zeros. 5 gives "b101", and 0 gives "b0".
    out << 'b' << (bits.empty() ? "0" : bits) << ' ' << code << '\n';
}

std::string CsvField(const std::string& s) {
    // Only fields with a comma, a quote, CR or LF are quoted, and inner quotes are doubled. So
    // a"b,c becomes "a""b,c".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q.push_back('"');
        q.push_back(c);
    }
    return q + "\"";
}

} // namespace

void WriteVcd(std::ostream& out, const TAnalyzerRecording& rec, const std::vector<std::string>& allNames) {
    const std::vector<std::string> names(
        allNames.begin(), allNames.begin() + std::min<size_t>(allNames.size(), LA_MAX_SIGNALS));
    const int n = int(names.size());
    // Codes 0 to 2 are the plc scope, 3 to 3+n-1 the program signals and 3+n to 3+2n-1 the outside
    // signals. With n = 16, outside runs from 19 to 34.
    const std::string phaseCode = VcdCode(0), pouCode = VcdCode(1), cycleCode = VcdCode(2);
    auto progCode = [&](int y) { return VcdCode(3 + y); };
    auto iqCode = [&](int y) { return VcdCode(3 + n + y); };

    out << "$version Korvo logic analyzer $end\n"
        << "$comment one time unit per soft PLC step; cycle numbers count from the last Clear $end\n"
        << "$timescale 1 ns $end\n"
        << "$scope module plc $end\n"
        << "$var wire 1 " << phaseCode << " phase $end\n"
        << "$var wire 1 " << pouCode << " pou_change $end\n"
        << "$var integer 32 " << cycleCode << " cycle $end\n"
        << "$upscope $end\n";
    WriteSignalScope(out, "program", names, 3);
    WriteSignalScope(out, "outside", names, 3 + n);
    out << "$enddefinitions $end\n";

    const int valid = rec.ValidLength();
    bool prevPhase = false, prevPou = false;
    uint16_t prevProg = 0, prevIQ = 0;
    // Starts one below FirstCycleNo, so the first cycle start brings it to FirstCycleNo. Samples
    // before that show -1, which is written as x.
    int32_t cycle = rec.FirstCycleNo() - 1, prevCycle = -1;
    // Samples are numbered from 1, and sample X is written at time X-1.
    for (int X = 1; X <= valid; ++X) {
        const bool phase = rec.IsPhase(X), pou = rec.POUChanged(X);
        const uint16_t prog = rec.Prog(X), iq = rec.IQ(X);
        if (rec.IsCycleStart(X))
            ++cycle;
        const int32_t shownCycle = cycle < rec.FirstCycleNo() ? -1 : cycle;
        const bool first = X == 1;
        std::ostringstream changes;
        if (first || phase != prevPhase)
            changes << (phase ? '1' : '0') << phaseCode << '\n';
        if (first || pou != prevPou)
            changes << (pou ? '1' : '0') << pouCode << '\n';
        if (first || shownCycle != prevCycle)
            WriteBinary(changes, shownCycle, cycleCode);
        for (int y = 0; y < n; ++y) {
            const bool p = (prog >> y) & 1, q = (iq >> y) & 1;
            if (first || p != bool((prevProg >> y) & 1))
                changes << (p ? '1' : '0') << progCode(y) << '\n';
            if (first || q != bool((prevIQ >> y) & 1))
                changes << (q ? '1' : '0') << iqCode(y) << '\n';
        }
        const std::string text = changes.str();
        // The first sample writes every value inside $dumpvars at #0. Later samples write a time
        // mark only when some value changed.
        if (first)
            out << "#0\n$dumpvars\n" << text << "$end\n";
        else if (!text.empty())
            out << '#' << (X - 1) << '\n' << text;
        prevPhase = phase;
        prevPou = pou;
        prevProg = prog;
        prevIQ = iq;
        prevCycle = shownCycle;
    }
    // A closing time mark one unit past the last sample's time. With no samples the loop does not
    // run and only "#0" follows the definitions.
    out << '#' << valid << '\n';
}

void WriteCsv(std::ostream& out, const TAnalyzerRecording& rec, const std::vector<std::string>& allNames) {
    const size_t n = std::min<size_t>(allNames.size(), LA_MAX_SIGNALS);
    out << "sample,cycle,phase,pou_change";
    for (size_t y = 0; y < n; ++y)
        out << ',' << CsvField(allNames[y]);
    for (size_t y = 0; y < n; ++y)
        out << ',' << CsvField(allNames[y] + " (outside)");
    out << '\n';
    // Same cycle counting as WriteVcd. Samples before the first cycle start leave the cycle column
    // empty.
    int32_t cycle = rec.FirstCycleNo() - 1;
    for (int X = 1; X <= rec.ValidLength(); ++X) {
        if (rec.IsCycleStart(X))
            ++cycle;
        out << X << ',';
        if (cycle >= rec.FirstCycleNo())
            out << cycle;
        out << ',' << int(rec.IsPhase(X)) << ',' << int(rec.POUChanged(X));
        for (size_t y = 0; y < n; ++y)
            out << ',' << int(rec.ProgBit(X, int(y)));
        for (size_t y = 0; y < n; ++y)
            out << ',' << int(rec.IQBit(X, int(y)));
        out << '\n';
    }
}

TExportFormat ExportFormatFor(const std::string& path) {
    if (path.size() >= 4) {
        // Only the last four characters count, lower-cased. So "log.CSV" is CSV, and names shorter
        // than four characters are VCD.
        std::string ext = path.substr(path.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".csv")
            return TExportFormat::Csv;
    }
    return TExportFormat::Vcd;
}

std::string ExportRecording(const std::string& path, TExportFormat format, const TAnalyzerRecording& rec,
                            const std::vector<std::string>& names) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return "Cannot write file " + path;
        if (format == TExportFormat::Csv)
            WriteCsv(out, rec, names);
        else
            WriteVcd(out, rec, names);
        // Write errors show in the stream state only after the buffered data is flushed. On
        // failure the partial temporary file is removed.
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return "Cannot write file " + path;
        }
    }
    // If the move onto path fails, the temporary file is removed and the target is left as the
    // rename left it.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return "Cannot write file " + path;
    }
    return {};
}

} // namespace korvo
