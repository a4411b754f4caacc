// Value change dump writing.
#include "monitor/vcd_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace korvo {

namespace {

// Short identifier codes from the printable range '!'..'~' without '$', which some readers
// take for the start of a keyword.
std::string VcdCode(int n) {
    static const std::string digits = [] {
        std::string d;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '$')
                d.push_back(c);
        return d;
    }();
    const int base = int(digits.size());
    std::string s;
    // Bijective base 93, least significant digit first: the decrement in the loop test gives each
    // length its own range, so codes never repeat. 0 gives "!", 92 gives "~", and 93 gives "!!"
    // (93 % 93 = 0, then 1 - 1 = 0 gives '!' again).
    do {
        s.push_back(digits[size_t(n % base)]);
        n /= base;
    } while (n-- > 0);
    return s;
}

// SINT, INT, DINT and LINT are declared as VCD integer; every other non-real type is declared as a
// wire vector.
bool SignedType(int32_t t) {
    return t == TypeRef(DT_SINT) || t == TypeRef(DT_INT) || t == TypeRef(DT_DINT) || t == TypeRef(DT_LINT);
}

} // namespace

// VCD references may not hold white space or '$'; IL names never do, but be safe.
std::string VcdName(std::string s) {
    for (char& c : s)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '$')
            c = '_';
    // Characters are replaced in place, so the length is kept: "a b$" becomes "a_b_".
    return s.empty() ? std::string("_") : s;
}

