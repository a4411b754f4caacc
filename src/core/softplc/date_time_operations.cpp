// Operations on DATE, TIME_OF_DAY and DATE_AND_TIME current results and the conversions between
// them and TIME. The values are counts from 1970-01-01 (model/date_time.h): DATE in days,
// TIME_OF_DAY in milliseconds of the day, DATE_AND_TIME in milliseconds. The arithmetic is the
// standard's: TOD + TIME, TOD - TIME, DT + TIME, DT - TIME keep the CR's type; TOD - TOD,
// DATE - DATE and DT - DT give a TIME. A result beyond its type is out of range, as an integer
// result is.
// Hot path: no allocation and no string work unless an error is raised.
#include "model/date_time.h"
#include "softplc/runtime_messages.h"
#include "softplc/soft_plc.h"

namespace korvo {

namespace {

[[noreturn]] void Fail(const char* msg) {
    throw ERuntimeError(msg);
}

bool InTypeRange(int64_t v, int32_t type) {
    switch (type) {
    case TR_DATE:
        return v >= DATE_MIN_DAYS && v <= DATE_MAX_DAYS;
    case TR_TIME_OF_DAY:
        return v >= 0 && v < MS_PER_DAY;
    case TR_DATE_AND_TIME:
        return v >= DT_MIN_MS && v <= DT_MAX_MS;
    case TR_TIME:
        return v >= INT32_MIN && v <= INT32_MAX;
    default:
        return false;
    }
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

void TSoftAG::DateTimeOperation(uint16_t op, int64_t opd, int32_t opdType) {
    TCR& cr = Data->TopCR();
    const int32_t type = cr.DataType;
    if (!IsDateType(type)) // an untyped literal meets a date operand
        RaiseTypeMismatch(opdType);
    const int64_t a = cr.Data.S64;
    int64_t r = 0;
    int32_t resultType = type;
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
    case OP_MUL:
    case OP_DIV:
        Fail(rtmsg::CRNotNumOrTime);
    case OP_ABS:
    case OP_MOD:
        Fail(rtmsg::CRNotNum);
    case OP_GT:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LE:
    case OP_LT: {
        if (opdType != type)
            RaiseTypeMismatch(opdType);
        const bool result = op == OP_GT   ? a > opd
                            : op == OP_GE ? a >= opd
                            : op == OP_EQ ? a == opd
                            : op == OP_NE ? a != opd
                            : op == OP_LE ? a <= opd
                                          : a < opd;
        cr.Data.U64 = result ? 1 : 0;
        cr.DataType = TR_BOOL;
        SendNotifyCRChange();
        return;
    }
    case OP_ADD:
        if (type == TR_DATE)
            Fail(rtmsg::CRNotAddable);
        if (opdType != TR_TIME)
            Fail(rtmsg::OperandNotTime);
        if (__builtin_add_overflow(a, opd, &r))
            Fail(rtmsg::ResultOutOfRange);
        break;
    case OP_SUB:
        if (opdType == TR_TIME && type != TR_DATE) {
            if (__builtin_sub_overflow(a, opd, &r))
                Fail(rtmsg::ResultOutOfRange);
        } else if (opdType == type) {
            resultType = TR_TIME;
            if (__builtin_sub_overflow(a, opd, &r) ||
                (type == TR_DATE && __builtin_mul_overflow(r, MS_PER_DAY, &r)))
                Fail(rtmsg::ResultOutOfRange);
        } else if (type == TR_DATE) {
            RaiseTypeMismatch(opdType);
        } else {
            Fail(rtmsg::OperandNotTimeOrCRType);
        }
        break;
    default:
        Fail(rtmsg::UnexpectedBytecode);
    }
    if (!InTypeRange(r, resultType))
        Fail(rtmsg::ResultOutOfRange);
    cr.Data.S64 = r;
    cr.DataType = int16_t(resultType);
    SendNotifyCRChange();
}

void TSoftAG::DateTimeConversion(int32_t src, int32_t dst) {
    TCR& cr = Data->TopCR();
    const int32_t srcType = TypeRef(src), dstType = TypeRef(dst);
    if (cr.DataType != srcType)
        RaiseTypeMismatch(srcType);
    const int64_t v = cr.Data.S64;
    if (!InTypeRange(v, srcType)) // a value from outside (an AT variable the plant wrote)
        throw ERuntimeError(std::string(rtmsg::ValueOutOfRangeOfType) + IECTYPES[size_t(src)].TypeName);
    int64_t r;
    if (srcType == TR_DATE_AND_TIME && dstType == TR_DATE)
        r = FloorDiv(v, MS_PER_DAY);
    else if (srcType == TR_DATE_AND_TIME && dstType == TR_TIME_OF_DAY)
        r = v - FloorDiv(v, MS_PER_DAY) * MS_PER_DAY;
    else if ((srcType == TR_TIME && dstType == TR_TIME_OF_DAY) ||
             (srcType == TR_TIME_OF_DAY && dstType == TR_TIME))
        r = v;
    else
        Fail(rtmsg::UnexpectedBytecode); // the compiler makes no other date conversion
    if (!InTypeRange(r, dstType))
        throw ERuntimeError(std::string(rtmsg::ValueOutOfRangeOfType) + IECTYPES[size_t(dst)].TypeName);
    cr.Data.S64 = r;
    cr.DataType = int16_t(dstType);
    SendNotifyCRChange();
}

} // namespace korvo
