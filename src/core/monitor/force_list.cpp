/*
 * Names each active force for display. FindName searches the main POU's variables depth first,
 * going into function block instances at their absolute addresses, and matches by address, type
 * and, for BOOL, bit. When no variable matches, DirectAddressName builds an IEC direct address
 * from the data memory areas. TypeBits maps a negative elementary type reference to its size in
 * bits. The size picks the direct address's size letter and the integer range shown by
 * ForceValueHint.
 */
#include "monitor/force_list.h"

#include "monitor/value_format.h"

namespace korvo {

namespace {

int32_t TypeBits(int32_t dataType) {
    // Elementary types are negative references: -1 is index 0, -2 is index 1.
    const int32_t dt = -dataType - 1;
    // Non-elementary or unknown types give 0 bits.
    if (dt < IECTYPEFIRST || dt > IECTYPELAST)
        return 0;
    return IECTYPES[size_t(dt)].DataSize;
}

// Depth-first over the variables of pou at base, as the watch window names them.
bool FindName(const TProjectDesc& project, const TPOUDesc& pou, int32_t base, const std::string& prefix,
              const TSoftAG::TForce& f, std::string& name, int depth) {
    // The depth bound stops a cyclic instance chain in the type data.
    if (depth > MAX_CALLED_POU_COUNT + 1)
        return false;
    for (const auto& v : pou.VarList) {
        if (!v)
            continue;
        const int32_t adr = base + v->MemAdr;
        // For an elementary variable, the first match in declaration order wins, and the bit is
        // compared only for BOOL.
        if (v->DataType < 0) {
            if (adr == f.Adr && v->DataType == f.DataType && (f.DataType != TR_BOOL || v->BitAdr == f.Bit)) {
                name = prefix + v->VarName;
                return true;
            }
            continue;
        }
        // Structured variables are searched only when their type is a function block with a
        // present POU.
        const TTypeDesc* td = GetTypeDesc(v->DataType, project.TypeList);
        if (!td || td->FB < 0 || size_t(td->FB) >= project.POUList.size() || !project.POUList[size_t(td->FB)])
            continue;
        if (FindName(project, *project.POUList[size_t(td->FB)], adr, prefix + v->VarName + ".", f, name,
                     depth + 1))
            return true;
    }
    return false;
}

} // namespace

std::string DirectAddressName(int32_t adr, uint8_t bit, int32_t dataType) {
    char area = 'M';
    // The default is the M area, counted from FIRSTM.
    int32_t byte = adr - FIRSTM;
    if (adr >= FIRSTE && adr < FIRSTE + NUME) {
        area = 'I';
        byte = adr - FIRSTE;
    } else if (adr >= FIRSTA && adr < FIRSTA + NUMA) {
        area = 'Q';
        byte = adr - FIRSTA;
    } else if (adr < FIRSTM) {
        byte = adr;
    }
    std::string s = "%";
    s += area;
    if (dataType == TR_BOOL)
        return s + "X" + std::to_string(byte) + "." + std::to_string(bit);
    const int32_t bits = TypeBits(dataType);
    // The size letter follows the bit count: 16-bit types get W and 64-bit types get L. An unknown
    // type (0 bits) gets B.
    s += bits <= 8 ? 'B' : bits <= 16 ? 'W' : bits <= 32 ? 'D' : 'L';
    return s + std::to_string(byte);
}

std::vector<TForceEntry> ListForces(const TSoftAG& ag, const TProjectDesc& project) {
    std::vector<TForceEntry> out;
    const TPOUDesc* main = project.MainPOU >= 0 && size_t(project.MainPOU) < project.POUList.size()
                               ? project.POUList[size_t(project.MainPOU)].get()
                               : nullptr;
    for (const TSoftAG::TForce& f : ag.Forces()) {
        TForceEntry e;
        e.Force = f;
        // Without a main POU, or with no matching variable, the direct address is used.
        if (!main || !FindName(project, *main, 0, "", f, e.Name, 0))
            e.Name = DirectAddressName(f.Adr, f.Bit, f.DataType);
        const TTypeDesc* td = GetTypeDesc(f.DataType, project.TypeList);
        e.TypeName = td ? td->TypeName : "???";
        e.Value = ForceValueText(f.DataType, f.Value);
        out.push_back(std::move(e));
    }
    return out;
}

std::string ForceValueText(int32_t dataType, int64_t value) {
    // The value is zero-filled before the 64-bit store, so GetValString reads the bytes of smaller
    // types from the same union.
    TUS64 v{};
    v.S64 = value;
    return GetValString(dataType, DTDEC, 0, v);
}

std::string ForceValueHint(int32_t dataType) {
    if (dataType == TR_BOOL)
        return "TRUE or FALSE (1 or 0)";
    if (dataType == TR_TIME)
        return "a duration such as T#1s500ms";
    if (dataType == TR_REAL || dataType == TR_LREAL)
        return "a number such as 1.5, -20 or 2.0E3";
    if (dataType == TR_DATE)
        return "a date such as D#2024-01-15";
    if (dataType == TR_TIME_OF_DAY)
        return "a time of day such as TOD#12:30:00 or TOD#08:00:00.5";
    if (dataType == TR_DATE_AND_TIME)
        return "a date and time such as DT#2024-01-15-12:30:00";
    const int32_t bits = TypeBits(dataType);
    const int32_t dt = -dataType - 1;
    // Signedness comes from the position of the type in the elementary type list, not from its
    // size.
    const bool isSigned = dt >= DT_SINT && dt <= DT_LINT;
    std::string range;
    if (dt < DT_BYTE || dt > DT_ULINT) {
        // no range: REAL, dates, strings
    } else if (bits > 0 && bits < 64) {
        // For example, a signed 16-bit type gives -32768 to 32767, and an unsigned 8-bit type
        // gives 0 to 255.
        if (isSigned)
            range = std::to_string(-(int64_t(1) << (bits - 1))) + " to " +
                    std::to_string((int64_t(1) << (bits - 1)) - 1);
        else
            range = "0 to " + std::to_string((uint64_t(1) << bits) - 1);
    } else if (bits == 64) {
        // 64-bit bounds are written out because shifting by 63 into a signed value, or by 64, is
        // not defined in C++.
        range = isSigned ? "-9223372036854775808 to 9223372036854775807" : "0 to 18446744073709551615";
    }
    // This also covers integer types whose size reads as 0 bits.
    if (range.empty())
        return "a literal of the variable's type";
    // The sample hex literal is as wide as the type: two, four or eight digits.
    std::string digits = bits <= 8 ? "2A" : bits <= 16 ? "1F40" : "00FF1234";
    return range + "; also 16#" + digits + " or 2#101";
}

} // namespace korvo