// The result always holds at least one part: "" gives {""} and "A..B" gives {"A", "", "B"}, so
// callers may take back() without checking.
std::vector<std::string> SplitDots(const std::string& name) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : name) {
        if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

// The returned index is what Set, SetReal, SetUnknown and Emit take, and it also fixes the
// identifier code. Only variables added before WriteHeader are declared. Real is always 64 bits
// wide, and a width below 1 is raised to 1. A new variable starts as a known 0 in both the current
// and the last-emitted values.
int TVcdWriter::AddVar(const std::string& scope, const std::string& name, TVcdKind kind, int bits) {
    FVars.push_back(TVar{scope.empty() ? std::vector<std::string>{} : SplitDots(scope), VcdName(name),
                         VcdCode(int(FVars.size())), kind, kind == TVcdKind::Real ? 64 : std::max(1, bits)});
    FCur.push_back(0);
    FLast.push_back(0);
    FUnknown.push_back(0);
    FLastUnknown.push_back(0);
    return int(FVars.size()) - 1;
}

// Scope "program" with channel "T1.Q" gives path "program.T1" and leaf "Q".
int TVcdWriter::AddChannel(const std::string& scope, const TTraceChannel& c) {
    // A dotted channel name (an instance member) nests below the scope.
    std::vector<std::string> parts = SplitDots(c.Name);
    std::string leaf = parts.back();
    std::string path = scope;
    // An empty name or one starting with '%' is not split: it stays whole as the leaf, dots
    // included, directly below scope.
    if (!c.Name.empty() && c.Name[0] != '%')
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            path += "." + parts[i];
    else
        leaf = c.Name;
    if (c.Kind == TTraceKind::Bool)
        return AddVar(path, leaf, TVcdKind::Wire, 1);
    if (c.DataType == TypeRef(DT_REAL) || c.DataType == TypeRef(DT_LREAL))
        return AddVar(path, leaf, TVcdKind::Real, 64);
    // Types not listed below, DINT among them, get 32 bits.
    int bits = 32;
    switch (c.DataType) {
    case TypeRef(DT_BYTE):
    case TypeRef(DT_SINT):
    case TypeRef(DT_USINT):
        bits = 8;
        break;
    case TypeRef(DT_WORD):
    case TypeRef(DT_INT):
    case TypeRef(DT_UINT):
        bits = 16;
        break;
    case TypeRef(DT_LWORD):
    case TypeRef(DT_LINT):
    case TypeRef(DT_ULINT):
        bits = 64;
        break;
    default:
        break;
    }
    return AddVar(path, leaf, SignedType(c.DataType) ? TVcdKind::Integer : TVcdKind::Wire, bits);
}

// Must follow every AddVar and precede the first Emit. Scopes open and close as the variables are
// walked in insertion order. Only variables added one after another share a scope block, and a
// scope that returns after another one is opened again.
void TVcdWriter::WriteHeader(const std::string& comment) {
    FOut << "$version Korvo $end\n";
    if (!comment.empty())
        FOut << "$comment " << comment << " $end\n";
    FOut << "$timescale 1 ns $end\n";
    // Consecutive variables share the scopes their paths have in common.
    std::vector<std::string> open;
    for (const TVar& v : FVars) {
        size_t common = 0;
        // This is the length of the prefix shared by the open scopes and this path. With open
        // {program, T1} and next path {program, T2}, it gives 1, so one $upscope closes T1 and
        // then T2 is opened.
        while (common < open.size() && common < v.Scope.size() && open[common] == v.Scope[common])
            ++common;
        while (open.size() > common) {
            FOut << "$upscope $end\n";
            open.pop_back();
        }
        for (size_t i = common; i < v.Scope.size(); ++i) {
            FOut << "$scope module " << VcdName(v.Scope[i]) << " $end\n";
            open.push_back(v.Scope[i]);
        }
        const char* kind = v.Kind == TVcdKind::Real      ? "real"
                           : v.Kind == TVcdKind::Integer ? "integer"
                                                         : "wire";
        FOut << "$var " << kind << ' ' << v.Bits << ' ' << v.Code << ' ' << v.Name << " $end\n";
    }
    for (size_t i = 0; i < open.size(); ++i)
        FOut << "$upscope $end\n";
    FOut << "$enddefinitions $end\n";
}

// The double's bit pattern shares the 64-bit slot used by integers, so Emit detects changes by
// comparing bits: 0.0 and -0.0 count as different.
void TVcdWriter::SetReal(int var, double v) {
    static_assert(sizeof(double) == sizeof(uint64_t));
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    FCur[size_t(var)] = u;
}

// Real variables keep the value as a double; all others store what TraceRaw makes of it for the
// channel's type.
void TVcdWriter::SetChannel(int var, const TTraceChannel& c, double value) {
    if (FVars[size_t(var)].Kind == TVcdKind::Real)
        SetReal(var, value);
    else
        Set(var, TraceRaw(c.DataType, value).U64);
}

void TVcdWriter::WriteValue(size_t i) {
    const TVar& v = FVars[i];
    // An unknown value is written as 'x' for a scalar wire, "rnan" for a real and "bx" for a
    // vector.
    if (FUnknown[i]) {
        if (v.Bits == 1 && v.Kind == TVcdKind::Wire)
            FOut << 'x' << v.Code << '\n';
        else
            FOut << (v.Kind == TVcdKind::Real ? "rnan " : "bx ") << v.Code << '\n';
        return;
    }
    uint64_t u = FCur[i];
    if (v.Kind == TVcdKind::Real) {
        double d;
        std::memcpy(&d, &u, sizeof d);
        // 17 significant digits are enough for any double to read back unchanged.
        std::snprintf(FNum, sizeof FNum, "%.17g", d);
        FOut << 'r' << FNum << ' ' << v.Code << '\n';
        return;
    }
    if (v.Bits == 1) {
        FOut << char('0' + (u & 1)) << v.Code << '\n';
        return;
    }
    // The value is cut to the declared width: 0x1FF in an 8-bit vector is written as b11111111.
    if (v.Bits < 64)
        u &= (uint64_t(1) << v.Bits) - 1;
    // Binary without leading zeros (a leading 0 extends a vector with zeros).
    int n = 0;
    char bits[65];
    // The do-while writes at least one digit, so 0 gives "b0"; 5 gives "b101". At most 64 digits
    // are produced.
    do {
        bits[n++] = char('0' + (u & 1));
        u >>= 1;
    } while (u);
    FOut << 'b';
    while (n > 0)
        FOut << bits[--n];
    FOut << ' ' << v.Code << '\n';
}

void TVcdWriter::Emit(uint64_t time) {
    if (FFirst) {
        FOut << '#' << time << "\n$dumpvars\n";
        for (size_t i = 0; i < FVars.size(); ++i)
            WriteValue(i);
        FOut << "$end\n";
        FFirst = false;
    } else {
        // A variable is written when its bits or its unknown flag differ from the last Emit. The
        // time stamp goes only before the first such line, so a sample without changes writes
        // nothing.
        bool stamped = false;
        for (size_t i = 0; i < FVars.size(); ++i) {
            if (FCur[i] == FLast[i] && FUnknown[i] == FLastUnknown[i])
                continue;
            if (!stamped) {
                FOut << '#' << time << '\n';
                stamped = true;
            }
            WriteValue(i);
        }
    }
    // Unknown flags last one Emit only. They are cleared here, so the next Emit sees the flag
    // differ from FLastUnknown and writes the held FCur value, unless SetUnknown is called again.
    FLast = FCur;
    FLastUnknown = FUnknown;
    std::fill(FUnknown.begin(), FUnknown.end(), uint8_t(0));
}

// A final time stamp with no values after it makes the dump's length explicit even when the last
// samples changed nothing.
void TVcdWriter::Finish(uint64_t time) {
    FOut << '#' << time << '\n';
    FOut.flush();
}

void WriteTraceVcd(std::ostream& out, const TTraceRecorder& rec) {
    TVcdWriter w(out);
    const int cycle = w.AddVar("plc", "cycle", TVcdKind::Wire, 32);
    const int time = w.AddVar("plc", "time_ms", TVcdKind::Wire, 32);
    const int pou = w.AddVar("plc", "pou_change", TVcdKind::Wire, 1);
    const int trigger = w.AddVar("plc", "trigger", TVcdKind::Wire, 1);
    // vars[c] is the writer index of channel c, declared after the four "plc" variables.
    std::vector<int> vars;
    for (const TTraceChannel& c : rec.Channels())
        vars.push_back(w.AddChannel("program", c));
    w.WriteHeader(
        std::string("one time unit per recorded sample (") +
        (rec.Sampling() == TTraceSampling::PerCycle ? "one per PLC cycle" : "one per soft PLC step") +
        "); plc.time_ms is the PLC clock since the recording began");
    // Time is the sample's position from rec.First(), so the dump starts at 0. The trigger is 1
    // only at the trigger sample and therefore shows as a single pulse.
    for (int64_t n = rec.First(); n < rec.Total(); ++n) {
        const TTraceSample s = rec.Sample(n);
        w.Set(cycle, s.Cycle);
        w.Set(time, s.TimeMs);
        w.Set(pou, (s.Flags & TRACE_POU_CHANGE) ? 1 : 0);
        w.Set(trigger, n == rec.TriggerSample() ? 1 : 0);
        for (size_t c = 0; c < vars.size(); ++c)
            w.SetChannel(vars[c], rec.Channels()[c], rec.ValueAt(n, int(c)));
        w.Emit(uint64_t(n - rec.First()));
    }
    w.Finish(uint64_t(rec.Count()));
}

std::string ExportTraceVcd(const std::string& path, const TTraceRecorder& rec) {
    // The file is written to path + ".tmp" and renamed over path only after a complete write with
    // no stream error. A failure leaves any file at path as it was.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return "Cannot write file " + path;
        WriteTraceVcd(out, rec);
        // Flushing and then testing the stream catches a failed write anywhere in the dump, not
        // only a failed open.
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return "Cannot write file " + path;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return "Cannot write file " + path;
    }
    return {};
}

