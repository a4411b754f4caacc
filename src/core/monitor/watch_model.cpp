// Watch window model.
#include "monitor/watch_model.h"

#include <algorithm>

namespace korvo {

const char* const WATCH_CLOSE_REFUSED_MESSAGE =
    "This window will close automatically when you finish debugging in step mode.";

namespace {

// Instances are listed up to 16 levels below the POU; deeper members get no rows.
constexpr int MAX_NESTING = 16; // guards against a cyclic instance chain in a broken project
const std::string UNKNOWN = "???";
const std::string NOT_BOUND = "(not bound)"; // a VAR_IN_OUT before its first call
const std::string EMPTY;
// This is the empty type list used when no project is loaded, so GetTypeDesc finds nothing.
const std::vector<std::unique_ptr<TTypeDesc>> NO_TYPES;

const char* const TITLES[WATCH_COLUMNS] = {"Variable", "Type", "Value", "Direct Value (peripheral value)"};

std::string IECTypeName(int32_t dataType) {
    const int32_t i = TableIndex(dataType);
    return i >= IECTYPEFIRST && i <= IECTYPELAST ? IECTYPES[size_t(i)].TypeName : UNKNOWN;
}

} // namespace

TWatchModel::TWatchModel(TSoftAG& softAG) : FSoftAG(softAG) {
    FGrid.resize(2);
    for (int c = 0; c < WATCH_COLUMNS; ++c)
        FGrid[0][size_t(c)] = TITLES[c];
    FGrid[1][0] = "CR";
}

const char* TWatchModel::ColumnTitle(int col) {
    return col >= 0 && col < WATCH_COLUMNS ? TITLES[col] : "";
}

// Out of range gives a reference to a static empty string, which stays valid.
const std::string& TWatchModel::Cell(int col, int row) const {
    if (col < 0 || col >= WATCH_COLUMNS || row < 0 || row >= RowCount())
        return EMPTY;
    return FGrid[size_t(row)][size_t(col)];
}

void TWatchModel::Changed() {
    if (OnChanged)
        OnChanged();
}

// The new entry goes on the current level's list, and the returned reference is invalidated by the
// next append.
TWatchInfo& TWatchModel::AddWatch() {
    return Watches(0).Rows.emplace_back();
}

// Elementary variables (negative type) become rows. An FB instance recurses with its name as
// prefix and its MemAdr added to the offset; other user types get no row. For example, instance T1
// at MemAdr 40 with member Q at MemAdr 2 gives row "T1.Q" with MemOfs 40, read at 42 plus the
// frame base.
void TWatchModel::AddWatchesFromPOU(const TPOUDesc& APOU, const std::string& ABaseName, int32_t AMemOfs) {
    if (FNesting > MAX_NESTING)
        return;
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    for (const auto& vp : APOU.VarList) {
        const TVarDesc& v = *vp;
        if (v.DataType < 0) {
            TWatchInfo& w = AddWatch();
            w.VarDesc = &v;
            w.DataType = v.DataType;
            w.MemAdr = v.MemAdr;
            w.BitAdr = v.BitAdr;
            w.VarName = ABaseName + v.VarName;
            w.MemOfs = AMemOfs;
            w.DisplayType = InSet(IEC_ANY_BIT, TableIndex(v.DataType)) ? DTBIN : DTDEC;
            w.Reference = v.VarType == VTVAR_IN_OUT;
        } else if (project) {
            const TTypeDesc* type = GetTypeDesc(v.DataType, project->TypeList);
            if (!type || type->FB < 0 || size_t(type->FB) >= project->POUList.size())
                continue;
            ++FNesting;
            AddWatchesFromPOU(*project->POUList[size_t(type->FB)], ABaseName + v.VarName + ".",
                              AMemOfs + v.MemAdr);
            --FNesting;
        }
    }
}

// Rebuilds the current level's list, which resets its display choices. Without a running POU only
// the CR entry remains, with POU -1. The grid is cut back to titles and CR.
void TWatchModel::UpdateWatchList() {
    TWatchList& list = Watches(0);
    list.Rows.clear();
    AddWatch().DisplayType = DTDEC; // the CR entry
    FGrid.resize(2);
    for (size_t r = 1; r < FGrid.size(); ++r)
        for (auto& cell : FGrid[r])
            cell.clear();
    FGrid[1][0] = "CR";
    const int32_t pou = FSoftAG.RunningPOUNum > 0 ? FSoftAG.GetSourcePOU() : -1;
    list.POU = pou;
    list.Stale = false;
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    if (pou >= 0 && project && size_t(pou) < project->POUList.size())
        AddWatchesFromPOU(*project->POUList[size_t(pou)], "", 0);
}

bool TWatchModel::CurrentListFits() const {
    const TWatchList& list = List(0);
    const int32_t pou = FSoftAG.RunningPOUNum > 0 ? FSoftAG.GetSourcePOU() : -1;
    return !list.Stale && list.POU == pou;
}

void TWatchModel::NotifyCodeChange() {
    // The project may have been recompiled: no list of any level is valid any more.
    for (TWatchList& list : FWatches) {
        list.Rows.clear();
        list.POU = -1;
        list.Stale = true;
    }
    // Resyncing here makes the next call or return measured from the current depth.
    FLastRunningPOUCount = FSoftAG.RunningPOUNum;
    if (FVisible) {
        UpdateWatchList();
        Changed();
    } else {
        FDirty = true;
    }
}

// Turns the ring by the change in call depth, at most one full turn. On a call from depth 1 to 2,
// FTop steps back one: old level 0 becomes level 1, and the oldest slot becomes level 0, marked
// stale. On the return, FTop steps forward and the caller's list comes back with its rows and
// display types. The ring turns even while hidden, so the levels stay aligned.
void TWatchModel::NotifyPOUChange() {
    const uint16_t L = FSoftAG.RunningPOUNum;
    if (L < FLastRunningPOUCount) {
        // Return: the caller's rows come back with their display types.
        const int d = std::min<int>(FLastRunningPOUCount - L, WATCH_LISTS);
        FTop = (FTop + d) % WATCH_LISTS;
    } else if (L > FLastRunningPOUCount) {
        // Call: the oldest list is reused for the new level.
        const int d = std::min<int>(L - FLastRunningPOUCount, WATCH_LISTS);
        FTop = (FTop + WATCH_LISTS - d) % WATCH_LISTS;
        for (int i = 0; i < d; ++i)
            Watches(i).Stale = true;
    }
    FLastRunningPOUCount = L;
    if (!FVisible) {
        FDirty = true;
        return;
    }
    if (!CurrentListFits())
        UpdateWatchList();
    WriteNamesAndTypes();
    UpdateValues();
    Changed();
}

void TWatchModel::WriteNamesAndTypes() {
    const TWatchList& list = List(0);
    // The grid gets entries + 1 rows and at least 2. Value cells of the kept rows are left for
    // UpdateValues.
    const size_t rows = std::max<size_t>(list.Rows.size(), 1) + 1;
    FGrid.resize(rows);
    FGrid[1][0] = "CR";
    for (size_t k = 1; k < list.Rows.size(); ++k) {
        FGrid[k + 1][0] = list.Rows[k].VarName;
        FGrid[k + 1][1] = IECTypeName(list.Rows[k].DataType);
    }
}

int32_t TWatchModel::RowAddress(const TWatchInfo& w) const {
    return w.MemAdr + w.MemOfs + FSoftAG.GetCurrentMemBase();
}

// For a VAR_IN_OUT, adr first names the slot. The two bytes there form a little-endian reference,
// which ReferenceTarget turns into the bound address and bit; that address is then checked against
// DMEMSIZE again.
bool WatchRowTarget(const TSoftAG& ag, const TWatchInfo& w, int32_t& adr, uint8_t& bit) {
    adr = w.MemAdr + w.MemOfs + ag.GetCurrentMemBase();
    bit = w.BitAdr;
    if (adr < 0 || adr >= DMEMSIZE)
        return false;
    if (!w.Reference)
        return true;
    if (adr + REFERENCE_BYTES > DMEMSIZE)
        return false;
    const uint16_t ref = uint16_t(ag.GetMemory(adr) | (ag.GetMemory(adr + 1) << 8));
    return ReferenceTarget(ref, adr, bit) && adr < DMEMSIZE;
}

void TWatchModel::UpdateValues() {
    // Without a running POU the values are left as they were.
    if (FSoftAG.RunningPOUNum == 0 || FSoftAG.GetSourcePOU() < 0)
        return;
    const TProjectDesc* project = FSoftAG.Data->ProjectDesc;
    const auto& types = project ? project->TypeList : NO_TYPES;
    const TWatchList& list = List(0);
    const TDisplayType crDisplay = list.Rows.empty() ? DTDEC : list.Rows[0].DisplayType;

    // CR row.
    const TCR& cr = FSoftAG.Data->TopCR();
    const int32_t T = cr.DataType;
    // A non-negative CR type has no description to format with. TR_CR_EMPTY shows its type name
    // with no value, and a string literal is formatted as DINT.
    if (T >= 0) {
        FGrid[1][1] = UNKNOWN;
        FGrid[1][2] = UNKNOWN;
    } else if (const TTypeDesc* desc = GetTypeDesc(T, types)) {
        FGrid[1][1] = desc->TypeName;
        if (T == TR_CR_EMPTY)
            FGrid[1][2].clear();
        else
            FGrid[1][2] = GetValString(T == TR_SLITERAL ? TypeRef(DT_DINT) : T, crDisplay, 0, cr.Data);
    } else {
        FGrid[1][1] = UNKNOWN;
        FGrid[1][2] = UNKNOWN;
    }

    // The grid bound guards against a list longer than the grid before WriteNamesAndTypes has run.
    for (size_t k = 1; k < list.Rows.size() && k + 1 < FGrid.size(); ++k) {
        const TWatchInfo& w = list.Rows[k];
        int32_t A;
        uint8_t bit;
        auto& row = FGrid[k + 1];
        if (!WatchRowTarget(FSoftAG, w, A, bit)) {
            const int32_t slot = RowAddress(w);
            row[2] = w.Reference && slot >= 0 && slot < DMEMSIZE ? NOT_BOUND : UNKNOWN;
            row[3].clear();
            continue;
        }
        row[2] = GetValString(w.DataType, w.DisplayType, bit, FSoftAG.GetMemory64(A));
        // Only addresses below FIRSTM get a buffer value in Direct Value; other rows leave it
        // blank.
        if (A < FIRSTM)
            row[3] = GetValString(w.DataType, w.DisplayType, bit, FSoftAG.GetMemory_IQBuf64(A));
        else
            row[3].clear();
    }
}

void TWatchModel::BringUpToDate() {
    if (!FDirty)
        return;
    if (!CurrentListFits())
        UpdateWatchList();
    WriteNamesAndTypes();
    UpdateValues();
    FDirty = false;
}

void TWatchModel::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    FVisible = visible;
    // FVisible is set first so that Subscribe gets the notification set for the new state.
    FSoftAG.Subscribe(this, Notifications());
    if (visible) {
        FDirty = true; // memory and CR changes went unheard while hidden
        BringUpToDate();
        Changed();
    }
}

