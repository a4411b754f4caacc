// Operations on REAL and LREAL current results and the conversions from and to them. The values
// are the bits of a float (REAL, in the low four bytes) or a double (LREAL); arithmetic is done
// in the precision of the current result's type. A result that is no finite number is out of
// range, as an integer result beyond its type is.
// Hot path: no allocation and no string work unless an error is raised.
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"

#include <cmath>
#include <cstring>

namespace korvo {

namespace {

bool IsReal(int32_t type) {
    return type == TR_REAL || type == TR_LREAL;
}

[[noreturn]] void Fail(const char* msg) {
    throw ERuntimeError(msg);
}

} // namespace

void TSoftAG::RealOperation(uint16_t op, int64_t opd, int32_t opdType) {
    TCR& cr = Data->TopCR();
    if (cr.DataType == TR_SLITERAL) { // an integer literal meets a real operand: it is that real number
        cr.Data.U64 = RealBits(opdType, double(cr.Data.S64));
        cr.DataType = int16_t(opdType);
    }
    const int32_t type = cr.DataType;
    const double a = RealValue(type, cr.Data.U64);
    double r = 0;
    switch (op) {
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_NOT:
    case OP_ROL:
    case OP_ROR:
    case OP_SHL:
    case OP_SHR:
        Fail(rtmsg::CRNotBit);
    case OP_MOD:
        Fail(rtmsg::CRNotInt);
    case OP_ABS:
        cr.Data.U64 = RealBits(type, std::fabs(a));
        SendNotifyCRChange();
        return;
    default:
        break;
    }

    // The operand: the same type, a REAL into an LREAL, or an integer literal.
    double b;
    if (opdType == type || (opdType == TR_REAL && type == TR_LREAL))
        b = RealValue(opdType, uint64_t(opd));
    else if (opdType == TR_SLITERAL)
        b = double(opd);
    else
        RaiseTypeMismatch(opdType);
    if (type == TR_REAL) // computed as the float it is
        b = double(float(b));

    bool compare = false, result = false;
    switch (op) {
    case OP_ADD:
        r = a + b;
        break;
    case OP_SUB:
        r = a - b;
        break;
    case OP_MUL:
        r = a * b;
        break;
    case OP_DIV:
        if (b == 0)
            Fail(rtmsg::DivisionByZero);
        r = a / b;
        break;
    case OP_GT:
        compare = true, result = a > b;
        break;
    case OP_GE:
        compare = true, result = a >= b;
        break;
    case OP_EQ:
        compare = true, result = a == b;
        break;
    case OP_NE:
        compare = true, result = a != b;
        break;
    case OP_LE:
        compare = true, result = a <= b;
        break;
    case OP_LT:
        compare = true, result = a < b;
        break;
    default:
        Fail(rtmsg::UnexpectedBytecode);
    }
    if (compare) {
        cr.Data.U64 = result ? 1 : 0;
        cr.DataType = TR_BOOL;
    } else {
        if (type == TR_REAL)
            r = double(float(r));
        if (!std::isfinite(r))
            Fail(rtmsg::ResultOutOfRange);
        cr.Data.U64 = RealBits(type, r);
    }
    SendNotifyCRChange();
}

void TSoftAG::RealConversion(int32_t src, int32_t dst) {
    TCR& cr = Data->TopCR();
    const int32_t srcType = TypeRef(src), dstType = TypeRef(dst);
    const bool literal = cr.DataType == TR_SLITERAL && !IsReal(srcType) && srcType != TR_TIME;
    if (cr.DataType != srcType && !literal)
        RaiseTypeMismatch(srcType);
    double x;
    if (IsReal(srcType))
        x = RealValue(srcType, cr.Data.U64);
    else if (src == DT_BYTE || src == DT_WORD || src == DT_DWORD || src == DT_LWORD || src == DT_USINT ||
             src == DT_UINT || src == DT_UDINT || src == DT_ULINT)
        x = double(cr.Data.U64);
    else
        x = double(cr.Data.S64);

    if (IsReal(dstType)) {
        if (dstType == TR_REAL && !std::isfinite(float(x)))
            throw ERuntimeError(std::string(rtmsg::ValueOutOfRangeOfType) + IECTYPES[size_t(dst)].TypeName);
        cr.Data.U64 = RealBits(dstType, x);
    } else {
        // To the nearest integer, a tie to the even one.
        const double n = std::nearbyint(x);
        if (!(n > -9.2e18 && n < 9.2e18) || !CheckRange(int64_t(n), dst))
            throw ERuntimeError(std::string(rtmsg::ValueOutOfRangeOfType) + IECTYPES[size_t(dst)].TypeName);
        cr.Data.S64 = int64_t(n);
    }
    cr.DataType = int16_t(dstType);
    SendNotifyCRChange();
}

} // namespace korvo
