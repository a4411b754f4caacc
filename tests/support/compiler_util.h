// Helpers of the compiler tests: projects built from IL texts, compile results, records.
#pragma once

#include "compiler/compiler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace korvo::test {

// Joined at compile time from the build's source directory macro, so the standard library is
// always read from the source tree.
inline std::string StdLibPath() {
    return KORVO_SOURCE_DIR "/data/standard.il";
}

// Holds the out parameters of korvo::Compile; pou stays -1 and line and column stay 0 unless the
// compiler writes them.
struct CompileResult {
    bool ok = false;
    int32_t pou = -1, line = 0, column = 0;
    std::string message;
};

// Lets gtest print a result: the message only on failure, the location always.
inline std::ostream& operator<<(std::ostream& os, const CompileResult& r) {
    return os << (r.ok ? "ok" : r.message) << " @pou " << r.pou << " line " << r.line << " col " << r.column;
}

using Files = std::vector<std::pair<std::string, std::string>>; // (file name, IL text)

// A project of IL files; with the standard library loaded first when stdlib.
class Project {
public:
    // Library POUs come first, and libCount records how many there were so that File(i) can index
    // the user files behind them.
    explicit Project(const Files& files, bool stdlib = true) {
        if (stdlib)
            LoadStdFBs(desc, StdLibPath());
        libCount = desc.POUList.size();
        for (const auto& [name, text] : files) {
            auto pou = std::make_unique<TPOUDesc>();
            pou->FileName = name;
            // The text is split into lines because POUText holds one string per source line.
            pou->POUText = SplitLines(text);
            desc.POUList.push_back(std::move(pou));
        }
    }
    // A project of one file main.il.
    explicit Project(const std::string& text, bool stdlib = true)
        : Project(Files{{"main.il", text}}, stdlib) {}

    CompileResult Compile() {
        CompileResult r;
        // The result's fields are passed as the compiler's out parameters, so after a failure they
        // hold where it stopped.
        r.ok = korvo::Compile(desc, r.pou, r.line, r.column, r.message);
        return r;
    }
    // i counts user files only: with a library of 11 POUs, File(0) is POUList[11]. There is no
    // bounds check.
    TPOUDesc& File(size_t i) { return *desc.POUList[libCount + i]; }
    TPOUDesc& Main() { return *desc.POUList[size_t(desc.MainPOU)]; }
    const TVarDesc* Var(const TPOUDesc& pou, const std::string& name) const {
        for (const auto& v : pou.VarList)
            if (v->VarName == name)
                return v.get();
        return nullptr;
    }
    // Returns the first POU whose name matches by SameText, or -1 when none does.
    int32_t POUIndex(const std::string& name) const {
        for (size_t i = 0; i < desc.POUList.size(); ++i)
            if (SameText(desc.POUList[i]->POUName, name))
                return int32_t(i);
        return -1;
    }

    TProjectDesc desc;
    size_t libCount = 0;
};

// One record in a comparable form.
struct Rec {
    // The fields follow TAWLCommand in the order ToRec fills them, so reordering them would
    // silently mix up values.
    uint16_t cmd = 0;
    TModifiers mods = 0;
    int32_t memBase = 0, byteAdr = 0;
    uint8_t bitAdr = 0;
    int32_t type = 0;
    uint32_t opd = 0;
    // A defaulted comparison checks every field, so EXPECT_EQ can compare whole vectors of
    // records.
    bool operator==(const Rec&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rec& r) {
    // cmd and opd are printed in hex and the rest in decimal; mods and bitAdr are cast to int so
    // that they print as numbers, not characters.
    return os << std::hex << "{0x" << r.cmd << std::dec << " m" << int(r.mods) << " base " << r.memBase
              << " adr " << r.byteAdr << "." << int(r.bitAdr) << " type " << r.type << " opd 0x" << std::hex
              << r.opd << std::dec << "}";
}

inline Rec ToRec(const TAWLCommand& c) {
    return {c.MicroCmd, c.Modifiers, c.MemBase, c.ByteAdr, c.BitAdr, c.DataType, c.OpdLong};
}

// Starts at from, so leading commands can be skipped; the end is CmdCount, not the size of Code.
inline std::vector<Rec> Records(const TPOUDesc& pou, size_t from = 0) {
    std::vector<Rec> r;
    for (size_t i = from; i < pou.CmdCount; ++i)
        r.push_back(ToRec(pou.Code[i]));
    return r;
}

// Joins two 16-bit halves into one operand: Words(0x1234, 0xABCD) is 0xABCD1234.
inline uint32_t Words(uint16_t low, uint16_t high) {
    return uint32_t(low) | (uint32_t(high) << 16);
}

} // namespace korvo::test