// The header is written here, so no variable can be added later. Each channel is declared twice
// under the same name: in "program" from the soft PLC's memory and in "outside" from its I/O
// buffer.
TVcdStream::TVcdStream(TSoftAG& softAG, std::ostream& out, std::vector<TTraceChannel> channels,
                       TTraceSampling sampling)
    : FSoftAG(softAG), FWriter(out), FChannels(std::move(channels)), FSampling(sampling) {
    FPhaseVar = FWriter.AddVar("plc", "phase", TVcdKind::Wire, 1);
    FPouVar = FWriter.AddVar("plc", "pou_change", TVcdKind::Wire, 1);
    FCycleVar = FWriter.AddVar("plc", "cycle", TVcdKind::Integer, 32);
    for (const TTraceChannel& c : FChannels)
        FProgVars.push_back(FWriter.AddChannel("program", c));
    for (const TTraceChannel& c : FChannels)
        FIQVars.push_back(FWriter.AddChannel("outside", c));
    FWriter.WriteHeader(sampling == TTraceSampling::PerCycle
                            ? "one time unit per PLC cycle (sampled after the output phase)"
                            : "one time unit per soft PLC step; cycle numbers count from the first cycle");
}

// WasCycle is the phase just finished. The cycle counter rises after each DATAREAD step and stays
// -1, written as unknown, until the first one. Per-cycle sampling writes only after DATAWRITE;
// otherwise every step is written.
void TVcdStream::NotifyStep(TCycle WasCycle) {
    if (WasCycle == DATAREAD)
        ++FCycle;
    if (FSampling == TTraceSampling::PerCycle && WasCycle != DATAWRITE)
        return;
    FWriter.Set(FPhaseVar, WasCycle != PROG ? 1 : 0);
    // A POU change latched since the last sample shows as 1 in this sample only, so several
    // changes between samples become one pulse.
    FWriter.Set(FPouVar, FPouPending ? 1 : 0);
    FPouPending = false;
    if (FCycle < 0)
        FWriter.SetUnknown(FCycleVar);
    else
        FWriter.Set(FCycleVar, uint64_t(FCycle));
    for (size_t i = 0; i < FChannels.size(); ++i) {
        const TTraceChannel& c = FChannels[i];
        if (c.Kind == TTraceKind::Bool) {
            // A BOOL takes bit Bit of the byte at Adr; other channels read 64 bits at Adr and
            // convert them with TraceNumber.
            FWriter.Set(FProgVars[i], (FSoftAG.GetMemory(c.Adr) >> c.Bit) & 1);
            FWriter.Set(FIQVars[i], (FSoftAG.GetMemory_IQBuf(c.Adr) >> c.Bit) & 1);
        } else {
            FWriter.SetChannel(FProgVars[i], c, TraceNumber(c.DataType, FSoftAG.GetMemory64(c.Adr)));
            FWriter.SetChannel(FIQVars[i], c, TraceNumber(c.DataType, FSoftAG.GetMemory_IQBuf64(c.Adr)));
        }
    }
    // The sample time is the count of samples written so far, starting at 0, and Finish uses the
    // final count as the end time.
    FWriter.Emit(FSamples++);
}

void TVcdStream::Finish() {
    FWriter.Finish(FSamples);
}

} // namespace korvo
