// Logic analyzer signal list.
#include "monitor/analyzer_signals.h"

#include "monitor/analyzer_buffer.h"

namespace korvo {

namespace {

// BOOL variables at or above this byte address are skipped.
constexpr int32_t DATA_MEMORY_SIZE = 2001;
constexpr int MAX_NESTING = 16; // guards against a cyclic instance chain in a broken project

// Only these kinds start ticked inside compiled POUs, and only instances of these kinds are
// entered there.
bool IsInterfaceVar(const TVarDesc& v) {
    return v.VarType == VTVAR_INPUT || v.VarType == VTVAR_OUTPUT || v.VarType == VTVAR_IN_OUT;
}

// base is the dotted name prefix, and memOfs is the instance's absolute start in the data memory.
void AddSignals(const TProjectDesc& project, const TPOUDesc& pou, const std::string& base, int32_t memOfs,
                TSignalList& list, int depth) {
    if (depth > MAX_NESTING)
        return;
    for (const auto& vp : pou.VarList) {
        // The count is checked before each variable, so a full list stops even in the middle of a
        // nested POU; each caller's loop returns at its own next check.
        if (list.Count() >= LA_MAX_SIGNALS)
            return;
        const TVarDesc& v = *vp;
        // A negative MemAdr means the variable has no address.
        if (v.MemAdr < 0 || v.VarType == VTVAR_IN_OUT) // the caller's variable is recorded as its own
            continue;
        // The address is relative to the instance. For example, memOfs 100 and MemAdr 4 give byte
        // 104.
        const int32_t adr = memOfs + v.MemAdr;
        if (v.DataType == TR_BOOL) {
            if (adr >= DATA_MEMORY_SIZE || v.BitAdr > 7)
                continue;
            list.Signals.push_back({adr, v.BitAdr});
            // In a POU that is not Compiled every BOOL starts ticked; in a Compiled one only
            // interface BOOLs do.
            list.Entries.push_back({base + v.VarName, !pou.Compiled || IsInterfaceVar(v)});
        } else if (v.DataType >= 0) {
            // Local instances inside compiled POUs are not entered.
            if (pou.Compiled && !IsInterfaceVar(v))
                continue;
            const TTypeDesc* type = GetTypeDesc(v.DataType, project.TypeList);
            // Only types that name a valid function block POU are entered; other structured types
            // are skipped.
            if (!type || type->FB < 0 || size_t(type->FB) >= project.POUList.size())
                continue;
            // The instance's own address becomes the nested offset, and its name plus "." becomes
            // the prefix.
            AddSignals(project, *project.POUList[size_t(type->FB)], base + v.VarName + ".", adr, list,
                       depth + 1);
        }
    }
}

} // namespace

void AddSignalsFromPOU(const TProjectDesc& project, const TPOUDesc& APOU, const std::string& ABaseName,
                       int32_t AMemOfs, TSignalList& list) {
    AddSignals(project, APOU, ABaseName, AMemOfs, list, 0);
}

TSignalList BuildSignalList(const TProjectDesc& project) {
    TSignalList list;
    // An out-of-range MainPOU leaves the list empty.
    if (project.MainPOU >= 0 && size_t(project.MainPOU) < project.POUList.size())
        AddSignalsFromPOU(project, *project.POUList[size_t(project.MainPOU)], "", 0, list);
    return list;
}

} // namespace korvo
