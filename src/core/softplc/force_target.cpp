/*
 * Turns the text a user types to force a value into a data-memory location and a 64-bit value.
 * ResolveForceTarget maps either a direct address after '%' or a dotted variable path through the
 * main program's function-block instances to an absolute byte, bit and type. ParseForceValue reads
 * the value text as a literal, checks it against that type and returns REAL and LREAL values as
 * their raw float or double bits. ForceValueBytes gives the byte width a force covers, and
 * ForceValueInRange checks a parsed value against the type's range.
 */
#include "softplc/force_target.h"

#include "compiler/compile_error.h"
#include "compiler/literals.h"
#include "softplc/soft_plc.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace korvo {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text made only of spaces, tabs and line breaks gives an empty string; otherwise those characters
// are cut from both ends.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

bool ResolveForceTarget(const TProjectDesc& project, const std::string& nameIn, TForceTarget& target,
                        std::string& error) {
    const std::string name = Trim(nameIn);
    // A leading '%' marks a direct address. The text after it goes to GetDirectAdr, and a thrown
    // exception is treated the same as a false return.
    if (!name.empty() && name[0] == '%') {
        int32_t byte = 0, adrType = 0, type = 0;
        uint8_t bit = 0;
        int16_t bits = 0;
        bool ok = false;
        try {
            ok = GetDirectAdr(std::string_view(name).substr(1), byte, bit, bits, type, adrType);
        } catch (const std::exception&) {
            ok = false;
        }
        // A direct address wider than 8 bits covers bits/8 bytes, anything else one byte. For
        // example, 16 bits at byte 4 needs bytes 4 and 5 to lie below DMEMSIZE.
        if (!ok || byte < 0 || byte + (bits > 8 ? bits / 8 : 1) > DMEMSIZE) {
            error = "invalid address '" + name + "'";
            return false;
        }
        target = TForceTarget{byte, bit, type};
        return true;
    }
    // Named variables are looked up from the main POU, so MainPOU must be a valid index with a
    // non-null entry.
    if (project.MainPOU < 0 || size_t(project.MainPOU) >= project.POUList.size() ||
        !project.POUList[size_t(project.MainPOU)]) {
        error = "the project has no PROGRAM";
        return false;
    }
    const TPOUDesc* pou = project.POUList[size_t(project.MainPOU)].get();
    // The path is compared upper-cased against each VarName.
    std::string rest = Upper(name);
    int32_t base = 0;
    // Each pass takes the segment before the next dot, finds it in the current POU and adds its
    // MemAdr to base. For example, "A.B" with A at 100 and B at 4 inside A's block gives byte 104.
    for (;;) {
        const size_t dot = rest.find('.');
        const std::string part = rest.substr(0, dot);
        const TVarDesc* v = nullptr;
        // If two entries share a name, the last one wins.
        for (const auto& var : pou->VarList)
            if (var && var->VarName == part)
                v = var.get();
        if (!v) {
            error = "unknown variable '" + name + "'";
            return false;
        }
        if (v->VarType == VTVAR_IN_OUT) {
            error = "'" + name + "' is a VAR_IN_OUT; name the variable bound to it";
            return false;
        }
        base += v->MemAdr;
        if (dot == std::string::npos) {
            // The final segment must have a negative, elementary DataType; a non-negative type
            // here is an instance and cannot be forced as a whole.
            if (v->DataType >= 0) {
                error = "'" + name + "' is a function block instance; name one of its members";
                return false;
            }
            target = TForceTarget{base, v->BitAdr, v->DataType};
            return true;
        }
        const TTypeDesc* td = GetTypeDesc(v->DataType, project.TypeList);
        // A segment followed by a dot must be of a type whose descriptor names a function-block
        // POU. The search then continues in that POU with the text after the dot.
        if (v->DataType < 0 || !td || td->FB < 0 || size_t(td->FB) >= project.POUList.size() ||
            !project.POUList[size_t(td->FB)]) {
            error = "'" + part + "' in '" + name + "' is not a function block instance";
            return false;
        }
        pou = project.POUList[size_t(td->FB)].get();
        rest.erase(0, dot + 1);
    }
}

