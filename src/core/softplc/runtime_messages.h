// Texts of the soft PLC's runtime errors, each defined once.
#pragma once

namespace korvo::rtmsg {

// Raised for an operation or operand type the executing code does not accept, for example an
// elementary type index outside IECTYPEFIRST..IECTYPELAST.
inline constexpr const char* UnexpectedBytecode = "Unexpected error in bytecode";
inline constexpr const char* NoOpenParen = "No corresponding \"(\" found";
inline constexpr const char* OperandNotBool = "Operand isn't BOOL";
inline constexpr const char* CREmpty = "CR empty";
inline constexpr const char* CRNotNumOrTime = "CR expected to be ANY_NUM or TIME";
inline constexpr const char* CRNotBit = "CR expected to be ANY_BIT";
inline constexpr const char* CRNotNum = "CR expected to be ANY_NUM";
inline constexpr const char* CRNotInt = "CR expected to be ANY_INT";
inline constexpr const char* OperandNotNum = "operand expected to be ANY_NUM";
inline constexpr const char* OperandOutOfRange = "Operand out of range";
inline constexpr const char* CRLiteralOutOfRange = "CR literal out of range";
inline constexpr const char* OperandLiteralOutOfRange = "Operand literal out of range";
inline constexpr const char* OperandNotTime = "operand expected to be TIME";
inline constexpr const char* CRNotAddable = "CR expected to be ANY_NUM, TIME, TIME_OF_DAY or DATE_AND_TIME";
inline constexpr const char* OperandNotTimeOrCRType = "operand expected to be TIME or of the CR's type";
inline constexpr const char* DivisionByZero = "Division by zero";
inline constexpr const char* ResultOutOfRange = "Result out of range";
inline constexpr const char* CRNotBool = "CR isn't BOOL";
// Holds two %s placeholders, the CR's type first and the expected type second, so it has to be
// formatted before it is thrown.
inline constexpr const char* TypeMismatch = "Data type mismatch:   CR is %s, expected %s";
// Ends in a space because the target type's name is appended to it, as RealConversion does.
inline constexpr const char* ValueOutOfRangeOfType = "CR value out of range of type ";

// Guards of this implementation (memory, nesting, endless loops).
inline constexpr const char* MemoryOutOfRange = "Memory address out of range";
// The limits named in this text and the next one match MAX_CALLED_POU_COUNT and MAX_MEMBASES in
// soft_plc.h; change them together.
inline constexpr const char* TooManyCalls = "Call nesting deeper than 10 levels";
inline constexpr const char* TooManyFrames = "Too many memory frames (more than 10)";
inline constexpr const char* OutOfDataMemory = "Memory frame exceeds the data memory";
inline constexpr const char* CRStackOverflow = "CR stack overflow";
// Thrown by StartCycle when the project has no main POU, or its index is out of the POU list or
// refers to an empty entry.
inline constexpr const char* NoProgram = "No PROGRAM loaded";
// Goes with WatchdogLimit, the number of instructions one cycle may run.
inline constexpr const char* Watchdog = "Cycle watchdog: too many instructions in one cycle";
// Raised by IndirectAddress when the reference read from a VAR_IN_OUT slot does not resolve to a
// target.
inline constexpr const char* UnboundReference = "VAR_IN_OUT used before a variable was bound to it";

} // namespace korvo::rtmsg
