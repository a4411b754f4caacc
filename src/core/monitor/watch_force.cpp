/*
 * Decides which memory a watch-window row forces and whether an existing force already covers that
 * row. WatchRowForceTarget maps a grid row to its list entry and refuses rows that are not
 * variables, variables of a FUNCTION, STRING and types outside the IEC table. It then resolves the
 * address through WatchRowTarget. WatchRowForced reuses it and compares byte ranges with each
 * force.
 */
#include "monitor/watch_force.h"

namespace korvo {

namespace {

int BytesOf(int32_t type) {
    // Type references are negative: -type - 1 is the IEC table index. Unknown types give 0 bytes,
    // up to 8 bits gives 1 byte and 32 bits gives 4.
    const int32_t t = -type - 1;
    if (t < 0 || t >= IECTYPECOUNT)
        return 0;
    const int32_t bits = IECTYPES[size_t(t)].DataSize;
    return bits <= 8 ? 1 : bits / 8;
}

} // namespace

bool WatchRowForceTarget(const TSoftAG& ag, const TWatchModel& model, int row, TForceTarget& target,
                         std::string& error) {
    const auto& rows = model.CurrentList().Rows;
    // Grid row r shows list entry r - 1, and entry 0 is the CR.
    if (row < 2 || size_t(row - 1) >= rows.size()) {
        error = "Only variables can be forced";
        return false;
    }
    const TProjectDesc* P = ag.Data->ProjectDesc;
    const int32_t pou = ag.GetSourcePOU();
    if (P && pou >= 0 && size_t(pou) < P->POUList.size() && P->POUList[size_t(pou)] &&
        P->POUList[size_t(pou)]->POUType == PTFUNCTION) {
        error = "The variables of a FUNCTION cannot be forced";
        return false;
    }
    const TWatchInfo& w = rows[size_t(row - 1)];
    const int32_t t = -w.DataType - 1;
    if (t < 0 || t >= IECTYPECOUNT || t == DT_STRING) {
        error = "A variable of this type cannot be forced";
        return false;
    }
    // A VAR_IN_OUT forces the variable bound to it.
    if (!WatchRowTarget(ag, w, target.Adr, target.Bit)) {
        error = w.Reference ? "A VAR_IN_OUT is forced through the variable bound to it, and none is bound yet"
                            : "Memory address out of range";
        return false;
    }
    target.DataType = w.DataType;
    return true;
}

bool WatchRowForced(const TSoftAG& ag, const TWatchModel& model, int row) {
    if (!ag.AnyForced())
        return false;
    TForceTarget t;
    std::string error;
    if (!WatchRowForceTarget(ag, model, row, t, error))
        return false;
    const int n = BytesOf(t.DataType);
    for (const TSoftAG::TForce& f : ag.Forces()) {
        const int fn = BytesOf(f.DataType);
        // Half-open byte ranges are compared: a DINT force at 100 covers 100..103, so a BYTE row
        // at 102 is marked.
        if (f.Adr >= t.Adr + n || t.Adr >= f.Adr + fn)
            continue;
        // Only two BOOLs are told apart, by their low three bit bits; any other overlap marks the
        // row.
        if (f.DataType == TR_BOOL && t.DataType == TR_BOOL && (f.Bit & 7) != (t.Bit & 7))
            continue;
        return true;
    }
    return false;
}

} // namespace korvo
