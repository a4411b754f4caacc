// korvo-cli: headless compiler and runner for IL projects.
#include "commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to stdout when help is asked for (exit 0), and to stderr after a missing or unknown
// command (exit 3).
const char* const kUsage = "usage: korvo-cli COMMAND [OPTIONS] SOURCES...\n"
                           "\n"
                           "SOURCES are one or more IL files (.il) forming a project, in that order, or one\n"
                           "project file (.plp) listing them.\n"
                           "\n"
                           "commands:\n"
                           "  check   compile; print the first error and exit 1 if there is one\n"
                           "  dump    compile and list the bytecode and variables of every compiled POU\n"
                           "  run     compile and run on the soft PLC\n"
                           "  test    run the tests of scenario files (test --help: their options)\n"
                           "\n"
                           "options:\n"
                           "  --stdlib FILE   standard function block library (default: standard.il next to\n"
                           "                  the program, then in the installed data folder)\n"
                           "  --help          this text (run --help: the options of run)\n"
                           "  --version       program version\n"
                           "\n"
                           "exit codes: 0 success, 1 compile error, 2 runtime error, 3 usage or file error,\n"
                           "            4 a test failed (test)\n";

} // namespace

int main(int argc, char** argv) {
    // Having no command at all is a usage error: the text goes to stderr with exit code 3.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 3;
    }
    std::string command = argv[1];
    // Everything after the command is handed on unchanged; each command parses its own options and
    // sources.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("korvo-cli " KORVO_VERSION);
        return 0;
    }
    // A --help anywhere after any command but run or test prints the general usage. For run and
    // test it is left to their handlers, which print their own option lists.
    for (const std::string& a : args)
        if (a == "--help" && command != "run" && command != "test") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (command == "check")
        return korvo::cli::CheckCommand(args);
    if (command == "dump")
        return korvo::cli::DumpCommand(args);
    if (command == "run")
        return korvo::cli::RunCommand(args);
    if (command == "test")
        return korvo::cli::TestCommand(args);
    // The unknown command is named, followed by the full usage, all on stderr.
    std::fprintf(stderr, "korvo-cli: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 3;
}
