// Description file loading loop and title scan.
#include "visualization/description_loader.h"

#include "compiler/compile_driver.h"

#include <fstream>
#include <sstream>

namespace korvo {

namespace {

// Line 1: the window's header. Returns the window or null with Err set.
std::unique_ptr<TodWindow> CreateWindowObject(const std::string& Line, const TVisContext& Ctx,
                                              TSDFError& Err) {
    std::unique_ptr<TodUnknown> obj;
    std::string error;
    // A parse error keeps CreateObject's own message; a line that parses but gives no object, or
    // gives an object other than a window, gets the generic WindowExpected message.
    if (CreateObject(obj, Line, error, Ctx) == TParseResult::prError) {
        Err = {1, error, false};
        return nullptr;
    }
    if (!obj || obj->FObjType != OTWINDOW) {
        Err = {1, sdfmsg::WindowExpected, false};
        return nullptr;
    }
    // The type check above makes this downcast valid; ownership moves from obj to the returned
    // pointer.
    return std::unique_ptr<TodWindow>(static_cast<TodWindow*>(obj.release()));
}

} // namespace

bool LoadSDFLines(const std::vector<std::string>& Lines, const TVisContext& Ctx, TVisDescription& Desc,
                  TSDFError& Err) {
    // Clears any earlier description, so after a failure Desc holds only what this call read.
    Desc = TVisDescription{};
    if (Lines.empty()) {
        Err = {1, sdfmsg::WindowExpected, false};
        return false;
    }
    Desc.FWindow = CreateWindowObject(Lines[0], Ctx, Err);
    if (!Desc.FWindow)
        return false;
    {
        // The CPU object is added before any further line is read, which keeps it first among the
        // window's children and first in FAllObjects.
        auto cpu = CreateCPUObject(Ctx);
        Desc.FODCPU = cpu.get();
        Desc.FWindow->AddChild(std::move(cpu));
        Desc.FAllObjects.push_back(Desc.FODCPU);
    }

    // While current is set, lines go to that object's block. Once it becomes null, each line
    // either starts a function through CreateFunction or continues the open one.
    TodUnknown* current = Desc.FWindow.get();
    TFunction* function = nullptr;
    int depth = 0; // of current below the window
    for (size_t i = 1; i < Lines.size(); ++i) {
        // Error line numbers count from 1, so Lines[i] is reported as line i + 1.
        const int32_t lineNo = static_cast<int32_t>(i + 1);
        const std::string& line = Lines[i];
        std::string error;
        TParseResult r;
        if (current) {
            r = current->ParseLine(line, error);
        } else if (!function) {
            TFunction* f = nullptr;
            r = CreateFunction(f, Desc.FAllObjects, line, error, Ctx);
            // A successful line that creates no function leaves function null, so the next line
            // again tries to start one.
            if (r == TParseResult::prSuccess && f)
                function = f;
        } else {
            r = function->ParseLine(line, error, Desc.FAllObjects);
        }

        switch (r) {
        case TParseResult::prSuccess:
            break;
        case TParseResult::prError:
            Err = {lineNo, error, false};
            return false;
        case TParseResult::prEndBlock:
            // Inside objects an end block returns to the parent one level up; outside them it only
            // closes the open function.
            if (current) {
                current = current->FParent;
                --depth;
            }
            function = nullptr;
            break;
        case TParseResult::prChildObject: {
            // depth counts levels below the window. With MaxObjectNesting 64, a header read at
            // depth 64 would open a 65th level and is rejected.
            if (depth >= MaxObjectNesting) {
                Err = {lineNo, sdfmsg::NestedTooDeep, false};
                return false;
            }
            std::unique_ptr<TodUnknown> child;
            if (CreateObject(child, line, error, Ctx) == TParseResult::prError || !child) {
                // ShortForm is set because the error lies on the nested header itself; an empty
                // message is replaced by UnknownIdentifier.
                Err = {lineNo, error.empty() ? sdfmsg::UnknownIdentifier : error, true};
                return false;
            }
            // Only containers report nested headers.
            auto* parent = static_cast<TodContainer*>(current);
            TodUnknown* raw = child.get();
            parent->AddChild(std::move(child));
            Desc.FAllObjects.push_back(raw);
            // The new child becomes current, so the lines of its block go to it until its end
            // block returns to the parent.
            current = raw;
            ++depth;
            break;
        }
        }
    }
    return true;
}

std::string FormatSDFError(const std::string& FileName, const TSDFError& Err) {
    if (Err.ShortForm)
        return "Error reading sdf (Line " + std::to_string(Err.Line) + "): " + Err.Message;
    return "Error reading sdf (file '" + FileName + "', line " + std::to_string(Err.Line) +
           "): " + Err.Message;
}

std::string ScanSDFTitle(const std::vector<std::string>& Lines, bool& Failed, TSDFError& Err) {
    Failed = false;
    if (Lines.empty())
        return "";
    // A default context is enough because the scan returns at the first nested object header.
    const TVisContext ctx; // no pictures: the scan stops before any picture object
    auto window = CreateWindowObject(Lines[0], ctx, Err);
    if (!window) {
        Failed = true;
        return "";
    }
    for (size_t i = 1; i < Lines.size(); ++i) {
        std::string error;
        switch (window->ParseLine(Lines[i], error)) {
        case TParseResult::prSuccess:
            // Returns as soon as a parsed line leaves a title set; the rest of the lines is never
            // read.
            if (!window->FTitle.empty())
                return window->FTitle;
            break;
        case TParseResult::prError:
            Err = {static_cast<int32_t>(i + 1), error, false};
            Failed = true;
            return "";
        case TParseResult::prEndBlock:
        // The window's end or its first nested header stops the scan without an error, and Failed
        // stays false.
        case TParseResult::prChildObject:
            return "";
        }
    }
    return "";
}

bool ReadSDFFileLines(const std::string& FileName, std::vector<std::string>& Lines) {
    Lines.clear();
    // Binary mode passes CR bytes through unchanged, and SplitLines handles the line ends.
    std::ifstream in(FileName, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a bad stream counts as a failure, so an empty file still returns true.
    if (in.bad())
        return false;
    Lines = SplitLines(ss.str());
    return true;
}

} // namespace korvo
