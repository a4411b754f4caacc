// Literal reader, direct address reader and type conversion recogniser.
#pragma once

#include "compiler/compile_error.h"
#include "model/plc_types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvo {

// True if S is a literal: DataType its type reference (-1002 for an untyped integer) and
// LitValue its value, sign-extended. Fails with ECompileError for an unsupported type prefix,
// a bad base, a typed TRUE/FALSE, an unknown prefix, a duration beyond the TIME range or a date or
// time of day that is malformed or does not exist. DATE, TIME_OF_DAY and DATE_AND_TIME values are
// counts from 1970-01-01 (model/date_time.h).
bool GetLiteralValue(std::string_view S, int32_t& DataType, TUS64& LitValue);

// S is the address without "%" (IX0.7, QB3, MW14 ...). ByteAdr is counted from the start of
// the process image; BitAdr is set for bit addresses only; DataSize in bits.
bool GetDirectAdr(std::string_view S, int32_t& ByteAdr, uint8_t& BitAdr, int16_t& DataSize, int32_t& DataType,
                  int32_t& AdrType);

// True if S is A_TO_B with two elementary types; InType and OutType are their table indexes. Of
// the conversions with DATE, TIME_OF_DAY and DATE_AND_TIME only DT_TO_DATE, DT_TO_TOD, TIME_TO_TOD
// and TOD_TO_TIME exist; the others fail.
bool IsTypeConvFunc(std::string_view S, int32_t& InType, int32_t& OutType);

// An operand's literal where the element reader stops inside it: a sign before a number ("-5",
// "-1.5" is returned as "-"), a date or time of day ("TOD#12:30:15" stops at the first ':'). Text
// is the element read; the rest of the literal is moved from the front of Line onto it.
void LiteralRest(TCompileContext& C, std::string& Text, std::string& Line);

namespace msg {
inline constexpr const char* InvalidBase = "Invalid arithmetic base";
inline constexpr const char* ErrorInExpression = "Error in expression";
inline constexpr const char* InvalidLiteralPrefix = "Invalid literal prefix";
inline constexpr const char* TimeOutOfRange = "TIME literal out of range";
inline constexpr const char* RealOutOfRange = "REAL literal out of range";
inline constexpr const char* InvalidDate = "Invalid date: ";             // + what is wrong
inline constexpr const char* InvalidTimeOfDay = "Invalid time of day: "; // + what is wrong
inline constexpr const char* DateExpected = "DATE literal expected as D#yyyy-mm-dd";
inline constexpr const char* TimeOfDayExpected = "TIME_OF_DAY literal expected as TOD#hh:mm:ss";
inline constexpr const char* DateAndTimeExpected = "DATE_AND_TIME literal expected as DT#yyyy-mm-dd-hh:mm:ss";
inline constexpr const char* DateConversionNotSupported =
    "Conversion not supported: the date conversions are DT_TO_DATE, DT_TO_TOD, TIME_TO_TOD and TOD_TO_TIME";
} // namespace msg

} // namespace korvo
