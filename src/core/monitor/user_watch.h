// The watch window's own list: any variable of the main program (A.B for instance members) or
// direct address (%IW2, %QX0.1, %MD4) the user typed, shown with its type and value beside the
// automatic rows; and writing a value once, which the program (or, for an input, the outside
// world) may change again at once, unlike a force.
#pragma once

#include "softplc/force_target.h"
#include "softplc/soft_plc.h"

#include <string>
#include <vector>

namespace korvo {

struct TUserWatch {
    std::string Name;
    bool Found = false; // resolved in the current program
    TForceTarget Target;
};

class TUserWatchList {
public:
    // Names as stored (the project file's list); resolved against the project.
    void SetNames(const std::vector<std::string>& names, const TProjectDesc* project);
    std::vector<std::string> Names() const;
    // Resolves every name again (after a compile); unknown names stay, shown as such.
    void Resolve(const TProjectDesc* project);
    // "" or the message: unknown names, instances without a member and names already listed
    // are refused.
    std::string Add(const std::string& name, const TProjectDesc* project);
    bool Remove(int row);

    int Count() const { return int(FRows.size()); }
    const TUserWatch& Row(int row) const { return FRows[size_t(row)]; }
    // Columns as the watch window's: type name and value (program view), the outside value for
    // inputs and outputs; "" where the name is not found.
    std::string TypeText(int row) const;
    std::string ValueText(const TSoftAG& ag, int row) const;
    std::string OutsideText(const TSoftAG& ag, int row) const;

private:
    std::vector<TUserWatch> FRows;
};

// Writes value once into the target: the data memory as a program write would (so the program
// may overwrite it in its next instruction that stores there); an input byte also into the input
// buffer, so that the next input phase does not take it back. A forced target keeps its force.
// "" or the message (type that cannot be written, value out of range).
std::string WriteOnce(TSoftAG& ag, const TForceTarget& target, int64_t value);

} // namespace korvo
