// The watch window's own list and writing a value once.
#include "monitor/user_watch.h"

#include "monitor/value_format.h"

namespace korvo {

namespace {

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    // Empty or all-whitespace input gives ""; otherwise the result is the span from the first to
    // the last non-whitespace character, so "  %IW2 " becomes "%IW2".
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

void TUserWatchList::SetNames(const std::vector<std::string>& names, const TProjectDesc* project) {
    FRows.clear();
    for (const std::string& n : names)
        if (!Trimmed(n).empty())
            FRows.push_back(TUserWatch{Trimmed(n), false, {}});
    Resolve(project);
}

std::vector<std::string> TUserWatchList::Names() const {
    std::vector<std::string> names;
    for (const TUserWatch& w : FRows)
        names.push_back(w.Name);
    return names;
}

void TUserWatchList::Resolve(const TProjectDesc* project) {
    for (TUserWatch& w : FRows) {
        std::string error;
        // Without a project every row is not found; the resolver's error text is not kept.
        w.Found = project && ResolveForceTarget(*project, w.Name, w.Target, error);
    }
}

std::string TUserWatchList::Add(const std::string& nameIn, const TProjectDesc* project) {
    const std::string name = Trimmed(nameIn);
    if (name.empty())
        return "Type the name of a variable or a direct address.";
    if (!project)
        return "Compile a program first.";
    TUserWatch w{name, false, {}};
    std::string error;
    if (!ResolveForceTarget(*project, name, w.Target, error))
        return error;
    // Duplicates are judged by resolved address, bit and type, so another spelling of a listed
    // location is refused; rows not found in this program are not compared.
    for (const TUserWatch& have : FRows)
        if (have.Found && have.Target.Adr == w.Target.Adr && have.Target.Bit == w.Target.Bit &&
            have.Target.DataType == w.Target.DataType)
            return "'" + name + "' is in the list already.";
    w.Found = true;
    FRows.push_back(w);
    return {};
}

bool TUserWatchList::Remove(int row) {
    if (row < 0 || row >= Count())
        return false;
    FRows.erase(FRows.begin() + row);
    return true;
}

std::string TUserWatchList::TypeText(int row) const {
    const TUserWatch& w = FRows[size_t(row)];
    if (!w.Found)
        return {};
    const int32_t t = -w.Target.DataType - 1;
    return t >= 0 && t < IECTYPECOUNT ? IECTYPES[size_t(t)].TypeName : "???";
}

std::string TUserWatchList::ValueText(const TSoftAG& ag, int row) const {
    const TUserWatch& w = FRows[size_t(row)];
    if (!w.Found)
        return "(not in this program)";
    return GetValString(w.Target.DataType, DTDEC, w.Target.Bit, ag.GetMemory64(w.Target.Adr));
}

std::string TUserWatchList::OutsideText(const TSoftAG& ag, int row) const {
    const TUserWatch& w = FRows[size_t(row)];
    // Only addresses below NUME + NUMA have an outside value, which is read from the I/O buffer
    // rather than the data memory.
    if (!w.Found || w.Target.Adr < 0 || w.Target.Adr >= NUME + NUMA)
        return {};
    return GetValString(w.Target.DataType, DTDEC, w.Target.Bit, ag.GetMemory_IQBuf64(w.Target.Adr));
}

std::string WriteOnce(TSoftAG& ag, const TForceTarget& t, int64_t value) {
    const int n = ForceValueBytes(t.DataType);
    const int32_t type = -t.DataType - 1;
    const std::string typeName = type >= 0 && type < IECTYPECOUNT ? IECTYPES[size_t(type)].TypeName : "this";
    if (n == 0)
        return "A variable of type " + typeName + " cannot be written";
    // n is the type's width in bytes; the whole range Adr .. Adr + n - 1 must lie inside the data
    // memory.
    if (t.Adr < 0 || t.Adr + n > DMEMSIZE || t.Bit > 7)
        return "Address outside the data memory";
    if (!ForceValueInRange(t.DataType, value))
        return "Value out of range of type " + typeName;
    if (t.DataType == TR_BOOL) {
        // BOOL changes one bit by read-modify-write, so the byte's other seven bits keep their
        // values; below NUME the input buffer byte is changed the same way.
        const uint8_t mask = uint8_t(1u << t.Bit);
        auto with = [&](uint8_t b) { return value ? uint8_t(b | mask) : uint8_t(b & ~mask); };
        if (t.Adr < NUME)
            ag.SetMemory_IQBuf(t.Adr, with(ag.GetMemory_IQBuf(t.Adr)));
        ag.SetMemory(t.Adr, with(ag.GetMemory(t.Adr)));
        return {};
    }
    // Bytes are written lowest first: 0x1234 with n = 2 puts 0x34 at Adr and 0x12 at Adr + 1; each
    // byte below NUME also goes into the input buffer.
    for (int i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(uint64_t(value) >> (8 * i));
        if (t.Adr + i < NUME)
            ag.SetMemory_IQBuf(t.Adr + i, b);
        ag.SetMemory(t.Adr + i, b);
    }
    return {};
}

} // namespace korvo