void TWatchModel::NotifyMemChange(int32_t, int32_t, int32_t, int32_t) {
    if (!FVisible) {
        FDirty = true;
        return;
    }
    // The changed range is not used: every value is reread.
    UpdateValues();
    Changed();
}

void TWatchModel::NotifyCRChange() {
    NotifyMemChange(0, 0, 8, 0);
}

bool TWatchModel::QueryClose(std::string& message) const {
    if (FSoftAG.FMode == MM_STEP) {
        message = WATCH_CLOSE_REFUSED_MESSAGE;
        return false;
    }
    message.clear();
    return true;
}

// The last pop-up is reset first, so a menu choice after a refused pop-up changes nothing. The
// menu shows only in Value or Direct Value, for types that are integers, bit strings other than
// BOOL, or string literals. Direct Value also needs an address below FIRSTM, which the CR row
// (address -1) never has. Row 1 ticks the CR entry's choice.
TWatchModel::TPopup TWatchModel::ContextPopup(int col, int row) {
    FLastPopupCol = col;
    FLastPopupRow = row;
    FPopupShown = false;
    if (col != 2 && col != 3)
        return {};
    const TWatchList& list = List(0);
    int32_t type = 0, address = -1;
    if (row == 1) {
        type = FSoftAG.Data->TopCR().DataType;
    } else if (row >= 2 && size_t(row - 1) < list.Rows.size()) {
        const TWatchInfo& w = list.Rows[size_t(row - 1)];
        type = w.DataType;
        address = RowAddress(w);
    } else {
        return {};
    }
    if (type >= 0)
        return {};
    const int32_t i = TableIndex(type);
    const bool integer = InSet(IEC_ANY_INT, i) || (InSet(IEC_ANY_BIT, i) && i != DT_BOOL);
    if (!integer && type != TR_SLITERAL)
        return {};
    if (col == 3 && !(address >= 0 && address < FIRSTM))
        return {};
    if (list.Rows.empty())
        return {};
    FPopupShown = true;
    return {true, list.Rows[size_t(row - 1)].DisplayType};
}

void TWatchModel::ChooseDisplayType(TDisplayType type) {
    // FPopupShown stays set, so later choices apply to the same row until another pop-up is
    // requested.
    if (!FPopupShown || FLastPopupRow <= 0)
        return;
    TWatchList& list = Watches(0);
    if (size_t(FLastPopupRow - 1) >= list.Rows.size())
        return;
    list.Rows[size_t(FLastPopupRow - 1)].DisplayType = type;
    UpdateValues();
    Changed();
}

} // namespace korvo
