// Channels of the trend view and whole-run recordings.
#include "monitor/trace_channels.h"

#include "monitor/analyzer_signals.h"
#include "softplc/force_target.h"

#include <algorithm>

namespace korvo {

std::vector<TTraceChannel> DefaultTraceChannels(const TProjectDesc& project) {
    std::vector<TTraceChannel> channels;
    // Entries and Signals are read at the same index. Name comes from the first, and byte and bit
    // address from the second.
    const TSignalList list = BuildSignalList(project);
    for (int i = 0; i < list.Count(); ++i) {
        TTraceChannel c;
        c.Name = list.Entries[size_t(i)].Name;
        c.Adr = list.Signals[size_t(i)].MemAdr;
        c.Bit = list.Signals[size_t(i)].BitAdr;
        channels.push_back(c);
    }
    return channels;
}

bool ResolveTraceChannel(const TProjectDesc& project, const std::string& nameIn, TTraceChannel& channel,
                         std::string& error) {
    // Trims spaces and tabs at both ends, so "  %IX0.1\t" becomes "%IX0.1". Text made only of
    // these becomes empty.
    const size_t a = nameIn.find_first_not_of(" \t");
    const std::string name =
        a == std::string::npos ? std::string() : nameIn.substr(a, nameIn.find_last_not_of(" \t") - a + 1);
    if (name.empty()) {
        error = "empty signal name";
        return false;
    }
    TForceTarget t;
    // On failure this returns false with whatever that call put into error.
    if (!ResolveForceTarget(project, name, t, error))
        return false;
    TTraceChannel c;
    c.Name = name;
    c.Adr = t.Adr;
    c.Bit = t.Bit;
    c.DataType = t.DataType;
    if (t.DataType == TR_BOOL) {
        c.Kind = TTraceKind::Bool;
    } else if (IsTraceNumberType(t.DataType)) {
        c.Kind = TTraceKind::Number;
        const TTypeDesc* type = GetTypeDesc(t.DataType, project.TypeList);
        // Byte width is DataSize in bits divided by 8, at least 1, or 8 when the type is not
        // found. A 16-bit type at Adr needs Adr+2 <= DMEMSIZE.
        const int bytes = type ? std::max(1, int(type->DataSize) / 8) : 8;
        if (t.Adr < 0 || t.Adr + bytes > DMEMSIZE) {
            error = "'" + name + "' lies outside the data memory";
            return false;
        }
    } else {
        error = "'" + name + "' cannot be recorded (BOOL, integers, TIME and REAL can)";
        return false;
    }
    // This check covers BOOL as well: the addressed byte itself must lie in data memory.
    if (t.Adr < 0 || t.Adr >= DMEMSIZE) {
        error = "'" + name + "' lies outside the data memory";
        return false;
    }
    // channel is written only on success.
    channel = c;
    return true;
}

bool ResolveTraceChannels(const TProjectDesc& project, const std::string& list,
                          std::vector<TTraceChannel>& channels, std::string& error) {
    size_t start = 0;
    // The <= lets the text after a trailing comma be looked at too. Blank items are skipped, so
    // "a,,b" resolves two names.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string item = list.substr(start, comma - start);
        if (item.find_first_not_of(" \t") != std::string::npos) {
            TTraceChannel c;
            if (!ResolveTraceChannel(project, item, c, error))
                return false;
            // Channels are appended to what the vector already holds. On a failure, the ones
            // resolved before it stay appended.
            channels.push_back(c);
        }
        start = comma + 1;
    }
    // The emptiness test also counts channels the vector held before the call.
    if (channels.empty()) {
        error = "no signal names given";
        return false;
    }
    return true;
}

} // namespace korvo
