// Opening a .plp for korvo-cli through the IDE's project operations.
#include "project_sources.h"

#include "compiler/compile_driver.h"
#include "compiler/compile_error.h"
#include "project/project_manager.h"
#include "project/project_services.h"

#include <cstdio>
#include <filesystem>
#include <optional>

namespace korvo::cli {

namespace {

// The comparison goes through SameText, so "Plant.PLP" also counts. A name without an extension
// gives "" and is not a project file.
bool IsProjectFile(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    return SameText(ext, ".plp");
}

// Collects the messages; no questions or dialogs happen while a project is opened.
class CollectingPrompts : public IProjectPrompts {
public:
    std::vector<std::string> Messages;
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    // Declining every save and every file dialog lets OpenProject finish with no interaction. Only
    // the messages are kept, either for the error text or for stderr.
    TSaveAnswer AskSave(const std::string&) override { return TSaveAnswer::No; }
    std::optional<std::string> ChooseFile(const TFileDialogDesc&, const std::string&) override {
        return std::nullopt;
    }
};

} // namespace

bool HasProjectSource(const std::vector<std::string>& sources) {
    for (const auto& s : sources)
        if (IsProjectFile(s))
            return true;
    return false;
}

bool LoadProjectSource(const std::vector<std::string>& sources, const std::string& library,
                       const std::vector<std::string>& libraryLines, TProjectDesc& project,
                       std::string& error) {
    if (sources.size() != 1) {
        error = "a project file (.plp) must be the only source";
        return false;
    }
    const std::string& plp = sources.front();
    CollectingPrompts prompts;
    TProjectServices services = CompilerProjectServices();
    std::string libraryError;
    // The library is compiled through this services hook when the manager asks for it. A compile
    // error is recorded with the library's name and rethrown, so the manager still sees the
    // failure.
    services.LoadStdFBs = [&](TProjectDesc& p) {
        try {
            CompileStandardIL(p, libraryLines);
        } catch (const ECompileError& e) {
            libraryError = "standard library '" + library + "' does not compile: " + e.what();
            throw;
        }
    };
    ProjectManager manager(prompts, services);
    if (!manager.OpenProject(plp)) {
        // Only the first collected message becomes the error. When there is none, a generic text
        // naming the file is used.
        error = prompts.Messages.empty() ? "cannot open '" + plp + "'" : prompts.Messages.front();
        return false;
    }
    // Reached only when OpenProject returned true. A library error recorded by the hook still
    // makes the load fail, with its own text.
    if (!libraryError.empty()) {
        error = libraryError;
        return false;
    }
    for (const std::string& m : prompts.Messages)
        std::fprintf(stderr, "%s\n", m.c_str());
    for (const std::string& f : manager.SkippedFiles())
        std::fprintf(stderr, "warning: listed file '%s' not found\n", f.c_str());
    // Moves the opened project out of the manager before the manager is destroyed on return.
    project = std::move(manager.Project());
    return true;
}

} // namespace korvo::cli
