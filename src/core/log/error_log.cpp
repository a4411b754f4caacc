// Error log: module state, file placement and the line formats.
#include "log/error_log.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvo {

bool LogActive = false;
bool CompleteLog = false;
std::FILE* LogFile = nullptr;

namespace {

// Empty means ExecutableDir reads the real path; otherwise it already ends in '/'.
std::string gExeDirOverride;
std::string gLogPath;
// The user's regional settings, read once when the log is opened.
std::locale gLocale = std::locale::classic();

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Format(const std::tm& t, const std::locale& loc, const char* fmt) {
    std::ostringstream out;
    // The imbued locale decides the shape of %x and %X.
    out.imbue(loc);
    out << std::put_time(&t, fmt);
    return out.str();
}

std::tm Now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    // localtime_r fills the caller's struct instead of a shared static one.
    localtime_r(&now, &t);
    return t;
}

void WriteLine(const std::string& text) {
    // Calls made while the log is closed are ignored.
    if (!LogFile)
        return;
    std::fputs(text.c_str(), LogFile);
    std::fputc('\n', LogFile);
    std::fflush(LogFile); // a diary of start-up: keep what was written if the program dies
}

std::locale UserLocale() {
    try {
        // The empty name takes the locale from the environment and throws when that names an
        // unknown locale; the log then uses the classic one.
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

// Opens dir/ERRORLOG.TXT for appending; existed tells whether it was there before.
std::FILE* OpenLogIn(const std::string& dir, std::string& path, bool& existed, std::string& error) {
    path = WithSlash(dir) + ERRORLOG_FILE_NAME;
    std::error_code ec;
    // Checked before fopen, because opening with "ab" creates the file; an error while checking
    // counts as not existing.
    existed = fs::exists(path, ec);
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        error = std::strerror(errno);
    return f;
}

} // namespace

std::string ExecutableDir() {
    if (!gExeDirOverride.empty())
        return gExeDirOverride;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc the working directory is used; if even that fails, the result is empty.
    if (ec || exe.empty())
        return WithSlash(fs::current_path(ec).string());
    return WithSlash(exe.parent_path().string());
}

void SetExecutableDir(const std::string& dir) {
    gExeDirOverride = dir.empty() ? std::string() : WithSlash(dir);
}

std::string UserStateDir() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg && xdg[0] == '/') // relative values are ignored, as the XDG rules say
        return WithSlash(xdg) + "korvo/";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] ? home : "";
    if (h.empty()) {
        // An unset or empty HOME falls back to the user's password database entry, then to /tmp.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            h = pw->pw_dir;
    }
    if (h.empty())
        h = "/tmp";
    return WithSlash(h) + ".local/state/korvo/";
}

std::string InitErrorLog(const std::vector<std::string>& args) {
    // A second call while logging, or any other argument count, leaves everything as it is.
    if (LogActive || args.size() != 1)
        return {};
    std::string sw;
    // Switches are compared in upper case, so "/log" works too.
    for (char c : args[0])
        sw += char(std::toupper(static_cast<unsigned char>(c)));
    if (sw != "/ERRORLOG" && sw != "/LOG")
        return {};

    // Read before the first stamp is written, so every line uses the user's format.
    gLocale = UserLocale();
    std::string notice;
    bool existed = false;
    std::string path, error;
    std::string exeDir = ExecutableDir();
    std::FILE* f = OpenLogIn(exeDir, path, existed, error);
    if (!f) {
        // Kept because the second OpenLogIn overwrites path and error, and both attempts are
        // reported.
        std::string firstPath = path, firstError = error;
        std::string stateDir = UserStateDir();
        std::error_code ec;
        // A failure here is ignored; the open that follows then fails and reports it.
        fs::create_directories(stateDir, ec);
        f = OpenLogIn(stateDir, path, existed, error);
        if (!f)
            return "The error log could not be opened (" + firstPath + ": " + firstError + "; " + path +
                   ": " + error + "); logging is off.";
        notice = "The error log cannot be written to " + firstPath + " (" + firstError +
                 "); it is written to " + path + " instead.";
    }

    LogActive = true;
    LogFile = f;
    gLogPath = path;
    if (existed)
        WriteLine("");
    WriteLine("Logfile opened on " + DateTimeStamp(Now(), gLocale));
    if (sw == "/LOG") {
        // Set before the Log call, which writes only while CompleteLog is true.
        CompleteLog = true;
        Log("Complete log activated");
    } else {
        CompleteLog = false;
    }
    return notice;
}

void CloseErrorLog() {
    if (!LogActive)
        return;
    WriteLine("Logfile closed on " + DateTimeStamp(Now(), gLocale));
    WriteLine("");
    // After this reset, Log and LogErr write nothing and InitErrorLog can open the log again.
    std::fclose(LogFile);
    LogFile = nullptr;
    LogActive = false;
    CompleteLog = false;
    gLogPath.clear();
}

void Log(const std::string& message) {
    if (CompleteLog)
        WriteLine(TimeStamp(Now(), gLocale) + ": " + message);
}

void LogErr(const std::string& message) {
    if (LogActive)
        WriteLine(TimeStamp(Now(), gLocale) + ": ERROR: " + message);
}

std::string ErrorLogPath() {
    return gLogPath;
}

std::string DateTimeStamp(const std::tm& t, const std::locale& loc) {
    std::string s = Format(t, loc, "%x");
    if (t.tm_hour != 0 || t.tm_min != 0 || t.tm_sec != 0)
        s += " " + Format(t, loc, "%X");
    return s;
}

std::string TimeStamp(const std::tm& t, const std::locale& loc) {
    return Format(t, loc, "%X");
}

} // namespace korvo
