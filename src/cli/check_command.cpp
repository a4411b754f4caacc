// korvo-cli check: compile the sources and report the first error.
#include "commands.h"
#include "sources.h"

#include <cstdio>

namespace korvo::cli {

// Exit 3 for a bad --stdlib option, an unknown option, no sources or sources that do not load;
// exit 1 with only the compiler's message for a compile error; exit 0 when everything compiles.
int CheckCommand(const std::vector<std::string>& argsIn) {
    std::vector<std::string> args = argsIn;
    std::string stdlib, error;
    if (!TakeStdlibOption(args, stdlib, error)) {
        std::fprintf(stderr, "korvo-cli check: %s\n", error.c_str());
        return 3;
    }
    // Runs after --stdlib and its value have been taken out. Any remaining argument longer than
    // one character that starts with '-' is unknown, while a lone "-" passes as a source name.
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "korvo-cli check: unknown option '%s'\n", a.c_str());
            return 3;
        }
    if (args.empty()) {
        std::fprintf(stderr, "usage: korvo-cli check [--stdlib FILE] SOURCES...\n");
        return 3;
    }
    TProjectDesc project;
    if (!LoadSources(args, stdlib, project, error)) {
        std::fprintf(stderr, "korvo-cli check: %s\n", error.c_str());
        return 3;
    }
    if (!CompileProject(project, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace korvo::cli
