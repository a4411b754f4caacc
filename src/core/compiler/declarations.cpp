// CompilePOU: the line loop with its contexts, declaration blocks, declaration lines,
// on-demand compiling of used POUs and the memory allocation of the frame.
#include "compiler/pou_compiler.h"

#include "compiler/il_scanner.h"
#include "compiler/literals.h"

namespace korvo {

// Each call builds a fresh TPOUCompiler, so the nested compilation that CompileOnDemand starts
// keeps its own state while sharing C.
void CompilePOU(TCompileContext& C, TProjectDesc& Project, int32_t POUIndex) {
    TPOUCompiler(C, Project, POUIndex).Run();
}

// Project and POU identifiers are copied into hash sets for the duplicate check in
// DeclarationLine. LabelIndex maps upper-case label names to their index in POU.Labels.
TPOUCompiler::TPOUCompiler(TCompileContext& ctx, TProjectDesc& project, int32_t pouIndex)
    : C(ctx), Project(project), POUIndex(pouIndex), POU(*project.POUList[size_t(pouIndex)]),
      ProjectNames(project.Identifiers.begin(), project.Identifiers.end()),
      DeclaredNames(POU.Identifiers.begin(), POU.Identifiers.end()) {
    for (size_t i = 0; i < POU.Labels.size(); ++i)
        LabelIndex.emplace(UpperCase(POU.Labels[i]->LabelName), i);
}

void TPOUCompiler::Run() {
    C.APOUINDEX = POUIndex;
    // The error position is set to the first line beyond the limit. The callers rely on C.Fail not
    // returning, as the dereference of k after the PouHeaderExpected check shows.
    if (POU.POUText.size() > MAXPOULINES) {
        C.ALINDEX = int32_t(MAXPOULINES);
        C.ACHINDEX = 0;
        C.Fail(msg::TooManyLines);
    }
    // ActivePOUs is the stack that CompileOnDemand searches for recursion. The Pop guard removes
    // this entry even when Fail unwinds the stack.
    C.ActivePOUs.push_back(POUIndex);
    struct Pop {
        TCompileContext& c;
        ~Pop() { c.ActivePOUs.pop_back(); }
    } pop{C};

    // Lines points at this local vector, so it is valid only while Run executes. The loop counter
    // is the member LineIndex itself, so members called from CompileLine see the current line.
    const std::vector<std::string> lines = LinesWithoutComments(C, POU.POUText);
    Lines = &lines;
    for (size_t& i = LineIndex; i < lines.size(); ++i) {
        // The position is reset for each line so that errors point into this POU.
        C.APOUINDEX = POUIndex;
        C.ALINDEX = int32_t(i);
        C.ACHINDEX = 0;
        std::string line = lines[i];
        SkipWhitespace(C, line);
        // A line may hold several declaration parts: "VAR x : INT; y : BOOL; END_VAR".
        while (!line.empty()) {
            CompileLine(line);
            SkipWhitespace(C, line);
        }
    }
    ResolveJumps();
    if (Context != CTROOT)
        C.Fail("Unexpected end of file");
}

void TPOUCompiler::CompileLine(std::string& line) {
    std::string s1 = GetNextElement(C, line);
    int kw = FindCompilerKeyword(s1);
    // In a declaration block S and R name variables.
    if (Context == CTVAR && kw > 0 && !IsReservedWord(s1))
        kw = 0;
    if (kw > 0 && !KEYWORDS[size_t(kw)].Supported) {
        // CheckName runs first so that an invalid name is reported before the unsupported-keyword
        // message.
        if (Context == CTVAR && !C.COMPILINGSTANDARDIL)
            CheckName(C, s1, "a variable");
        FailUnsupported(s1);
    }
    const TKeyword* k = kw > 0 ? &KEYWORDS[size_t(kw)] : nullptr;

    // The context moves CTROOT to CTPROGFB at the header, CTPROGFB to CTVAR and back through
    // VAR...END_VAR, and CTPROGFB to CTAWL at the first instruction. Once in CTAWL, every later
    // element goes to InstructionPart.
    switch (Context) {
    case CTROOT:
        if (!k)
            C.Fail(msg::PouHeaderExpected);
        Context = CTPROGFB;
        SkipHeaderRest(*k, line); // the header scan has checked it
        return;

    case CTPROGFB:
        if (k && k->Group == KG_VARDEC) {
            // Every other declaration keyword maps to VTVAR.
            TVarType block = k->ID == KW_VAR_INPUT    ? VTVAR_INPUT
                             : k->ID == KW_VAR_OUTPUT ? VTVAR_OUTPUT
                             : k->ID == KW_VAR_IN_OUT ? VTVAR_IN_OUT
                                                      : VTVAR;
            if (block == VTVAR_IN_OUT && POU.POUType == PTPROGRAM)
                C.Fail(msg::InOutInProgram);
            // VarGroups is a bit mask indexed by TVarType, set by UpdatePOUDesc according to the
            // POU kind.
            if (!(POU.VarGroups & (1u << block)))
                C.Fail("VAR-type not allowed in this POU");
            BlockType = block;
            BlockConstant = false;
            Context = CTVAR;
            BlockQualifier(line);
            SkipWhitespace(C, line);
        } else if (!k || k->Group == KG_AWLCMD || k->Group == KG_PREDEF_FUNCS) {
            // The frame is laid out once, at the first instruction, when every declaration has
            // been read.
            if (!Allocated)
                PrepareILProcessing();
            Context = CTAWL;
            InstructionPart(s1, kw, line);
        } else {
            // Clearing the line ends the while loop in Run.
            line.clear(); // keywords of other groups: the line is skipped
        }
        return;

    case CTVAR:
        if (k && k->ID == KW_END_VAR) {
            SkipWhitespace(C, line);
            Context = CTPROGFB;
        } else if (k && !C.COMPILINGSTANDARDIL) {
            CheckName(C, s1, "a variable");
            C.Fail(msg::InvalidIdentifier);
        } else {
            DeclarationLine(s1, line);
        }
        return;

    case CTAWL:
        InstructionPart(s1, kw, line);
        return;
    }
}

// Consumes the name and, for a FUNCTION, ": type" without checking them; anything after them, such
// as a VAR block, stays on the line for Run's loop.
void TPOUCompiler::SkipHeaderRest(const TKeyword& k, std::string& line) {
    SkipWhitespace(C, line);
    GetNextElement(C, line); // the name
    if (k.ID == KW_FUNCTION) {
        SkipWhitespace(C, line);
        GetNextElement(C, line); // ':'
        SkipWhitespace(C, line);
        GetNextElement(C, line); // the type
    }
    SkipWhitespace(C, line);
}

void TPOUCompiler::BlockQualifier(std::string& line) {
    // The next word is read from a copy and consumed only when it is CONSTANT. Otherwise the
    // column that GetNextElement advanced is restored. Example: "VAR CONSTANT" consumes CONSTANT,
    // while "VAR x : INT" leaves the line as it was.
    SkipWhitespace(C, line);
    std::string probe = line;
    int32_t column = C.ACHINDEX;
    std::string word = GetNextElement(C, probe);
    if (SameText(word, "CONSTANT")) {
        if (BlockType != VTVAR)
            C.Fail("CONSTANT is allowed with VAR only");
        BlockConstant = true;
        line = probe;
    } else if (SameText(word, "RETAIN") || SameText(word, "NON_RETAIN") || SameText(word, "PERSISTENT")) {
        C.Fail(UpperCase(word) + " variables are not supported yet");
    } else {
        C.ACHINDEX = column;
    }
}

void TPOUCompiler::FailUnsupported(const std::string& word) {
    C.Fail(UnsupportedKeywordMessage(word));
}

void TPOUCompiler::DeclarationLine(std::string name, std::string& line) {
    struct TDeclared {
        std::string name;
        bool at = false;
        int32_t byteAdr = 0;
        uint8_t bitAdr = 0;
    };
    std::vector<TDeclared> names;
    std::string s2;
    for (;;) {
        // Each name is checked and registered, in upper case, as soon as it is read. So "a, a :
        // INT" fails on the second a, and so does a name already used by a POU.
        CheckName(C, name, "a variable");
        TDeclared d;
        d.name = UpperCase(name);
        if (ProjectNames.count(d.name) || DeclaredNames.count(d.name)) // AlreadyDefined, hashed
            C.Fail("Identifier already defined");
        POU.Identifiers.push_back(d.name);
        DeclaredNames.insert(d.name);
        SkipWhitespace(C, line);
        s2 = GetNextElement(C, line);
        if (SameText(s2, "AT")) {
            if (POU.POUType != PTPROGRAM)
                C.Fail(msg::OnlyInProgram);
            SkipWhitespace(C, line);
            if (GetNextElement(C, line) != "%")
                C.Fail("Direct address expected (%xxx)");
            std::string adr = GetNextElementX(C, line, ".");
            int16_t size;
            int32_t type, adrType;
            // Only the byte and bit address are kept; size, type and adrType are not used here.
            if (!GetDirectAdr(adr, d.byteAdr, d.bitAdr, size, type, adrType))
                C.Fail("Direct address expected (%xxx)");
            d.at = true;
            SkipWhitespace(C, line);
            s2 = GetNextElement(C, line);
        }
        names.push_back(std::move(d));
        if (s2 != ",")
            break;
        SkipWhitespace(C, line);
        name = GetNextElement(C, line);
    }
    if (s2 != ":")
        C.Fail(msg::ColonExpected);
    SkipWhitespace(C, line);
    std::string typeName = GetNextElement(C, line);
    // ACHINDEX now lies after the type name, and the error below moves it back to the name's first
    // character.
    const int32_t typeColumn = C.ACHINDEX;
    int32_t typeRef = LookupDeclType(typeName);
    const TTypeDesc* td = GetTypeDesc(typeRef, Project.TypeList);
    // A non-negative typeRef is a project type, a function block instance; elementary types use
    // negative references. So VAR_IN_OUT accepts elementary types only.
    if (BlockType == VTVAR_IN_OUT && typeRef >= 0) {
        C.ACHINDEX = typeColumn - int32_t(typeName.size());
        C.Fail(msg::InOutOfBlockType);
    }
    SkipWhitespace(C, line);

    // first is the index of this line's first variable, since InitialValue applies one value to
    // every variable from first to the end. MemAdr -1 marks variables that PrepareILProcessing
    // places later.
    const size_t first = POU.VarList.size();
    for (const TDeclared& d : names) {
        auto v = std::make_unique<TVarDesc>();
        v->VarName = d.name;
        v->VarType = BlockType;
        v->MemAdr = d.at ? d.byteAdr : -1;
        v->BitAdr = d.at ? d.bitAdr : 0;
        v->DataType = typeRef;
        v->DataSize = td ? td->DataSize : 0;
        v->Constant = BlockConstant;
        POU.VarList.push_back(std::move(v));
        // DeclLines runs parallel to POU.VarList, so an out-of-memory error can point back at the
        // declaration's line.
        DeclLines.push_back(C.ALINDEX);
    }
    if (line.compare(0, 2, ":=") == 0) {
        if (BlockType == VTVAR_IN_OUT)
            C.Fail(msg::InOutInitialValue);
        C.ACHINDEX += 2;
        line.erase(0, 2);
        SkipWhitespace(C, line);
        InitialValue(first, line);
        SkipWhitespace(C, line);
    } else if (BlockConstant) {
        C.Fail("A CONSTANT needs an initial value (':=')");
    }
    // The terminator of the standard's form; without it nothing may follow on the line.
    if (!SkipChar(C, line, ';'))
        ExpectEndOfLine(C, line);
}

namespace {
// A literal of an initial value: up to a blank, ';', ',' or ')'.
std::string LiteralText(TCompileContext& C, std::string& line) {
    // Stops at a blank, ';', ',' or ')': "T#5s)" yields "T#5s" and leaves ")" for the instance
    // parser.
    size_t n = 0;
    while (n < line.size() && !IsWhitespace(line[n]) && line[n] != ';' && line[n] != ',' && line[n] != ')')
        ++n;
    std::string r = line.substr(0, n);
    line.erase(0, n);
    C.ACHINDEX += int32_t(n);
    return r;
}

// Checks the signed 64-bit value against the variable's range; TIME uses the DINT range. Example:
// INT with 40000 gives false. Every type not listed gives false, so it fails as out of range.
bool FitsType(int64_t v, int32_t type) {
    switch (TableIndex(type)) {
    case DT_BOOL:
        return v == 0 || v == 1;
    case DT_BYTE:
    case DT_USINT:
        return v >= 0 && v <= 255;
    case DT_WORD:
    case DT_UINT:
        return v >= 0 && v <= 65535;
    case DT_DWORD:
    case DT_UDINT:
        return v >= 0 && v <= 4294967295LL;
    case DT_SINT:
        return v >= -128 && v <= 127;
    case DT_INT:
        return v >= -32768 && v <= 32767;
    case DT_DINT:
    case DT_TIME:
        return v >= -2147483648LL && v <= 2147483647LL;
    default:
        return false;
    }
}
} // namespace

TUS64 TPOUCompiler::InitialLiteral(int32_t type, std::string& line, std::string& text) {
    text = LiteralText(C, line);
    int32_t litType = 0;
    TUS64 value{};
    const TTypeDesc* td = GetTypeDesc(type, Project.TypeList);
    const std::string name = td ? td->TypeName : "?";
    // A real number without a prefix is read in the precision of an LREAL variable.
    const bool asLReal = type == TR_LREAL && text.find('#') == std::string::npos &&
                         text.find_first_of(".eE") != std::string::npos;
    if (!GetLiteralValue(asLReal ? "LREAL#" + text : text, litType, value))
        C.Fail("Literal of type " + name + " expected as initial value");
    // Date and time-of-day types accept only a literal of exactly their own type.
    if (IsDateType(type)) {
        if (litType != type)
            C.Fail("Literal of type " + name + " expected as initial value");
        return value;
    }
    if (type == TR_REAL || type == TR_LREAL) {
        // Any real or integer literal, in the variable's precision.
        double d;
        // The literal's value is first widened to a double from an integer, a float in U32 or a
        // double in U64. It is then stored in the variable's precision. U64 is zeroed so a REAL
        // leaves its upper four bytes at 0. Example: REAL r := 2 stores the float bits of 2.0 in
        // U32.
        if (litType == TR_SLITERAL)
            d = double(value.S64);
        else if (litType == TR_REAL) {
            float f;
            std::memcpy(&f, &value.U32, 4);
            d = f;
        } else if (litType == TR_LREAL)
            std::memcpy(&d, &value.U64, 8);
        else
            C.Fail("Literal of type " + name + " expected as initial value");
        value.U64 = 0;
        if (type == TR_LREAL) {
            std::memcpy(&value.U64, &d, 8);
        } else {
            const float f = float(d);
            std::memcpy(&value.U32, &f, 4);
        }
        return value;
    }
    // Integer types take an untyped integer or a literal of exactly their type. TIME needs a typed
    // literal, so TIME t := 5 fails while T#5s passes.
    if ((litType != TR_SLITERAL && litType != type) || (litType == TR_SLITERAL && type == TR_TIME))
        C.Fail("Literal of type " + name + " expected as initial value");
    if (!FitsType(value.S64, type))
        C.Fail("Initial value out of the range of " + name);
    return value;
}

void TPOUCompiler::InitialValue(size_t first, std::string& line) {
    const TVarDesc& v = *POU.VarList[first];
    const TTypeDesc* td = GetTypeDesc(v.DataType, Project.TypeList);
    // A function's variables get theirs at every call (the caller stores them).
    if (POU.POUType == PTFUNCTION && v.DataType >= 0)
        C.Fail("Initial values of an instance in a FUNCTION are not supported yet");
    // A negative DataType means an elementary type: one literal applies to every name of the line,
    // with a null member in each TInit.
    if (v.DataType < 0) {
        std::string text;
        TUS64 value = InitialLiteral(v.DataType, line, text);
        for (size_t i = first; i < POU.VarList.size(); ++i) {
            POU.VarList[i]->Init = text;
            Inits.push_back({i, nullptr, value});
        }
        return;
    }
    // An instance: "(IN := TRUE, PT := T#5s)" sets its inputs.
    const TPOUDesc* fb = td && td->FB >= 0 ? Project.POUList[size_t(td->FB)].get() : nullptr;
    if (!fb || !SkipChar(C, line, '('))
        C.Fail("'(' expected: an instance is initialised with (input := value, ...)");
    std::string all;
    for (;;) {
        SkipWhitespace(C, line);
        const std::string member = GetNextElement(C, line);
        const TVarDesc* m = nullptr;
        for (const auto& mv : fb->VarList)
            if (SameText(mv->VarName, member))
                m = mv.get();
        // Only elementary VAR_INPUT members of the block may be set.
        if (!m || m->DataType >= 0 || m->VarType != VTVAR_INPUT)
            C.Fail("Input of " + fb->POUName + " expected");
        SkipWhitespace(C, line);
        if (line.compare(0, 2, ":=") != 0)
            C.Fail("':=' expected");
        C.ACHINDEX += 2;
        line.erase(0, 2);
        SkipWhitespace(C, line);
        std::string text;
        TUS64 value = InitialLiteral(m->DataType, line, text);
        for (size_t i = first; i < POU.VarList.size(); ++i)
            Inits.push_back({i, m, value});
        // Init is rebuilt from the parsed parts with member names in upper case: "(in :=
        // TRUE,pt:=T#5s)" becomes "(IN := TRUE, PT := T#5s)".
        all += (all.empty() ? "" : ", ") + UpperCase(member) + " := " + text;
        SkipWhitespace(C, line);
        if (SkipChar(C, line, ')'))
            break;
        if (!SkipChar(C, line, ','))
            C.Fail("',' or ')' expected");
    }
    for (size_t i = first; i < POU.VarList.size(); ++i)
        POU.VarList[i]->Init = "(" + all + ")";
}

int32_t TPOUCompiler::LookupDeclType(const std::string& name) {
    if (SameText(name, "ARRAY") || SameText(name, "STRUCT") || SameText(name, "STRING") ||
        SameText(name, "WSTRING"))
        FailUnsupported(name);
    // Elementary types return TypeRef, while project types return their TypeList index; project
    // types are searched in list order, and the first name match wins.
    int32_t iec = FindIECType(name);
    if (iec >= 0)
        return TypeRef(iec);
    for (size_t t = 0; t < Project.TypeList.size(); ++t) {
        const TTypeDesc& td = *Project.TypeList[t];
        if (!SameText(td.TypeName, name))
            continue;
        // A function block not yet compiled is compiled now, before DeclarationLine reads its type
        // descriptor.
        if (td.FB >= 0 && size_t(td.FB) < Project.POUList.size() &&
            !Project.POUList[size_t(td.FB)]->FBCompiled)
            CompileOnDemand(td.FB, false);
        return int32_t(t);
    }
    C.Fail(msg::UnknownTypeIdentifier);
}

void TPOUCompiler::CompileOnDemand(int32_t pouIndex, bool isCall) {
    // A POU already on the stack means a cycle. For example, block A declares an instance of B,
    // and B declares one of A.
    for (int32_t active : C.ActivePOUs)
        if (active == pouIndex)
            C.Fail(isCall ? msg::RecursiveCall : msg::RecursiveInstance);
    // The nested compilation overwrites C's position, so it is saved and restored so that later
    // errors still point here.
    int32_t line = C.ALINDEX, column = C.ACHINDEX;
    CompilePOU(C, Project, pouIndex);
    C.APOUINDEX = POUIndex;
    C.ALINDEX = line;
    C.ACHINDEX = column;
}

namespace {
int32_t BytesOf(int32_t dataSize) {
    // Converts bits to bytes, rounding up; zero or negative sizes give 0. Examples: 1 gives 1, 16
    // gives 2, 17 gives 3.
    return dataSize <= 0 ? 0 : dataSize / 8 + (dataSize % 8 != 0 ? 1 : 0);
}
} // namespace

void TPOUCompiler::PrepareILProcessing() {
    Allocated = true;
    // A PROGRAM's frame starts at byte 0 of the data memory; every other frame lies on top
    // of it (function) or inside it (instance).
    const int32_t limit = POU.POUType == PTPROGRAM ? DMEMSIZE : DMEMSIZE - FIRSTFREE;
    // Layout starts at the size UpdatePOUDesc set: FIRSTFREE for a PROGRAM and 0 for other POUs.
    // It goes group by group, in declaration order within a group. Each variable starts on a whole
    // byte, so a BOOL takes one. Example: BOOL, INT, DINT from s get s, s+1, s+3 and end at s+7.
    int32_t size = POU.LocalMemSize;
    for (int g = VGVAR; g <= VGVAR_ACCESS; ++g) {
        if (!(POU.VarGroups & (1u << g)))
            continue;
        for (size_t i = 0; i < POU.VarList.size(); ++i) {
            TVarDesc& v = *POU.VarList[i];
            // Variables with an AT address already have MemAdr set and are skipped.
            if (v.VarType != g || v.MemAdr != -1)
                continue;
            v.MemAdr = size;
            size += v.VarType == VTVAR_IN_OUT ? REFERENCE_BYTES : BytesOf(v.DataSize);
            if (size > limit) {
                C.ALINDEX = DeclLines[i];
                C.ACHINDEX = 0;
                C.Fail(msg::OutOfMemory);
            }
        }
    }
    POU.LocalMemSize = size;
    BuildInitialImage();
    if (POU.POUType == PTPROGRAM)
        POU.CodeAt(0).OpdLong = uint32_t(size);
    if (POU.POUType == PTFUNCTION) {
        if (POU.ReturnType >= 0 && size_t(POU.ReturnType) < Project.TypeList.size()) {
            int32_t fb = Project.TypeList[size_t(POU.ReturnType)]->FB;
            if (fb >= 0 && size_t(fb) < Project.POUList.size() && !Project.POUList[size_t(fb)]->FBCompiled)
                CompileOnDemand(fb, false);
        }
        const TTypeDesc* rt = GetTypeDesc(POU.ReturnType, Project.TypeList);
        int32_t rtSize = rt ? rt->DataSize : 0;
        // The return value lies just after the locals. The appended VAR_OUTPUT named after the
        // function shares the return value's address.
        POU.ReturnAdr = size;
        POU.LocalMemSize = size + BytesOf(rtSize);
        if (POU.LocalMemSize > limit)
            C.Fail(msg::OutOfMemory);
        auto v = std::make_unique<TVarDesc>();
        v->VarName = UpperCase(POU.POUName);
        v->VarType = VTVAR_OUTPUT;
        v->MemAdr = POU.ReturnAdr;
        v->DataType = POU.ReturnType;
        v->DataSize = rtSize;
        POU.VarList.push_back(std::move(v));
        DeclLines.push_back(C.ALINDEX);
    }
}

namespace {
void WriteValue(std::vector<uint8_t>& image, int32_t adr, uint8_t bit, int32_t type, int32_t dataSize,
                uint64_t v) {
    // A negative address means the variable was never placed and is left out.
    if (adr < 0)
        return;
    // A BOOL sets only its bit and only for 1; FALSE leaves the zero the image starts with.
    if (type == TR_BOOL) {
        if (size_t(adr) < image.size() && (v & 1))
            image[size_t(adr)] = uint8_t(image[size_t(adr)] | (1u << (bit & 7)));
        return;
    }
    // Other values are written low byte first: INT 300 (0x012C) gives 0x2C, then 0x01. Bytes past
    // the image are dropped.
    for (int32_t i = 0; i < BytesOf(dataSize) && size_t(adr + i) < image.size(); ++i)
        image[size_t(adr + i)] = uint8_t(v >> (8 * i));
}
} // namespace

// The frame's memory at a cold start: the declared initial values and the instances' own.
void TPOUCompiler::BuildInitialImage() {
    // Each instance's own Initial bytes are copied in first, and the declared values go over them,
    // so an input set in the declaration overrides the block's default. A member is written at the
    // instance address plus the member's offset.
    std::vector<uint8_t> image(size_t(POU.LocalMemSize), 0);
    bool any = false;
    for (const auto& v : POU.VarList) {
        if (v->DataType < 0 || v->MemAdr < 0)
            continue;
        const TTypeDesc* td = GetTypeDesc(v->DataType, Project.TypeList);
        if (!td)
            continue;
        const size_t n = std::min(td->Initial.size(), size_t(BytesOf(v->DataSize)));
        for (size_t b = 0; b < n && size_t(v->MemAdr) + b < image.size(); ++b)
            if (td->Initial[b]) {
                image[size_t(v->MemAdr) + b] = td->Initial[b];
                any = true;
            }
    }
    for (const TInit& init : Inits) {
        const TVarDesc& v = *POU.VarList[init.var];
        if (init.member)
            WriteValue(image, v.MemAdr + init.member->MemAdr, init.member->BitAdr, init.member->DataType,
                       init.member->DataSize, init.value.U64);
        else
            WriteValue(image, v.MemAdr, v.BitAdr, v.DataType, v.DataSize, init.value.U64);
        any = true;
    }
    // InitImage stays empty when no byte differs from zero and no value was declared.
    if (any)
        POU.InitImage = std::move(image);
    else
        POU.InitImage.clear();
}

} // namespace korvo
