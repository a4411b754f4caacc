// Wiring of the compiler into the project operations.
#include "project/project_services.h"

#include "compiler/compile_driver.h"
#include "compiler/header_scan.h"

#include <stdexcept>

namespace korvo {

TProjectServices CompilerProjectServices(const std::string& libraryPath) {
    TProjectServices s;
    s.LoadStdFBs = [libraryPath](TProjectDesc& project) {
        // An empty libraryPath falls back to FindStandardIL, and an empty result from that means
        // no library was found, so the loader throws with the message instead of calling
        // LoadStdFBs.
        std::string path = libraryPath.empty() ? FindStandardIL() : libraryPath;
        if (path.empty())
            throw std::runtime_error(
                "The standard library standard.il was found neither next to the program nor "
                "in " KORVO_INSTALLED_DATA_DIR);
        LoadStdFBs(project, path);
    };
    // Both lambdas only forward the file's lines to the header scan functions of the same names.
    s.GetPOUName = [](const std::vector<std::string>& text) { return GetPOUName(text); };
    s.GetPOUType = [](const std::vector<std::string>& text) { return GetPOUType(text); };
    return s;
}

} // namespace korvo
