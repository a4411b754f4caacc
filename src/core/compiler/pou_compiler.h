// Compiling one POU: the line loop with its contexts, declarations and memory allocation
// (declarations.cpp) and the instruction part (instructions.cpp).
#pragma once

#include "compiler/compile_error.h"
#include "model/plc_types.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvo {

constexpr size_t MAXPOULINES = 65536;
constexpr size_t MAXPOUCOMMANDS = 65535;

namespace msg {
inline constexpr const char* RecursiveInstance = "FUNCTION_BLOCK contains an instance of itself";
inline constexpr const char* RecursiveCall = "Recursive call not allowed";
inline constexpr const char* CallOfProgram = "A PROGRAM cannot be called";
inline constexpr const char* CallOfFunctionBlock = "A FUNCTION_BLOCK is called with CAL and an instance";
inline constexpr const char* TooManyLines = "Too many lines in POU (at most 65536)";
inline constexpr const char* TooManyCommands = "Too many instructions in POU (at most 65535)";
inline constexpr const char* OutOfMemory = "Variables do not fit into the PLC memory of 2001 bytes";
inline constexpr const char* InOutInProgram =
    "VAR_IN_OUT is allowed in a FUNCTION_BLOCK or FUNCTION: a PROGRAM has no caller to bind it";
inline constexpr const char* InOutOfBlockType = "A VAR_IN_OUT of a function block type is not supported yet";
// The call form that binds it follows.
inline constexpr const char* InOutUnbound = "A VAR_IN_OUT must be bound in every call: ";
inline constexpr const char* InOutInitialValue =
    "A VAR_IN_OUT has no initial value: it names the variable the caller binds";
} // namespace msg

// Compiles POU POUIndex, whose header has been scanned. May compile other POUs on demand.
void CompilePOU(TCompileContext& C, TProjectDesc& Project, int32_t POUIndex);

class TPOUCompiler {
public:
    TPOUCompiler(TCompileContext& C, TProjectDesc& Project, int32_t POUIndex);
    void Run();

private:
    enum TContext { CTROOT = 0, CTPROGFB = 1, CTVAR = 2, CTAWL = 3 };

    struct TPendingJump {
        uint16_t CmdNo;
        std::string LabelName;
        int32_t Line, Column;
    };

    // declarations.cpp
    void CompileLine(std::string& line);
    void DeclarationLine(std::string s1, std::string& line);
    int32_t LookupDeclType(const std::string& name);
    void SkipHeaderRest(const TKeyword& k, std::string& line);
    void BlockQualifier(std::string& line);
    [[noreturn]] void FailUnsupported(const std::string& word);
    void InitialValue(size_t first, std::string& line);
    TUS64 InitialLiteral(int32_t type, std::string& line, std::string& text);
    void BuildInitialImage();
    void PrepareILProcessing();
    void CompileOnDemand(int32_t pouIndex, bool isCall);

    // instructions.cpp
    void InstructionPart(const std::string& s1, int kw, std::string& line);
    void EndLine(const TKeyword& k, std::string& line);
    void InstructionLine(const TKeyword& k, std::string& line);
    void FunctionCall(int32_t fIndex, std::string& line);
    void LabelLine(const std::string& s1, std::string& line);
    void ResolveJumps();
    TAWLCommand& NewCmd(size_t n);

    // Operand candidates of an instruction or argument.
    struct TOperand {
        TOpdTypes kinds = 0;
        int count = 0;
        TOpdType last = OTVAR;
        int32_t literalType = 0;
        TUS64 literal{};
        const TVarDesc* var = nullptr;    // variable, or instance of a member
        const TVarDesc* member = nullptr; // member of the instance var
        int32_t byteAdr = 0;              // direct address
        uint8_t bitAdr = 0;
        int32_t adrType = 0;
    };
    // A formal parameter "name := operand" or "name => variable".
    struct TParam {
        const TVarDesc* member;
        bool output;
        TOperand opd;
        int32_t line;
        bool inOut = false; // "name := variable" binds a VAR_IN_OUT
    };
    std::vector<TParam> FormalList(const TPOUDesc& callee, const std::string& calleeName, std::string& line);
    void LoadOperand(const TOperand& opd, int32_t memBase, int32_t sourceLine);
    // Every VAR_IN_OUT of the callee must be bound by the list; callForm shows how.
    void RequireBound(const TPOUDesc& callee, const std::vector<TParam>& params, const std::string& callForm,
                      int32_t line, int32_t column);
    void EmitBind(const TOperand& opd, int32_t memBase, int32_t slot, int32_t sourceLine);
    // Stores the initial value of variable v of function F into the new frame; false if it has none.
    bool EmitFunctionInit(const TPOUDesc& F, const TVarDesc& v, int32_t sourceLine);
    bool NextLine(std::string& line);
    void RealLiteralRest(std::string& text, std::string& line);
    void FormalFunctionCall(int32_t fIndex, std::string& line);
    void FormalFBCall(const TAWLCmdDesc& row, const TVarDesc& inst, const TTypeDesc& type, std::string& line);
    int32_t OperandType(const TOperand& opd) const;
    void ReadOperand(const std::string& text, std::string& line, TOpdTypes allowed, TOperand& opd);
    void FillOperand(TAWLCommand& cmd, const TOperand& opd);
    const TVarDesc* FindVar(const TPOUDesc& pou, std::string_view name);
    const TLabelDesc* FindLabel(std::string_view name) const;

    TCompileContext& C;
    TProjectDesc& Project;
    int32_t POUIndex;
    TPOUDesc& POU;
    TContext Context = CTROOT;
    TVarType BlockType = VTVAR;
    bool BlockConstant = false;
    // Initial values: variable VarList[var], or its instance's member.
    struct TInit {
        size_t var;
        const TVarDesc* member;
        TUS64 value;
    };
    std::vector<TInit> Inits;
    struct TPosition {
        int32_t Line, Column;
    };
    const std::vector<std::string>* Lines = nullptr; // the POU's lines without comments
    size_t LineIndex = 0;                            // index of the line being compiled
    std::vector<TPosition> OpenParens;               // "(" not closed yet, in source order
    bool Allocated = false;
    std::vector<TPendingJump> Pending;
    std::vector<int32_t> DeclLines; // declaration line of VarList[i]

    // Hash indexes beside the name lists, so long sources stay linear.
    std::unordered_set<std::string> ProjectNames;       // Project.Identifiers
    std::unordered_set<std::string> DeclaredNames;      // POU.Identifiers
    std::unordered_map<std::string, size_t> LabelIndex; // first label of each upper-case name
    std::unordered_map<const TPOUDesc*, std::unordered_map<std::string, const TVarDesc*>> VarIndex;
};

} // namespace korvo