bool ParseForceValue(int32_t DataType, const std::string& textIn, int64_t& value, std::string& error) {
    const std::string text = Trim(textIn);
    int32_t litType = 0;
    TUS64 lit{};
    bool ok = false;
    std::string why;
    // A number without a prefix is read in the precision of an LREAL target.
    const bool asLReal =
        DataType == TR_LREAL && !text.empty() && text.find('#') == std::string::npos &&
        (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+');
    // A message thrown by GetLiteralValue is kept and appended to the error text.
    try {
        ok = !text.empty() && GetLiteralValue(asLReal ? "LREAL#" + text : text, litType, lit);
    } catch (const std::exception& e) {
        ok = false;
        why = e.what();
    }
    if (!ok) {
        error = "invalid value '" + text + "'" + (why.empty() ? "" : ": " + why);
        return false;
    }
    // A literal without a type prefix is held as a signed integer in S64.
    const bool untyped = litType == TR_SLITERAL;
    if (DataType == TR_REAL || DataType == TR_LREAL) {
        // A real or an integer literal, as the bits of the variable's float or double.
        double d;
        // Untyped integers convert directly, so "3" becomes 3.0; REAL literals are widened from
        // float, and LREAL literals are read as a double.
        if (untyped) {
            d = double(lit.S64);
        } else if (litType == TR_REAL) {
            float f;
            std::memcpy(&f, &lit.U32, 4);
            d = f;
        } else if (litType == TR_LREAL) {
            std::memcpy(&d, &lit.U64, 8);
        } else {
            error = std::string(DataType == TR_REAL ? "a REAL" : "an LREAL") +
                    " is forced to a number such as 1.5 or -2.0E3";
            return false;
        }
        TUS64 bits{};
        if (DataType == TR_LREAL) {
            std::memcpy(&bits.U64, &d, 8);
        } else {
            const float f = float(d);
            // Narrowing to float turns a too-large double into infinity. For example, 1E39 is
            // rejected here for a REAL.
            if (!std::isfinite(f)) {
                error = "value '" + text + "' is out of the range of REAL";
                return false;
            }
            std::memcpy(&bits.U32, &f, 4);
        }
        // The result is the raw bit pattern, so the REAL range check only tests that the value
        // fits in 32 bits.
        value = bits.S64;
        return true;
    }
    // Date types accept only a literal of exactly their own type; untyped numbers are rejected.
    if (IsDateType(DataType) && litType != DataType) {
        error = DataType == TR_DATE          ? "a DATE is forced to a date such as D#2024-01-15"
                : DataType == TR_TIME_OF_DAY ? "a TIME_OF_DAY is forced to a time of day such as TOD#12:30:00"
                                             : "a DATE_AND_TIME is forced to a date and time such as "
                                               "DT#2024-01-15-12:30:00";
        return false;
    }
    if (DataType == TR_BOOL) {
        // A BOOL takes a typed BOOL literal or an untyped 0 or 1.
        if (!(litType == TR_BOOL || (untyped && (lit.S64 == 0 || lit.S64 == 1)))) {
            error = "a BOOL is forced to 0, 1, TRUE or FALSE";
            return false;
        }
    } else if (DataType == TR_TIME) {
        if (litType != TR_TIME) {
            error = "a TIME is forced to a duration such as T#1s";
            return false;
        }
    } else if (!untyped && litType != DataType) {
        error = "value '" + text + "' is not of the variable's type";
        return false;
    }
    value = lit.S64;
    return true;
}

int ForceValueBytes(int32_t DataType) {
    // Elementary types are negative: DataType -1 maps to IECTYPES index 0. User types, which are
    // non-negative, give t < 0 and so 0 bytes.
    const int32_t t = -DataType - 1;
    if (t < 0 || t >= IECTYPECOUNT || t == DT_STRING)
        return 0;
    if (t == DT_BOOL)
        return 1;
    const int32_t bits = IECTYPES[size_t(t)].DataSize;
    // DataSize is in bits; any width other than 8, 16, 32 or 64 yields 0, meaning the type cannot
    // be forced.
    return bits == 8 || bits == 16 || bits == 32 || bits == 64 ? bits / 8 : 0;
}

bool ForceValueInRange(int32_t DataType, int64_t Value) {
    const int n = ForceValueBytes(DataType);
    if (DataType == TR_BOOL)
        return Value == 0 || Value == 1;
    // Read as unsigned, a REAL's bit pattern must have its upper 32 bits clear, so negative values
    // fail.
    if (DataType == TR_REAL)
        return uint64_t(Value) <= 0xFFFFFFFFu;
    // An 8-byte non-date type accepts any 64-bit value.
    if (n == 8 && !IsDateType(DataType))
        return true; // every bit pattern of LWORD, LINT, ULINT, LREAL
    // A result of n == 0 excludes unforceable types before CheckRange is given the type index.
    return n > 0 && TSoftAG::CheckRange(Value, -DataType - 1);
}

} // namespace korvo
