// Shared loading of the SOURCES of korvo-cli commands.
#include "sources.h"

#include "project_sources.h"

#include "compiler/compile_driver.h"

#include <filesystem>

namespace korvo::cli {

// Scans every argument, so the option may appear anywhere and more than once; the last one wins.
// After an erase, i is not advanced, because the next argument has moved into slot i.
bool TakeStdlibOption(std::vector<std::string>& args, std::string& stdlib, std::string& error) {
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--stdlib") {
            if (i + 1 >= args.size()) {
                error = "--stdlib needs a file name";
                return false;
            }
            stdlib = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        } else if (args[i].rfind("--stdlib=", 0) == 0) {
            // Skips the 9 characters of "--stdlib=": "--stdlib=lib/std.il" gives "lib/std.il". A
            // bare "--stdlib=" gives an empty name, which LoadSources treats as not given and
            // searches for standard.il instead.
            stdlib = args[i].substr(9);
            args.erase(args.begin() + long(i));
        } else {
            ++i;
        }
    }
    return true;
}

bool LoadSources(const std::vector<std::string>& sources, const std::string& stdlib, TProjectDesc& project,
                 std::string& error) {
    std::string library = stdlib.empty() ? FindStandardIL() : stdlib;
    if (library.empty()) {
        error = "standard.il not found next to the program nor in " KORVO_INSTALLED_DATA_DIR;
        return false;
    }
    std::vector<std::string> lines;
    if (!ReadTextLines(library, lines)) {
        error = "cannot read the standard library '" + library + "'";
        return false;
    }
    // A project source takes over all loading and is given the library lines already read; the
    // IL-file path below is not taken then.
    if (HasProjectSource(sources))
        return LoadProjectSource(sources, library, lines, project, error);
    try {
        // The library is compiled before any source is appended, so its POUs occupy the first POU
        // indexes.
        CompileStandardIL(project, lines);
    } catch (const ECompileError& e) {
        error = "standard library '" + library + "' does not compile: " + e.what();
        return false;
    }

    for (const std::string& file : sources) {
        std::error_code ec;
        // Gives a specific message for a directory; ReadTextLines would only report that the file
        // cannot be read.
        if (std::filesystem::is_directory(file, ec)) {
            error = "'" + file + "' is a directory";
            return false;
        }
        // Each file becomes one POU appended after the library POUs, in the order given; its text
        // is only read here, and compiling happens later in CompileProject.
        auto pou = std::make_unique<TPOUDesc>();
        if (!ReadTextLines(file, pou->POUText)) {
            error = "cannot read '" + file + "'";
            return false;
        }
        pou->FileName = file;
        pou->FNameValid = true;
        project.POUList.push_back(std::move(pou));
    }
    project.FileType = TFileType::FTIL;
    // With no sources the project keeps only the library POUs and its FileName is left unchanged.
    if (!sources.empty())
        project.FileName = sources.front();
    return true;
}

bool CompileProject(TProjectDesc& project, std::string& error) {
    // pou starts at -1 so that, without a reported POU, FormatCompileError returns the message
    // alone.
    int32_t pou = -1, line = 0, column = 0;
    std::string message;
    if (Compile(project, pou, line, column, message))
        return true;
    error = FormatCompileError(project, pou, line, column, message);
    return false;
}

} // namespace korvo::cli
