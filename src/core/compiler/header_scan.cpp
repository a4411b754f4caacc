// POU discovery: header scan, library cutter, editor name/kind readers.
#include "compiler/header_scan.h"

#include "compiler/il_scanner.h"

namespace korvo {

namespace {

// Every command slot is reset and CmdCount set to 0. A POU without code storage first gets some
// through CodeAt.
void ResetCode(TPOUDesc& P) {
    if (P.CodeSize == 0)
        P.CodeAt(CODE_GROWTH - 1);
    for (TAWLCommand& cmd : P.Code)
        cmd = TAWLCommand{};
    P.CmdCount = 0;
}

// ID of the keyword in row kw if it opens a POU (PROGRAM, FUNCTION, FUNCTION_BLOCK), else 0.
uint16_t HeaderKeywordID(int kw) {
    return kw > 0 && KEYWORDS[size_t(kw)].Group == KG_PROGFB ? KEYWORDS[size_t(kw)].ID : 0;
}

// Fails when no name follows the header keyword, when the name is not valid, or when any POU
// already uses it.
std::string ReadPOUName(TCompileContext& C, const TProjectDesc& Project, std::string& line) {
    SkipWhitespace(C, line);
    if (line.empty())
        C.Fail(msg::PouNameExpected);
    std::string name = GetNextElement(C, line);
    CheckName(C, name, "a POU");
    if (AlreadyDefined(Project.Identifiers, nullptr, name))
        C.Fail(msg::PouAlreadyDefined);
    return name;
}

} // namespace

// Registers a STRUCT type linked to the POU by index. DataSize is in bits, so Initial holds
// DataSize/8 bytes, at least 8. A size of -1 gives 8 zero bytes.
void RegisterFBType(TProjectDesc& Project, int32_t POUIndex, const std::string& Name, int32_t DataSize) {
    auto t = std::make_unique<TTypeDesc>();
    t->TypeName = Name;
    t->DataSize = DataSize;
    t->DT_Type = TDT_Type::STRUCT;
    t->FB = POUIndex;
    t->Initial.assign(DataSize > 0 ? size_t(DataSize / 8) : 0, 0);
    if (t->Initial.size() < 8)
        t->Initial.resize(8, 0);
    Project.TypeList.push_back(std::move(t));
}

void UpdatePOUDesc(TCompileContext& C, TProjectDesc& Project, int32_t POUIndex, TPOUDesc& P) {
    C.APOUINDEX = POUIndex;
    // A POU read from a library is only registered as a type, sized from its LocalMemSize in
    // bytes.
    if (P.Compiled) {
        RegisterFBType(Project, POUIndex, P.POUName, P.LocalMemSize * 8);
        return;
    }
    const std::vector<std::string> lines = LinesWithoutComments(C, P.POUText);
    for (size_t i = 0; i < lines.size(); ++i) {
        C.ALINDEX = int32_t(i);
        C.ACHINDEX = 0;
        std::string line = lines[i];
        SkipBlanksAndComment(C, line);
        if (line.empty())
            continue;
        std::string s1 = GetNextElement(C, line);
        int kw = FindCompilerKeyword(s1);
        // Lines before the header that start with no keyword are skipped. The first keyword must
        // open a POU, or the scan fails.
        if (kw == 0)
            continue;
        if (!KEYWORDS[size_t(kw)].Supported)
            C.Fail(UnsupportedKeywordMessage(s1));
        uint16_t id = HeaderKeywordID(kw);
        if (id == 0)
            C.Fail(msg::PouHeaderExpected);

        std::string name = ReadPOUName(C, Project, line);
        // The name is registered before the return type is checked, so a later POU with the same
        // name fails in ReadPOUName.
        Project.Identifiers.push_back(UpperCase(name));

        int32_t returnType = 0;
        if (id == KW_FUNCTION) {
            SkipWhitespace(C, line);
            if (GetNextElement(C, line) != ":")
                C.Fail(msg::ColonExpected);
            SkipWhitespace(C, line);
            if (line.empty())
                C.Fail("Type identifier expected");
            std::string type = GetNextElement(C, line);
            int32_t iec = FindIECType(type);
            if (iec >= 0) {
                returnType = TypeRef(iec);
            } else {
                // Only types registered so far in TypeList can be found, and the first name match
                // wins.
                int32_t found = -1;
                for (size_t t = 0; t < Project.TypeList.size(); ++t)
                    if (SameText(Project.TypeList[t]->TypeName, type)) {
                        found = int32_t(t);
                        break;
                    }
                if (found < 0)
                    C.Fail(msg::UnknownTypeIdentifier);
                returnType = found;
            }
            SkipWhitespace(C, line);
        }
        // A declaration block may follow on the header's line.
        SkipWhitespace(C, line);
        // The next word is probed on a copy and the column restored, so a VAR block stays on the
        // line for CompileLine. Anything else after the header is an error.
        std::string rest = line;
        int32_t column = C.ACHINDEX;
        int next = FindKeyword(GetNextElement(C, rest));
        C.ACHINDEX = column;
        if (next == 0 || KEYWORDS[size_t(next)].Group != KG_VARDEC)
            ExpectEndOfLine(C, line);

        P.POUName = name;
        P.FBCompiled = false;
        P.VarList.clear();
        switch (id) {
        case KW_FUNCTION:
            P.POUType = PTFUNCTION;
            P.VarGroups = VARGROUPS_FUNCTION;
            P.LocalMemSize = 0;
            P.ReturnType = returnType;
            break;
        case KW_FUNCTION_BLOCK:
            P.POUType = PTFUNCTION_BLOCK;
            P.VarGroups = VARGROUPS_FUNCTION_BLOCK;
            P.LocalMemSize = 0;
            RegisterFBType(Project, POUIndex, name, -1);
            break;
        default: // PROGRAM
            P.POUType = PTPROGRAM;
            P.VarGroups = VARGROUPS_PROGRAM;
            P.LocalMemSize = FIRSTFREE;
            // A project may hold only one PROGRAM. MainPOUStartLine records its header line.
            if (Project.MainPOU != -1)
                C.Fail("More than one PROGRAM");
            Project.MainPOU = POUIndex;
            Project.MainPOUStartLine = int32_t(i);
            break;
        }

        P.Labels.clear();
        ResetCode(P);
        if (P.POUType == PTPROGRAM) {
            // A PROGRAM's code starts with PUSHFRAME; PrepareILProcessing later replaces this
            // provisional size with the final frame size.
            TAWLCommand& frame = P.CodeAt(0);
            frame.MicroCmd = OP_PUSHFRAME;
            frame.OpdLong = uint32_t(P.LocalMemSize);
            frame.SourceLine = int32_t(i);
            P.CmdCount = 1;
        }
        P.ConstMemSize = 0;
        P.ConstMem.clear();
        P.InitImage.clear();
        P.Identifiers.clear();
        return;
    }
    // No header: the POU is nothing that can be compiled or called; drop what an earlier
    // compilation left so no stale name or code is used.
    P.POUName.clear();
    P.POUType = PTUNKNOWN;
    P.FBCompiled = false;
    P.VarList.clear();
    P.Labels.clear();
    P.CmdCount = 0;
    P.LocalMemSize = 0;
    P.ConstMemSize = 0;
    P.ConstMem.clear();
    P.InitImage.clear();
    P.Identifiers.clear();
}

// Splits a library source into POUs marked Compiled. The header line through the matching END
// line, comments included, goes into each POUText, and lines outside a POU are dropped. Keywords
// are found on the comment-blanked lines, so a keyword inside a comment starts no POU. Only a
// FUNCTION_BLOCK gets its kind and a type registered here.
void CreatePOUDescs(TCompileContext& C, TProjectDesc& Project, const std::vector<std::string>& ASource) {
    enum { CTROOT, CTPROGFB } context = CTROOT;
    TPOUDesc* current = nullptr;
    const std::vector<std::string> lines = LinesWithoutComments(C, ASource);
    for (size_t i = 0; i < ASource.size(); ++i) {
        C.ALINDEX = int32_t(i);
        C.ACHINDEX = 0;
        std::string_view raw = StripLineEnd(ASource[i]);
        std::string line = lines[i];
        SkipBlanksAndComment(C, line);
        if (line.empty())
            continue;
        std::string s1 = GetNextElement(C, line);
        int kw = FindKeyword(s1);
        bool appended = false;
        if (kw > 0) {
            const TKeyword& k = KEYWORDS[size_t(kw)];
            if (context == CTROOT && k.Group == KG_PROGFB) {
                std::string name = ReadPOUName(C, Project, line);
                ExpectEndOfLine(C, line);
                auto p = std::make_unique<TPOUDesc>();
                p->Compiled = true;
                p->POUName = name;
                p->CodeAt(CODE_GROWTH - 1);
                p->CmdCount = 0;
                int32_t index = int32_t(Project.POUList.size());
                if (k.ID == KW_FUNCTION_BLOCK) {
                    p->POUType = PTFUNCTION_BLOCK;
                    p->VarGroups = VARGROUPS_FUNCTION_BLOCK;
                    p->LocalMemSize = 0;
                    RegisterFBType(Project, index, name, -1);
                }
                current = p.get();
                Project.POUList.push_back(std::move(p));
                context = CTPROGFB;
            } else if (context == CTPROGFB && k.Group == KG_ENDPROGFB) {
                // The END line is appended here because context returns to CTROOT below, which
                // would skip the append at the end of the loop.
                current->POUText.emplace_back(raw);
                appended = true;
                if (k.ID == KW_END_FUNCTION && current->POUType != PTFUNCTION)
                    C.Fail(msg::OnlyInFunction);
                if (k.ID == KW_END_FUNCTION_BLOCK && current->POUType != PTFUNCTION_BLOCK)
                    C.Fail(msg::OnlyInFunctionBlock);
                ExpectEndOfLine(C, line);
                context = CTROOT;
            }
        }
        if (context == CTPROGFB && !appended)
            current->POUText.emplace_back(raw);
    }
}

namespace {

bool IsEditorSeparator(char c) {
    return c == '%' || c == '(' || c == ')' || c == '.' || c == ':';
}

// Element reader of the editor routines: word characters, or a run of % ( ) . :
std::string EditorElement(std::string_view& s) {
    // A word-character run or a run of % ( ) . : is returned, and any other first character gives
    // an empty string.
    size_t n = 0;
    if (!s.empty() && IsWordChar(s[0])) {
        while (n < s.size() && IsWordChar(s[n]))
            ++n;
    } else {
        while (n < s.size() && IsEditorSeparator(s[n]))
            ++n;
    }
    std::string r(s.substr(0, n));
    s.remove_prefix(n);
    return r;
}

void SkipBlanks(std::string_view& s) {
    while (!s.empty() && IsWhitespace(s.front()))
        s.remove_prefix(1);
}

// Row of the first keyword line, with the rest of that line in rest; 0 if none.
int FirstKeywordLine(const std::vector<std::string>& ASource, std::string_view& rest) {
    // Comments are blanked first; an unclosed one hides nothing here (the compiler reports it).
    static thread_local std::vector<std::string> lines;
    try {
        TCompileContext plain;
        lines = LinesWithoutComments(plain, ASource);
    } catch (const ECompileError&) {
        lines.assign(ASource.begin(), ASource.end());
    }
    for (const std::string& text : lines) {
        std::string_view s = StripLineEnd(text);
        SkipBlanks(s);
        if (s.empty())
            continue;
        int kw = FindCompilerKeyword(EditorElement(s));
        if (kw == 0)
            continue;
        rest = s;
        return kw;
    }
    return 0;
}

} // namespace

// Returns an empty string unless the first keyword opens a POU and is followed by a valid
// identifier.
std::string GetPOUName(const std::vector<std::string>& ASource) {
    std::string_view rest;
    int kw = FirstKeywordLine(ASource, rest);
    if (kw == 0 || KEYWORDS[size_t(kw)].Group != KG_PROGFB)
        return {};
    SkipBlanks(rest);
    if (rest.empty())
        return {};
    std::string name = EditorElement(rest);
    TCompileContext plain;
    return IsIdent(plain, name) ? name : std::string();
}

// Only the first keyword line is read; any other keyword there gives PTUNKNOWN.
TPOUType GetPOUType(const std::vector<std::string>& ASource) {
    std::string_view rest;
    int kw = FirstKeywordLine(ASource, rest);
    if (kw == 0)
        return PTUNKNOWN;
    switch (KEYWORDS[size_t(kw)].ID) {
    case KW_PROGRAM:
        return PTPROGRAM;
    case KW_FUNCTION_BLOCK:
        return PTFUNCTION_BLOCK;
    case KW_FUNCTION:
        return PTFUNCTION;
    default:
        return PTUNKNOWN;
    }
}

} // namespace korvo
