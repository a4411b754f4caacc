// Instruction part of a POU: instruction lines with operands and "(", ")" lines, type
// conversions, GET_TIME, function block and function calls, labels, END lines and the
// resolution of forward jumps.
#include "compiler/pou_compiler.h"

#include "compiler/il_scanner.h"
#include "compiler/literals.h"

#include <algorithm>

namespace korvo {

// Compiles a POU's instruction lines into TAWLCommand entries in POU.Code. POU.CmdCount is the
// next free slot: NewCmd resets the entry there, stamps the source line and fails past
// MAXPOUCOMMANDS, and the count is raised only once a command is complete. InstructionPart sends
// each line, by its first element, to END handling, an instruction, GET_TIME, a closing ')', a
// type conversion, a POU call or a label. OpenParens carries '(' nesting across lines. Pending
// keeps jumps to labels not yet defined until ResolveJumps patches them, and FindVar caches one
// name map per POU.
TAWLCommand& TPOUCompiler::NewCmd(size_t n) {
    if (n >= MAXPOUCOMMANDS)
        C.Fail(msg::TooManyCommands);
    TAWLCommand& cmd = POU.CodeAt(n);
    cmd = TAWLCommand{};
    cmd.SourceLine = C.ALINDEX;
    return cmd;
}

void TPOUCompiler::InstructionPart(const std::string& s1, int kw, std::string& line) {
    if (kw > 0) {
        const TKeyword& k = KEYWORDS[size_t(kw)];
        if (k.Group == KG_ENDPROGFB) {
            EndLine(k, line);
        } else if (k.Group == KG_AWLCMD) {
            InstructionLine(k, line);
        } else if (k.Group == KG_PREDEF_FUNCS) { // GET_TIME
            ExpectEndOfLine(C, line);
            TAWLCommand& cmd = NewCmd(POU.CmdCount);
            // GET_TIME loads the tick source as a TIME value into the current result.
            cmd.MicroCmd = uint16_t(uint16_t(OP_LD) | uint16_t(SRC_TICKS));
            cmd.DataType = TR_TIME;
            ++POU.CmdCount;
        }
        // Keywords of other groups emit no command.
        return; // other keywords: the line is skipped
    }
    if (s1 == ")") {
        // ')' closes the innermost open '(' and emits OP_CLOSE; the operator itself was emitted on
        // the opening line.
        if (OpenParens.empty())
            C.Fail("')' without a matching '('");
        OpenParens.pop_back();
        ExpectEndOfLine(C, line);
        NewCmd(POU.CmdCount).MicroCmd = OP_CLOSE;
        ++POU.CmdCount;
        return;
    }
    int32_t inType, outType;
    if (IsTypeConvFunc(s1, inType, outType)) {
        ExpectEndOfLine(C, line);
        TAWLCommand& cmd = NewCmd(POU.CmdCount);
        cmd.MicroCmd = OP_CONV;
        // The conversion's input and output type numbers travel in the two operand words.
        cmd.OpdWord0 = uint16_t(inType);
        cmd.OpdWord1 = uint16_t(outType);
        ++POU.CmdCount;
        return;
    }
    // A name equal, ignoring case, to a POU of the project is a call, and the first match in
    // POUList wins. Any other text is taken as a label.
    if (!s1.empty())
        for (size_t i = 0; i < Project.POUList.size(); ++i)
            if (SameText(Project.POUList[i]->POUName, s1)) {
                FunctionCall(int32_t(i), line);
                return;
            }
    LabelLine(s1, line);
}

void TPOUCompiler::EndLine(const TKeyword& k, std::string& line) {
    // An unclosed '(' is reported at its own position, the innermost one first, rather than at the
    // END line.
    if (!OpenParens.empty()) {
        C.ALINDEX = OpenParens.back().Line;
        C.ACHINDEX = OpenParens.back().Column;
        C.Fail("'(' without a matching ')'");
    }
    switch (k.ID) {
    case KW_END_PROGRAM:
        if (POU.POUType != PTPROGRAM)
            C.Fail(msg::OnlyInProgram);
        Project.MainPOUEndLine = C.ALINDEX;
        break;
    case KW_END_FUNCTION_BLOCK: {
        if (POU.POUType != PTFUNCTION_BLOCK)
            C.Fail(msg::OnlyInFunctionBlock);
        TTypeDesc* type = nullptr;
        for (auto& t : Project.TypeList)
            if (SameText(t->TypeName, POU.POUName)) {
                type = t.get();
                break;
            }
        if (!type)
            C.Fail("FUNCTION_BLOCK-type not registered");
        // DataSize counts bits: a frame of 6 bytes gives 48. Initial holds at least 8 bytes, zero
        // past what InitImage supplies, so a 3-byte frame gets 8 bytes with its first bytes taken
        // from InitImage.
        type->DataSize = POU.LocalMemSize * 8;
        type->Initial.assign(size_t(std::max(POU.LocalMemSize, 8)), 0);
        std::copy(POU.InitImage.begin(), POU.InitImage.end(), type->Initial.begin());
        POU.FBCompiled = true;
        break;
    }
    default: // END_FUNCTION
        if (POU.POUType != PTFUNCTION)
            C.Fail(msg::OnlyInFunction);
        POU.FBCompiled = true;
        break;
    }
    ExpectEndOfLine(C, line);
    Context = CTROOT;
}

const TVarDesc* TPOUCompiler::FindVar(const TPOUDesc& pou, std::string_view name) {
    // Only called in the instruction part, when the variable lists no longer change.
    auto [it, fresh] = VarIndex.try_emplace(&pou);
    // The map of a POU is built on its first lookup and never refreshed. Keys are VarName as
    // stored while the lookup key is upper-cased, so a name is found only if VarName is kept in
    // upper case.
    if (fresh)
        for (const auto& v : pou.VarList)
            it->second.emplace(v->VarName, v.get());
    auto found = it->second.find(UpperCase(name));
    return found == it->second.end() ? nullptr : found->second;
}

const TLabelDesc* TPOUCompiler::FindLabel(std::string_view name) const {
    // LabelIndex maps the upper-cased label name to its index in POU.Labels.
    auto it = LabelIndex.find(UpperCase(name));
    return it == LabelIndex.end() ? nullptr : POU.Labels[it->second].get();
}

void TPOUCompiler::ReadOperand(const std::string& text, std::string& line, TOpdTypes allowed, TOperand& opd) {
    // Every reading allowed is counted in opd: kinds gathers them, count says how many, and last
    // is the latest added, in the order FB instance, label, literal, variable. Callers reject a
    // count of 0 as unknown and a count above 1 as ambiguous.
    auto add = [&](TOpdType kind) {
        opd.kinds |= OpdBit(kind);
        ++opd.count;
        opd.last = kind;
    };
    if (text == "%" && (allowed & OpdBit(OTDIRECTADR))) {
        // The address follows the '%' element with '.' kept inside it, so '%IX0.1' reads 'IX0.1'.
        std::string adr = GetNextElementX(C, line, ".");
        int16_t size;
        int32_t type;
        if (!GetDirectAdr(adr, opd.byteAdr, opd.bitAdr, size, type, opd.adrType))
            C.Fail("Direct address expected (%xxx)");
        add(OTDIRECTADR);
        return;
    }
    const TVarDesc* v = FindVar(POU, text);
    const TTypeDesc* td = v ? GetTypeDesc(v->DataType, Project.TypeList) : nullptr;
    const TPOUDesc* fb = nullptr;
    // fb is set only for a variable whose type is a STRUCT naming a POU index inside POUList.
    if (td && td->DT_Type == TDT_Type::STRUCT && td->FB >= 0 && size_t(td->FB) < Project.POUList.size())
        fb = Project.POUList[size_t(td->FB)].get();

    if ((allowed & OpdBit(OTFBINSTNAME)) && v && v->DataType >= 0 && fb) {
        opd.var = v;
        add(OTFBINSTNAME);
    }
    // Any text counts as a label when labels are allowed, since the label may be defined further
    // down.
    if (allowed & OpdBit(OTLABEL))
        add(OTLABEL);
    if ((allowed & OpdBit(OTLITERAL)) && GetLiteralValue(text, opd.literalType, opd.literal))
        add(OTLITERAL);
    if ((allowed & OpdBit(OTVAR)) && td) {
        if (td->DT_Type == TDT_Type::NUMERIC) {
            opd.var = v;
            add(OTVAR);
        } else if (fb) {
            // An instance used as a variable must be followed by '.member'. Only VAR_INPUT and
            // VAR_OUTPUT members count, so other members leave the operand unread.
            if (GetNextElement(C, line) != ".")
                C.Fail("'.' expected");
            // Saved so an error about the member points at its name.
            const int32_t memberColumn = C.ACHINDEX;
            const TVarDesc* m = FindVar(*fb, GetNextElement(C, line));
            if (m && m->VarType == VTVAR_IN_OUT) {
                C.ACHINDEX = memberColumn;
                C.Fail("A VAR_IN_OUT cannot be used outside its block; use the variable bound to it: " +
                       UpperCase(text) + "." + m->VarName);
            }
            if (m && (m->VarType == VTVAR_INPUT || m->VarType == VTVAR_OUTPUT)) {
                opd.var = v;
                opd.member = m;
                add(OTVAR);
            }
        }
    }
}

void TPOUCompiler::FillOperand(TAWLCommand& cmd, const TOperand& opd) {
    if (opd.last == OTLITERAL) {
        // A literal goes to the POU's constant pool and the command keeps its index in OpdLong.
        cmd.MicroCmd |= SRC_CONST;
        cmd.OpdLong = uint32_t(POU.AddConst(opd.literal));
        cmd.DataType = opd.literalType;
    } else if (opd.last == OTDIRECTADR) {
        // A PROGRAM's frame starts at byte 0; elsewhere the address is absolute.
        if (POU.POUType != PTPROGRAM)
            cmd.MicroCmd |= SRC_ABSOLUTE;
        cmd.ByteAdr = opd.byteAdr;
        cmd.BitAdr = opd.bitAdr;
        cmd.DataType = opd.adrType;
    } else if (opd.var && opd.var->VarType == VTVAR_IN_OUT && !opd.member) {
        // Through the reference in the slot: the caller's variable itself.
        cmd.MicroCmd |= SRC_REFERENCE;
        cmd.ByteAdr = opd.var->MemAdr;
        cmd.BitAdr = 0;
        cmd.DataType = opd.var->DataType;
    } else if (opd.member) {
        // A member lies at the instance's address plus its offset in the block's frame: an
        // instance at 16 with a member at 4 gives 20.
        cmd.ByteAdr = opd.var->MemAdr + opd.member->MemAdr;
        cmd.BitAdr = 0;
        cmd.DataType = opd.member->DataType;
    } else {
        cmd.ByteAdr = opd.var->MemAdr;
        cmd.BitAdr = opd.var->BitAdr;
        cmd.DataType = opd.var->DataType;
    }
}

void TPOUCompiler::InstructionLine(const TKeyword& k, std::string& line) {
    // The instruction's row in AWLCOMMANDS supplies the micro command, the allowed modifiers and
    // the number of operands.
    const TAWLCmdDesc& row = AWLCOMMANDS[k.GroupID];
    const size_t n = POU.CmdCount;
    {
        TAWLCommand& cmd = NewCmd(n);
        cmd.MicroCmd = row.MicroCmd;
        cmd.Modifiers = row.Modifiers;
    }
    // target is the command that receives the operand: n, or n + 1 after an inline '('.
    size_t target = n;
    std::string e = GetNextElement(C, line);
    if (e == "(") {
        if (!(row.Modifiers & MOD_B))
            C.Fail(std::string("Modifier \"(\" not allowed with ") + k.Name);
        // The position of the '(' is kept for the unbalanced-bracket error at END.
        OpenParens.push_back({C.ALINDEX, C.ACHINDEX});
        SkipWhitespace(C, line);
        if (line.empty()) {
            // "AND(" alone: the lines up to ")" compute the operand, starting with a load.
            ++POU.CmdCount;
            return;
        }
        // For 'AND( x' the operator stays at n with MOD_B, and a load at n + 1 takes x as the
        // first value inside the brackets. With n = 10, Code[10] is AND( and Code[11] is LD x, and
        // the closing ')' later emits OP_CLOSE.
        ++POU.CmdCount;
        target = n + 1;
        NewCmd(target).MicroCmd = OP_LD;
    } else {
        if (!e.empty())
            C.Fail(msg::UnknownIdentifier);
        // Without a bracket the command keeps no MOD_B.
        POU.Code[n].Modifiers &= TModifiers(~MOD_B);
    }

    for (int o = 0; o < row.OpdNum; ++o) {
        SkipWhitespace(C, line);
        if (line.empty())
            C.Fail("Operand expected");
        // '#', '+' and '-' continue the element, so 'T#5s' and 'INT#-5' arrive whole; a decimal
        // point is taken on by RealLiteralRest.
        std::string text = GetNextElementX(C, line, "#+-");
        RealLiteralRest(text, line);
        TOperand opd;
        ReadOperand(text, line, row.OpdTypes[1], opd);
        if (opd.count == 0)
            C.Fail(msg::UnknownIdentifier);
        if (opd.count > 1)
            C.Fail("Meaning not clear");
        // A store into a variable declared CONSTANT fails; members of an instance are not checked
        // here.
        if (row.MicroCmd == OP_ST && opd.last == OTVAR && !opd.member && opd.var->Constant)
            C.Fail("'" + text + "' is a CONSTANT and cannot be written");
        switch (opd.last) {
        // An instance after the instruction: with '(' the formal call compiles everything and
        // returns. Otherwise command n becomes PUSHFB without modifiers, CALLFB takes the
        // instruction's modifiers, and POPFB follows. The count at the end of the method counts
        // POPFB.
        case OTFBINSTNAME: {
            const TTypeDesc& type = *Project.TypeList[size_t(opd.var->DataType)];
            const TPOUDesc& fb = *Project.POUList[size_t(type.FB)];
            SkipWhitespace(C, line);
            if (!line.empty() && line[0] == '(') {
                FormalFBCall(row, *opd.var, type, line);
                return;
            }
            // A call without a parameter list cannot bind a VAR_IN_OUT, so any VAR_IN_OUT in the
            // block makes it fail.
            for (const auto& v : fb.VarList)
                if (v->VarType == VTVAR_IN_OUT)
                    C.Fail(std::string(msg::InOutUnbound) + "CAL " + opd.var->VarName + "(" + v->VarName +
                           " := variable)");
            TAWLCommand& push = POU.Code[n];
            push.MicroCmd = OP_PUSHFB;
            push.Modifiers = 0;
            push.MemBase = -1;
            // OpdWord0 is the instance's address in this frame and OpdWord1 the block's frame
            // size.
            push.OpdWord0 = uint16_t(opd.var->MemAdr);
            push.OpdWord1 = uint16_t(fb.LocalMemSize);
            ++POU.CmdCount;
            TAWLCommand& call = NewCmd(POU.CmdCount);
            call.MicroCmd = OP_CALLFB;
            call.Modifiers = row.Modifiers;
            call.OpdWord0 = uint16_t(type.FB);
            ++POU.CmdCount;
            TAWLCommand& pop = NewCmd(POU.CmdCount);
            pop.MicroCmd = OP_POPFB;
            pop.MemBase = -1;
            break;
        }
        case OTLABEL: {
            // A label already seen gives its command number now. Otherwise the jump is queued with
            // its position and patched by ResolveJumps.
            const TLabelDesc* label = FindLabel(text);
            if (label)
                POU.Code[target].OpdWord0 = label->CmdNo;
            else
                Pending.push_back({uint16_t(target), text, C.ALINDEX, C.ACHINDEX});
            break;
        }
        default:
            FillOperand(POU.Code[target], opd);
            break;
        }
    }
    ExpectEndOfLine(C, line);
    // Counts the last command built: n, n + 1 after an inline '(', or the POPFB of a call.
    ++POU.CmdCount;
}

// "1.5" or "REAL#2.0E-3": the element reader stops at the '.', so the fraction and exponent of
// a number are taken on here; before that the number after a sign ("-5") and the rest of a date
// or time of day ("TOD#12:30:15").
void TPOUCompiler::RealLiteralRest(std::string& text, std::string& line) {
    LiteralRest(C, text, line);
    // Only a text ending in a digit, followed by '.' and a digit, goes on, so 'inst.Q' stays a
    // member access.
    if (text.empty() || !(text.back() >= '0' && text.back() <= '9') || line.size() < 2 || line[0] != '.' ||
        !(line[1] >= '0' && line[1] <= '9'))
        return;
    const char first = text[0];
    // The text must also look like a number: a digit or sign first, or a '#' inside, so 'T1'
    // before '.5' is left alone. Traced, '1' with '.5E-3' becomes '1.', then '1.5E', then
    // '1.5E-3'.
    if (!((first >= '0' && first <= '9') || text.find('#') != std::string::npos || first == '+' ||
          first == '-'))
        return;
    SkipChar(C, line, '.');
    text += '.';
    text += GetNextElementX(C, line, "");
    // An exponent with a sign: "2.0E-3" stops before the sign.
    if (!text.empty() && (text.back() == 'E' || text.back() == 'e') && !line.empty() &&
        (line[0] == '+' || line[0] == '-')) {
        text += line[0];
        SkipChar(C, line, line[0]);
        text += GetNextElementX(C, line, "");
    }
}

bool TPOUCompiler::NextLine(std::string& line) {
    // Moves to the next of the comment-free Lines and sets the position to its start. Returns
    // false past the last line or without Lines.
    if (!Lines || LineIndex + 1 >= Lines->size())
        return false;
    ++LineIndex;
    C.ALINDEX = int32_t(LineIndex);
    C.ACHINDEX = 0;
    line = (*Lines)[LineIndex];
    return true;
}

int32_t TPOUCompiler::OperandType(const TOperand& opd) const {
    // The type an operand carries: literal type, address type, or member or variable type, and 0
    // when none is set.
    switch (opd.last) {
    case OTLITERAL:
        return opd.literalType;
    case OTDIRECTADR:
        return opd.adrType;
    default:
        return opd.member ? opd.member->DataType : opd.var ? opd.var->DataType : 0;
    }
}

// "(IN := x, PT := T#5s, Q => done)", from the "(" on, over as many lines as it takes.
std::vector<TPOUCompiler::TParam> TPOUCompiler::FormalList(const TPOUDesc& callee,
                                                           const std::string& calleeName, std::string& line) {
    std::vector<TParam> params;
    // The position of the '(' is kept so running out of lines reports it, one column after.
    const int32_t openLine = C.ALINDEX, openColumn = C.ACHINDEX;
    SkipChar(C, line, '(');
    // Blanks and line ends are skipped alike, so a parameter list may span lines.
    auto skipBlanks = [&] {
        SkipWhitespace(C, line);
        while (line.empty()) {
            if (!NextLine(line)) {
                C.ALINDEX = openLine;
                C.ACHINDEX = openColumn + 1;
                C.Fail("'(' without a matching ')'");
            }
            SkipWhitespace(C, line);
        }
    };
    skipBlanks();
    // '()' gives an empty list.
    if (SkipChar(C, line, ')'))
        return params;
    // The value of parameter p (named name), from the operand on.
    auto readValue = [&](TParam& p, const std::string& name) {
        const TVarDesc* m = p.member;
        SkipWhitespace(C, line);
        if (line.empty())
            C.Fail("Operand expected");
        const int32_t operandColumn = C.ACHINDEX;
        std::string text = GetNextElementX(C, line, "#+-");
        RealLiteralRest(text, line);
        // A value written back ('=>') must be a variable or a direct address; an input may also be
        // a literal.
        const TOpdTypes allowed = p.output
                                      ? TOpdTypes(OpdBit(OTVAR) | OpdBit(OTDIRECTADR))
                                      : TOpdTypes(OpdBit(OTLITERAL) | OpdBit(OTVAR) | OpdBit(OTDIRECTADR));
        ReadOperand(text, line, allowed, p.opd);
        if (p.opd.count == 0)
            C.Fail(msg::UnknownIdentifier);
        if (p.opd.count > 1)
            C.Fail("Meaning not clear");
        if (p.output && !p.opd.member && p.opd.last == OTVAR && p.opd.var->Constant)
            C.Fail("'" + text + "' is a CONSTANT and cannot be written");
        // A VAR_IN_OUT needs a variable to refer to: a literal or a CONSTANT fails at the
        // operand's column.
        if (p.inOut && p.opd.last == OTLITERAL) {
            C.ACHINDEX = operandColumn;
            C.Fail("A VAR_IN_OUT is bound to a variable, not a literal: " + UpperCase(name) + " := " + text);
        }
        if (p.inOut && !p.opd.member && p.opd.last == OTVAR && p.opd.var->Constant) {
            C.ACHINDEX = operandColumn;
            C.Fail("A CONSTANT cannot be bound to a VAR_IN_OUT: " + UpperCase(name) +
                   " := " + UpperCase(text));
        }
        const int32_t t = OperandType(p.opd);
        // Types must match exactly, with one exception: a TR_SLITERAL operand passes for a member
        // whose DataType is below 0 and is neither TIME nor a date type, but never for a
        // VAR_IN_OUT.
        const bool untypedFits = t == TR_SLITERAL && m->DataType != TR_TIME && !IsDateType(m->DataType) &&
                                 m->DataType < 0 && !p.inOut;
        if (t != m->DataType && !untypedFits) {
            const TTypeDesc* want = GetTypeDesc(m->DataType, Project.TypeList);
            const TTypeDesc* got = GetTypeDesc(t, Project.TypeList);
            C.Fail("Type mismatch: " + UpperCase(name) + " is " + (want ? want->TypeName : "?") +
                   ", the operand is " + (got ? got->TypeName : "?"));
        }
    };
    // Returns true at ')', which ends the list. After ',' it skips to the next value, across
    // lines.
    auto nextOrEnd = [&] {
        skipBlanks();
        if (SkipChar(C, line, ')'))
            return true;
        if (!SkipChar(C, line, ','))
            C.Fail("',' or ')' expected");
        skipBlanks();
        return false;
    };

    // Without "name :=" or "name =>" first, the values stand for the parameters in the order of
    // their declaration (inputs, VAR_IN_OUTs and outputs; a function's inputs and VAR_IN_OUTs).
    {
        // The first element, and whether ':=' or '=>' follows it, are read on a copy to choose
        // between positional and named values; the column is put back afterwards.
        std::string probe = line;
        const int32_t column = C.ACHINDEX;
        GetNextElement(C, probe);
        SkipWhitespace(C, probe);
        C.ACHINDEX = column;
        if (probe.compare(0, 2, ":=") != 0 && probe.compare(0, 2, "=>") != 0) {
            // Positional values follow VarList order. For an FB with inputs IN and PT and output
            // Q, '(x, T#5s, done)' binds IN := x, PT := T#5s and Q => done.
            std::vector<const TVarDesc*> order;
            for (const auto& v : callee.VarList)
                if (v->VarType == VTVAR_INPUT || v->VarType == VTVAR_IN_OUT ||
                    (v->VarType == VTVAR_OUTPUT && callee.POUType == PTFUNCTION_BLOCK))
                    order.push_back(v.get());
            for (;;) {
                // More values than parameters fail. Fewer are accepted, and RequireBound later
                // checks the VAR_IN_OUTs.
                if (params.size() >= order.size())
                    C.Fail("Too many values in the call: " + calleeName + " has " +
                           std::to_string(order.size()) + " parameters");
                const TVarDesc* m = order[params.size()];
                TParam p{m, m->VarType == VTVAR_OUTPUT, {}, C.ALINDEX};
                p.inOut = m->VarType == VTVAR_IN_OUT;
                readValue(p, m->VarName);
                params.push_back(p);
                if (nextOrEnd())
                    return params;
            }
        }
    }

    for (;;) {
        const int32_t nameColumn = C.ACHINDEX;
        const std::string name = GetNextElement(C, line);
        const TVarDesc* m = nullptr;
        // Only inputs, outputs and VAR_IN_OUTs can be named; with equal names the last one in
        // VarList is taken.
        for (const auto& v : callee.VarList)
            if (SameText(v->VarName, name) &&
                (v->VarType == VTVAR_INPUT || v->VarType == VTVAR_OUTPUT || v->VarType == VTVAR_IN_OUT))
                m = v.get();
        SkipWhitespace(C, line);
        if (!m && (SameText(name, "EN") || SameText(name, "ENO"))) {
            C.ACHINDEX = nameColumn;
            C.Fail("EN and ENO are not supported yet");
        }
        // A name equal to the callee's own name is refused even when a variable of that name
        // exists.
        if (!m || SameText(name, callee.POUName)) {
            C.ACHINDEX = nameColumn + int32_t(name.size());
            C.Fail("'" + name + "' is no input or output of " + calleeName);
        }
        // Parameters are compared by declaration, so naming one twice fails at the second.
        for (const TParam& q : params)
            if (q.member == m) {
                C.ACHINDEX = nameColumn;
                C.Fail("A parameter is named twice in the call: " + UpperCase(name));
            }
        TParam p{m, false, {}, C.ALINDEX};
        p.inOut = m->VarType == VTVAR_IN_OUT;
        if (line.compare(0, 2, ":=") == 0) {
            if (m->VarType == VTVAR_OUTPUT)
                C.Fail("'" + name + "' is an output: use '=>'");
        } else if (line.compare(0, 2, "=>") == 0) {
            if (m->VarType == VTVAR_IN_OUT)
                C.Fail("A VAR_IN_OUT is bound with ':=', not '=>': " + UpperCase(name));
            if (m->VarType != VTVAR_OUTPUT)
                C.Fail("'" + name + "' is an input: use ':='");
            p.output = true;
        } else {
            C.Fail("':=' or '=>' expected");
        }
        // Removes ':=' or '=>' and keeps the column in step.
        line.erase(0, 2);
        C.ACHINDEX += 2;
        readValue(p, name);
        params.push_back(p);
        if (nextOrEnd())
            return params;
    }
}

void TPOUCompiler::LoadOperand(const TOperand& opd, int32_t memBase, int32_t sourceLine) {
    TAWLCommand& ld = NewCmd(POU.CmdCount);
    ld.MicroCmd = OP_LD;
    ld.SourceLine = sourceLine;
    FillOperand(ld, opd);
    // A literal always gets MemBase 0; other operands take the caller's memBase, 0 in a formal
    // block call and 1 for a function's frame.
    ld.MemBase = opd.last == OTLITERAL ? 0 : memBase;
    ++POU.CmdCount;
}

void TPOUCompiler::RequireBound(const TPOUDesc& callee, const std::vector<TParam>& params,
                                const std::string& callForm, int32_t line, int32_t column) {
    // Every VAR_IN_OUT of the callee must appear in params. A missing one fails at the call's
    // position, and the message shows callForm with the parameter to bind.
    for (const auto& v : callee.VarList) {
        if (v->VarType != VTVAR_IN_OUT)
            continue;
        bool bound = false;
        for (const TParam& p : params)
            bound = bound || p.member == v.get();
        if (!bound) {
            C.ALINDEX = line;
            C.ACHINDEX = column;
            C.Fail(std::string(msg::InOutUnbound) + callForm + "(" + v->VarName + " := variable)");
        }
    }
}

void TPOUCompiler::EmitBind(const TOperand& opd, int32_t memBase, int32_t slot, int32_t sourceLine) {
    TAWLCommand& bind = NewCmd(POU.CmdCount);
    bind.MicroCmd = OP_BIND;
    bind.SourceLine = sourceLine;
    FillOperand(bind, opd);
    bind.MemBase = memBase;
    // OpdWord0 holds the address of the callee's slot that takes the reference; the command's
    // operand is the caller's variable.
    bind.OpdWord0 = uint16_t(slot);
    ++POU.CmdCount;
}

bool TPOUCompiler::EmitFunctionInit(const TPOUDesc& F, const TVarDesc& v, int32_t sourceLine) {
    // Emits nothing and returns false for a variable without an initializer, with DataType 0 or
    // above, or without an address, so callers can fall back to a zero.
    if (v.Init.empty() || v.DataType >= 0 || v.MemAdr < 0)
        return false;
    // The value as the function's frame image holds it.
    TUS64 value{};
    // DataSize counts bits, so a DataSize of 16 copies 2 bytes. A BOOL takes its one byte and
    // keeps bit BitAdr & 7: at BitAdr 5, a byte 0x20 gives 1.
    const int32_t bytes = v.DataType == TR_BOOL ? 1 : v.DataSize / 8;
    for (int32_t i = 0; i < bytes && size_t(v.MemAdr + i) < F.InitImage.size(); ++i)
        value.Bytes[i] = F.InitImage[size_t(v.MemAdr + i)];
    if (v.DataType == TR_BOOL)
        value.U64 = (value.U64 >> (v.BitAdr & 7)) & 1;
    TAWLCommand& ld = NewCmd(POU.CmdCount);
    ld.MicroCmd = uint16_t(OP_LD | SRC_CONST);
    ld.SourceLine = sourceLine;
    ld.OpdLong = uint32_t(POU.AddConst(value));
    ld.DataType = v.DataType;
    ++POU.CmdCount;
    TAWLCommand& st = NewCmd(POU.CmdCount);
    st.MicroCmd = OP_ST;
    st.SourceLine = sourceLine;
    st.ByteAdr = v.MemAdr;
    st.BitAdr = v.BitAdr;
    st.DataType = v.DataType;
    ++POU.CmdCount;
    return true;
}

void TPOUCompiler::FormalFBCall(const TAWLCmdDesc& row, const TVarDesc& inst, const TTypeDesc& type,
                                std::string& line) {
    const TPOUDesc& fb = *Project.POUList[size_t(type.FB)];
    // The call's position is taken before the list moves the column, for errors about unbound
    // VAR_IN_OUTs.
    const int32_t callLine = C.ALINDEX, callColumn = C.ACHINDEX;
    std::vector<TParam> params = FormalList(fb, fb.POUName, line);
    RequireBound(fb, params, "CAL " + inst.VarName, callLine, callColumn);
    ExpectEndOfLine(C, line);

    auto emit = [&](uint16_t microCmd, int32_t sourceLine) -> TAWLCommand& {
        TAWLCommand& cmd = NewCmd(POU.CmdCount);
        cmd.MicroCmd = microCmd;
        cmd.SourceLine = sourceLine;
        ++POU.CmdCount;
        return cmd;
    };
    // CALC and CALCN decide before the inputs are loaded (which changes the current result):
    // a conditional jump over the whole call.
    const size_t skip = POU.CmdCount;
    // For CALC the jump carries MOD_C and MOD_N, and for CALCN MOD_C alone, so it skips the call
    // under the opposite condition. Its target, the command after the call, is set at the end.
    if (row.Modifiers & MOD_C)
        emit(OP_JMP, callLine).Modifiers = TModifiers(MOD_C | ((row.Modifiers & MOD_N) ? 0 : MOD_N));
    // Inputs are written into the instance before PUSHFB, as a load of the value and a store at
    // the instance address plus the member offset; a VAR_IN_OUT is bound instead.
    for (const TParam& p : params) {
        if (p.output)
            continue;
        if (p.inOut) {
            EmitBind(p.opd, 0, inst.MemAdr + p.member->MemAdr, p.line);
            continue;
        }
        LoadOperand(p.opd, 0, p.line);
        TAWLCommand& st = emit(OP_ST, p.line);
        st.ByteAdr = inst.MemAdr + p.member->MemAdr;
        st.BitAdr = p.member->BitAdr;
        st.DataType = p.member->DataType;
    }
    TAWLCommand& push = emit(OP_PUSHFB, callLine);
    push.MemBase = -1;
    push.OpdWord0 = uint16_t(inst.MemAdr);
    push.OpdWord1 = uint16_t(fb.LocalMemSize);
    emit(OP_CALLFB, callLine).OpdWord0 = uint16_t(type.FB);
    emit(OP_POPFB, callLine).MemBase = -1;
    // After POPFB each '=>' output is loaded from the instance and stored to its operand.
    for (const TParam& p : params) {
        if (!p.output)
            continue;
        TAWLCommand& ld = emit(OP_LD, p.line);
        ld.ByteAdr = inst.MemAdr + p.member->MemAdr;
        ld.BitAdr = p.member->BitAdr;
        ld.DataType = p.member->DataType;
        TAWLCommand& st = emit(OP_ST, p.line);
        FillOperand(st, p.opd);
    }
    if (row.Modifiers & MOD_C)
        POU.Code[skip].OpdWord0 = POU.CmdCount;
}

// "F(a := 1, b := x)": every input by name, the ones not named start at zero.
void TPOUCompiler::FormalFunctionCall(int32_t fIndex, std::string& line) {
    const TPOUDesc& F = *Project.POUList[size_t(fIndex)];
    const int32_t callLine = C.ALINDEX, callColumn = C.ACHINDEX;
    std::vector<TParam> params = FormalList(F, F.POUName, line);
    RequireBound(F, params, F.POUName, callLine, callColumn);
    ExpectEndOfLine(C, line);
    // A FUNCTION accepts no value given with '=>'.
    for (const TParam& p : params)
        if (p.output)
            C.Fail("A FUNCTION has no outputs but its value");

    auto emit = [&](uint16_t microCmd, int32_t sourceLine) -> TAWLCommand& {
        TAWLCommand& cmd = NewCmd(POU.CmdCount);
        cmd.MicroCmd = microCmd;
        cmd.SourceLine = sourceLine;
        ++POU.CmdCount;
        return cmd;
    };
    TAWLCommand& frame = emit(OP_PUSHFRAME, callLine);
    frame.MemBase = -1;
    frame.OpdLong = uint32_t(F.LocalMemSize);
    // Declaration order drives the frame setup. VAR_IN_OUTs are bound with MemBase 1 and local
    // VARs get their initial values. Each input takes its given value, else its declared initial
    // value, else a zero of its type.
    for (const auto& v : F.VarList) {
        if (v->VarType != VTVAR_INPUT && v->VarType != VTVAR_IN_OUT && v->VarType != VTVAR)
            continue;
        const TParam* given = nullptr;
        for (const TParam& p : params)
            if (p.member == v.get())
                given = &p;
        if (v->VarType == VTVAR_IN_OUT) {
            EmitBind(given->opd, 1, v->MemAdr, given->line); // RequireBound has seen it given
            continue;
        }
        if (v->VarType == VTVAR) {
            EmitFunctionInit(F, *v, callLine);
            continue;
        }
        if (given) {
            LoadOperand(given->opd, 1, given->line);
        } else if (EmitFunctionInit(F, *v, callLine)) {
            continue; // an input not named takes its declared initial value
        } else {
            TAWLCommand& zero = emit(uint16_t(OP_LD | SRC_CONST), callLine);
            zero.OpdLong = uint32_t(POU.AddConst(TUS64{}));
            zero.DataType = v->DataType;
        }
        TAWLCommand& st = emit(OP_ST, given ? given->line : callLine);
        st.ByteAdr = v->MemAdr;
        st.BitAdr = v->BitAdr;
        st.DataType = v->DataType;
    }
    emit(OP_CALLFUN, callLine).OpdWord0 = uint16_t(fIndex);
    // The return value is loaded before POPFRAME, so it is the current result after the call.
    TAWLCommand& result = emit(OP_LD, callLine);
    result.ByteAdr = F.ReturnAdr;
    result.DataType = F.ReturnType;
    emit(OP_POPFRAME, callLine).MemBase = -1;
}

void TPOUCompiler::FunctionCall(int32_t fIndex, std::string& line) {
    const TPOUDesc& F = *Project.POUList[size_t(fIndex)];
    // Only a FUNCTION can be called by name; blocks and programs are rejected.
    if (F.POUType == PTFUNCTION_BLOCK)
        C.Fail(msg::CallOfFunctionBlock);
    if (F.POUType != PTFUNCTION)
        C.Fail(msg::CallOfProgram);
    // A function still listed in C.ActivePOUs would be a recursive call.
    for (int32_t active : C.ActivePOUs)
        if (active == fIndex)
            C.Fail(msg::RecursiveCall);
    // The callee is compiled first when needed, so its frame size, variable addresses and return
    // address are known here.
    if (!F.FBCompiled)
        CompileOnDemand(fIndex, true);

    SkipWhitespace(C, line);
    if (!line.empty() && line[0] == '(') {
        FormalFunctionCall(fIndex, line);
        return;
    }
    // The short form cannot bind a VAR_IN_OUT.
    for (const auto& v : F.VarList)
        if (v->VarType == VTVAR_IN_OUT)
            C.Fail(std::string(msg::InOutUnbound) + F.POUName + "(" + v->VarName + " := variable)");
    TAWLCommand& frame = NewCmd(POU.CmdCount);
    frame.MicroCmd = OP_PUSHFRAME;
    frame.MemBase = -1;
    frame.OpdLong = uint32_t(F.LocalMemSize);
    ++POU.CmdCount;

    std::vector<size_t> inputs; // indexes of F's VAR_INPUT variables in VarList
    for (size_t i = 0; i < F.VarList.size(); ++i)
        if (F.VarList[i]->VarType == VTVAR_INPUT)
            inputs.push_back(i);
    // The current result goes into the first input, so a function without inputs cannot be called
    // this way.
    if (inputs.empty())
        C.Fail(msg::UnknownIdentifier);
    auto store = [&](const TVarDesc& v) {
        TAWLCommand& st = NewCmd(POU.CmdCount);
        st.MicroCmd = OP_ST;
        st.ByteAdr = v.MemAdr;
        st.DataType = v.DataType;
        ++POU.CmdCount;
    };
    // With 'LD a' then 'F b, c', a is stored into the first input, b into the second and c into
    // the third.
    store(*F.VarList[inputs[0]]);
    std::vector<size_t> stored{inputs[0]}; // the inputs given

    SkipWhitespace(C, line);
    for (size_t j = 1; !line.empty(); ++j) {
        // The load is built in place at POU.CmdCount and fetched again by index after ReadOperand.
        NewCmd(POU.CmdCount).MicroCmd = OP_LD;
        std::string text = GetNextElementX(C, line, "#");
        RealLiteralRest(text, line);
        TOperand opd;
        ReadOperand(text, line, OpdBit(OTLITERAL) | OpdBit(OTVAR), opd);
        // Inside a function, its own name adds the return-value reading, so a variable of the same
        // name makes the operand ambiguous.
        if (POU.POUType == PTFUNCTION && SameText(text, POU.POUName)) {
            ++opd.count; // its own name is also its return value
            opd.last = OTFRETURN;
        }
        if (opd.count == 0)
            C.Fail(msg::UnknownIdentifier);
        if (opd.count > 1)
            C.Fail("Meaning not clear");
        TAWLCommand& ld = POU.Code[POU.CmdCount];
        ld.MemBase = 1;
        FillOperand(ld, opd);
        ++POU.CmdCount;

        // Argument j goes to the VarList entry right after the input that argument j - 1 filled,
        // and that entry must be an input itself. With inputs at VarList 0, 1 and 2, j = 1 gives
        // 1, j = 2 gives 2, and j = 3 fails.
        size_t next = j - 1 < inputs.size() ? inputs[j - 1] + 1 : F.VarList.size();
        if (next >= F.VarList.size() || F.VarList[next]->VarType != VTVAR_INPUT)
            C.Fail(msg::UnknownIdentifier);
        store(*F.VarList[next]);

        stored.push_back(next);

        SkipWhitespace(C, line);
        std::string sep = GetNextElement(C, line);
        SkipWhitespace(C, line);
        // Values are separated by ','; only the end of the line may stand in its place.
        if (sep != "," && !(sep.empty() && line.empty()))
            C.Fail("',' expected");
    }
    // Declared initial values: the function's variables, and its inputs not given.
    for (size_t i = 0; i < F.VarList.size(); ++i) {
        const TVarDesc& v = *F.VarList[i];
        if (v.VarType == VTVAR ||
            (v.VarType == VTVAR_INPUT && std::find(stored.begin(), stored.end(), i) == stored.end()))
            EmitFunctionInit(F, v, C.ALINDEX);
    }

    NewCmd(POU.CmdCount).MicroCmd = OP_CALLFUN;
    // The callee's index goes into the command just created.
    POU.Code[POU.CmdCount].OpdWord0 = uint16_t(fIndex);
    ++POU.CmdCount;
    TAWLCommand& result = NewCmd(POU.CmdCount);
    result.MicroCmd = OP_LD;
    result.ByteAdr = F.ReturnAdr;
    result.DataType = F.ReturnType;
    ++POU.CmdCount;
    TAWLCommand& pop = NewCmd(POU.CmdCount);
    pop.MicroCmd = OP_POPFRAME;
    pop.MemBase = -1;
    ++POU.CmdCount;
}

void TPOUCompiler::LabelLine(const std::string& s1, std::string& line) {
    // A label is an identifier followed by ':'. CmdNo is the next command, so a jump lands on the
    // instruction compiled after the label.
    if (!IsIdent(C, s1))
        C.Fail(msg::InvalidIdentifier);
    SkipWhitespace(C, line);
    if (GetNextElement(C, line) != ":")
        C.Fail(msg::ColonExpected);
    auto label = std::make_unique<TLabelDesc>();
    label->LabelName = s1;
    label->CmdNo = POU.CmdCount;
    LabelIndex.emplace(UpperCase(s1), POU.Labels.size());
    POU.Labels.push_back(std::move(label));

    // "loop: LD x": the instruction after the label is compiled as a line of its own.
    SkipBlanksAndComment(C, line);
    if (line.empty())
        return;
    std::string next = GetNextElement(C, line);
    int kw = FindCompilerKeyword(next);
    // An instruction on the label's line is checked and dispatched like one at the start of a
    // line, so it may be another label.
    if (kw > 0 && !KEYWORDS[size_t(kw)].Supported)
        C.Fail(msg::KeywordNotSupported);
    InstructionPart(next, kw, line);
}

void TPOUCompiler::ResolveJumps() {
    for (const TPendingJump& p : Pending) {
        const TLabelDesc* label = FindLabel(p.LabelName);
        // Errors point at the jump's own POU, line and column.
        if (!label) {
            C.APOUINDEX = POUIndex;
            C.ALINDEX = p.Line;
            C.ACHINDEX = p.Column;
            C.Fail("Unknown label");
        }
        POU.Code[p.CmdNo].OpdWord0 = label->CmdNo;
        POU.Code[p.CmdNo].OpdWord1 = 0;
    }
    // Cleared so a later call does not patch the same jumps again.
    Pending.clear();
}

} // namespace korvo
