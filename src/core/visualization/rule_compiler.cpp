// Rule statement compiler.
#include "visualization/rule_compiler.h"

#include "visualization/description_scanner.h"
#include "visualization/vis_host.h"

#include <cstdint>

namespace korvo {

// make_unique value-initialises the block, so all commands and the tail start at zero. RCEND in
// slot 0 makes it an empty program.
PRuleCode NewRuleCode() {
    auto code = std::make_unique<TRuleCode>();
    code->Size = RuleCodeSize;
    code->Commands[0].Cmd = RCEND;
    return code;
}

namespace {

// Appends commands after the current end; room is kept for the final RCEND.
class TEmitter {
public:
    // Appending starts at the first RCEND, after any statements already compiled into the same
    // block. A block without RCEND leaves FStart at RuleCodeCommands, so every Emit throws.
    explicit TEmitter(TRuleCode& Code) : FCode(Code) {
        while (FStart < RuleCodeCommands && FCode.Commands[static_cast<size_t>(FStart)].Cmd != RCEND)
            ++FStart;
        FPos = FStart;
    }
    void Emit(int32_t Cmd, int32_t I = 0) {
        // The last slot, 623, stays free for the RCEND written by Finish, so the block never holds
        // more than 623 real commands.
        if (FPos >= RuleCodeCommands - 1)
            throw EParseError(rulemsg::TooManyCommands);
        FCode.Commands[static_cast<size_t>(FPos++)] = {Cmd, I};
    }
    void Finish() { FCode.Commands[static_cast<size_t>(FPos)] = {RCEND, 0}; }
    // Emit overwrote the old RCEND at FStart, and rewriting it cuts off the failed statement.
    // Later slots keep its stale commands, but they lie past the end marker.
    void Rollback() {
        if (FStart < RuleCodeCommands)
            FCode.Commands[static_cast<size_t>(FStart)] = {RCEND, 0};
    }

private:
    TRuleCode& FCode;
    int32_t FStart = 0;
    int32_t FPos = 0;
};

enum TOperator : uint8_t {
    OPNONE,
    OPEQ,
    OPNE,
    OPGT,
    OPGE,
    OPLT,
    OPLE,
    OPAND,
    OPOR,
    OPXOR,
    OPSHL,
    OPSHR,
    OPSHRZF,
    OPADD,
    OPSUB,
    OPMUL,
};

TOperator OperatorOf(const std::string& t) {
    static const struct {
        const char* Text;
        TOperator Op;
    } table[] = {
        {"==", OPEQ},  {"!=", OPNE},     {">", OPGT},  {">=", OPGE}, {"<", OPLT},
        {"<=", OPLE},  {"&", OPAND},     {"|", OPOR},  {"^", OPXOR}, {"<<", OPSHL},
        {">>", OPSHR}, {">>>", OPSHRZF}, {"+", OPADD}, {"-", OPSUB}, {"*", OPMUL},
    };
    for (const auto& e : table)
        if (t == e.Text)
            return e.Op;
    return OPNONE;
}

// OPNE emits RCTESTEQUAL followed by RCNOT, because RCTESTUNEQUAL does nothing. OPNONE emits
// nothing, which happens when a parenthesis closes with no operator before it.
void EmitOperator(TEmitter& E, TOperator Op) {
    switch (Op) {
    case OPNONE:
        break;
    case OPEQ:
        E.Emit(RCTESTEQUAL);
        break;
    case OPNE:
        E.Emit(RCTESTEQUAL);
        E.Emit(RCNOT);
        break;
    case OPGT:
        E.Emit(RCTESTBIGGER);
        break;
    case OPGE:
        E.Emit(RCTESTBIGEQU);
        break;
    case OPLT:
        E.Emit(RCTESTSMALLER);
        break;
    case OPLE:
        E.Emit(RCTESTSMEQU);
        break;
    case OPAND:
        E.Emit(RCAND);
        break;
    case OPOR:
        E.Emit(RCOR);
        break;
    case OPXOR:
        E.Emit(RCXOR);
        break;
    case OPSHL:
        E.Emit(RCSHIFTLEFT);
        break;
    case OPSHR:
        E.Emit(RCSHIFTRIGHT);
        break;
    case OPSHRZF:
        E.Emit(RCSHIFTRIGHTZF);
        break;
    case OPADD:
        E.Emit(RCADD);
        break;
    case OPSUB:
        E.Emit(RCSUB);
        break;
    case OPMUL:
        E.Emit(RCMUL);
        break;
    }
}

int32_t LoadCommand(TValueType t) {
    switch (t) {
    case TValueType::vtLiteral:
        return RCLOADLITERAL;
    case TValueType::vtCPUReg:
        return RCLOADFROMCPU;
    case TValueType::vtObjField:
        return RCLOADFROMOBJ;
    }
    return RCLOADLITERAL;
}

// Accepts plain decimal digits only, with no sign. Ten digits fit the 64-bit accumulator, and
// "2147483648" is refused as above INT32_MAX.
bool ReadUnsigned(const std::string& s, int32_t& out) {
    if (s.empty() || s.size() > 10)
        return false;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Expression up to the end of S: left to right, pending operators in a 6-entry stack.
void CompileExpression(std::string& S, TEmitter& E, const TObjList& AllObjects, IVisHost* Host) {
    // There is no precedence: each operator combines the running result with the next value, so
    // "#1 + #2 * #3" computes (1+2)*3. A load moves WR1 into WR2, and the operator then combines
    // WR2 with the new WR1.
    TOperator pending[6] = {OPNONE, OPNONE, OPNONE, OPNONE, OPNONE, OPNONE};
    bool expectValue = true;
    int opened = 0; // "(" in this statement
    int depth = 0;  // currently open
    while (!S.empty()) {
        if (expectValue) {
            if (S[0] == '(') {
                // opened counts every "(" of the statement, not just the open ones, so a sixth
                // pair fails even after earlier pairs have closed. Five levels fit the six pending
                // slots.
                if (++opened > 5)
                    throw EParseError(rulemsg::TooManyParens);
                ++depth;
                S.erase(0, 1);
                SkipWhitespace(S);
                // The running result is saved and the outer operator waits in pending[1] until the
                // matching ')'. Example "#1 + (#2 * #3)": load 1, PUSH, load 2, load 3, MUL, POP
                // (WR2 = 1), then ADD gives 7.
                E.Emit(RCPUSH);
                for (int i = 5; i > 0; --i)
                    pending[i] = pending[i - 1];
                pending[0] = OPNONE;
            }
            bool negate = false;
            if (!S.empty() && S[0] == '!') {
                S.erase(0, 1);
                negate = true;
            }
            int32_t value = 0;
            TValueType type = TValueType::vtLiteral;
            if (!GetValue(S, value, type, AllObjects, Host))
                throw EParseError(rulemsg::ErrorInExpression);
            E.Emit(LoadCommand(type), value);
            // Negation applies to the value alone, before the pending operator: "#1 & !#2" emits
            // load 1, load 2, NOT, AND.
            if (negate)
                E.Emit(RCNOT);
            if (pending[0] != OPNONE) {
                EmitOperator(E, pending[0]);
                pending[0] = OPNONE;
            }
            expectValue = false;
        } else {
            if (S[0] == ')') {
                if (--depth < 0)
                    throw EParseError(rulemsg::UnexpectedRParen);
                S.erase(0, 1);
                SkipWhitespace(S);
                E.Emit(RCPOP);
                EmitOperator(E, pending[1]);
                pending[0] = OPNONE;
                for (int i = 1; i < 5; ++i)
                    pending[i] = pending[i + 1];
                pending[5] = OPNONE;
            }
            // Another ')' is left for the next pass, which stays in this branch because
            // expectValue is still false.
            if (!S.empty() && S[0] != ')') {
                std::string op;
                if (S[0] == '^') {
                    op = "^";
                    S.erase(0, 1);
                } else {
                    op = GetNextElement(S);
                }
                const TOperator o = OperatorOf(op);
                if (o == OPNONE)
                    throw EParseError(rulemsg::UnknownOperation);
                pending[0] = o;
                expectValue = true;
            }
        }
        SkipWhitespace(S);
    }
    // An empty expression, or one ending in an operator, stops here still expecting a value.
    if (expectValue)
        throw EParseError(rulemsg::ValueExpected);
    if (depth > 0)
        throw EParseError(rulemsg::RParenExpected);
}

} // namespace

bool GetDirectAdr(const std::string& AStr, int32_t& ByteAdr, uint8_t& BitAdr, uint16_t& DataSize) {
    const std::string s = VisUpper(AStr);
    if (s.empty())
        return false;
    int32_t area;
    switch (s[0]) {
    case 'I':
        area = 0;
        break;
    case 'Q':
        area = 16;
        break;
    case 'M':
        area = 32;
        break;
    default:
        return false;
    }
    std::string r = s.substr(1);
    char form = 'X';
    if (!r.empty() && (r[0] == 'X' || r[0] == 'B' || r[0] == 'W' || r[0] == 'D' || r[0] == 'L')) {
        form = r[0];
        r.erase(0, 1);
    }
    int32_t n = 0;
    // In bit form, "I1.3" is byte 1 bit 3. Without a dot the number counts bits, so "M12" is byte
    // 33 bit 4, and "I128" (byte 16) is refused.
    if (form == 'X') {
        const size_t dot = r.find('.');
        if (dot != std::string::npos) {
            int32_t b = 0;
            if (!ReadUnsigned(r.substr(0, dot), n) || !ReadUnsigned(r.substr(dot + 1), b) || n > 15 || b > 7)
                return false;
            ByteAdr = area + n;
            BitAdr = static_cast<uint8_t>(b);
        } else {
            if (!ReadUnsigned(r, n) || n / 8 > 15)
                return false;
            ByteAdr = area + n / 8;
            BitAdr = static_cast<uint8_t>(n % 8);
        }
        DataSize = 1;
        return true;
    }
    if (!ReadUnsigned(r, n))
        return false;
    // The limit keeps the whole value inside its 16-byte area: a word needs 2 bytes (start up to
    // 14), a double word 4 (up to 12), and the default 'L' 8 bytes (up to 8). Example: "QW4" gives
    // byte 20 and 16 bits. DataSize is set even when the limit then refuses n.
    int32_t limit = 15;
    switch (form) {
    case 'B':
        limit = 15;
        DataSize = 8;
        break;
    case 'W':
        limit = 14;
        DataSize = 16;
        break;
    case 'D':
        limit = 12;
        DataSize = 32;
        break;
    default:
        limit = 8;
        DataSize = 64;
        break;
    }
    if (n > limit)
        return false;
    ByteAdr = area + n;
    BitAdr = 0;
    return true;
}

bool GetValue(std::string& Expression, int32_t& Value, TValueType& ValueType, const TObjList& AllObjects,
              IVisHost* Host) {
    // The prefix picks the operand kind: "#" is a decimal literal, "%" a PLC address and "$" an
    // object field. Anything else returns false so callers raise their own error.
    const std::string prefix = GetNextElement(Expression);
    if (prefix == "#") {
        if (!ReadUnsigned(GetNextElement(Expression), Value))
            return false;
        ValueType = TValueType::vtLiteral;
        return true;
    }
    if (prefix == "%") {
        int32_t adr = 0;
        uint8_t bit = 0;
        uint16_t size = 0;
        if (!GetDirectAdr(GetNextElementX(Expression, "."), adr, bit, size))
            return false;
        Value = TRuleCommand::PLCOperand(static_cast<uint16_t>(adr), bit, static_cast<uint8_t>(size));
        ValueType = TValueType::vtCPUReg;
        return true;
    }
    if (prefix == "$") {
        const std::string name = VisUpper(GetNextElement(Expression));
        size_t index = 0;
        while (index < AllObjects.size() && AllObjects[index]->FObjName != name)
            ++index;
        // The object index must fit the 16 bits of W2.
        if (index == AllObjects.size() || index > 0xFFFF) {
            if (Host)
                Host->ShowMessage(rulemsg::UnknownObjectBox(name));
            throw EParseError(rulemsg::ErrorInExpression);
        }
        // A missing '.' only shows a box; parsing continues and the next element is taken as the
        // field name.
        if (GetNextElement(Expression) != "." && Host)
            Host->ShowMessage(rulemsg::DotExpectedBox);
        const uint16_t field = AllObjects[index]->GetFieldID(VisUpper(GetNextElement(Expression)));
        Value = TRuleCommand::ObjOperand(field, static_cast<uint16_t>(index));
        ValueType = TValueType::vtObjField;
        return true;
    }
    return false;
}

void CompileSDLExpression(std::string& Expression, PRuleCode& RuleCode, const TObjList& AllObjects,
                          IVisHost* Host) {
    std::string s = Expression;
    const std::string kw = VisUpper(GetNextElement(s));
    // Any other line returns at once, leaving Expression untouched and no block created.
    if (kw != "SET" && kw != "IF" && kw != "ELSE" && kw != "ENDIF" && kw != "BELL")
        return;
    SkipWhitespace(s);
    // The block is created on the first rule statement and stays even if that statement then
    // fails.
    if (!RuleCode)
        RuleCode = NewRuleCode();
    TEmitter e(*RuleCode);
    try {
        if (kw == "SET") {
            int32_t target = 0;
            TValueType type = TValueType::vtLiteral;
            // A literal cannot be stored to, so only PLC operands and object fields are valid
            // targets.
            if (!GetValue(s, target, type, AllObjects, Host) || type == TValueType::vtLiteral)
                throw EParseError(rulemsg::InvalidTarget);
            SkipWhitespace(s);
            if (s.empty() || s[0] != '=')
                throw EParseError(rulemsg::EqualExpected);
            s.erase(0, 1);
            SkipWhitespace(s);
            CompileExpression(s, e, AllObjects, Host);
            e.Emit(type == TValueType::vtCPUReg ? RCSTORETOCPU : RCSTORETOOBJ, target);
        } else if (kw == "IF") {
            CompileExpression(s, e, AllObjects, Host);
            // IF only tests the value in WR1. ELSE and ENDIF are single commands whose nesting is
            // not checked here; matching is left to the skip logic of RCIF and RCELSE at run time.
            e.Emit(RCIF);
        } else if (kw == "ELSE") {
            e.Emit(RCELSE);
        } else if (kw == "ENDIF") {
            e.Emit(RCENDIF);
        } else {
            e.Emit(RCBELL);
        }
        e.Finish();
    } catch (const EParseError&) {
        e.Rollback();
        throw;
    }
    // SET and IF consume the whole text, so Expression becomes empty; after ELSE, ENDIF or BELL
    // any remaining text is handed back. On error Expression is left as it was.
    Expression = s;
}

} // namespace korvo
