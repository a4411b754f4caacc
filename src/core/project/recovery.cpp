// Recovery files: their text format, the session lock and the search for orphaned sessions.
#include "project/recovery.h"

#include "project/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvo {

namespace {

// This is the first line of every recovery file, and ParseRecoverySnapshot rejects text whose
// first line differs from it in any way.
constexpr const char* kHeader = "KORVO-RECOVERY 1";
constexpr const char* kExtension = ".recover";
constexpr const char* kLockExtension = ".lock";

// Splits at LF only: the format writes LF, and lines of the texts keep any CR they hold.
std::vector<std::string> SplitLF(const std::string& text) {
    // For "a\nb\n" this gives {"a", "b"}, because a final LF starts no further line, while
    // "a\n\nb" keeps the empty middle line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// "word rest": the first blank-separated word, the rest after one blank.
bool TakeWord(std::string& line, std::string& word) {
    // For "1 0 my file.il" the word is "1" and the line becomes "0 my file.il", so the last field
    // may hold blanks. A leading blank gives an empty word and false.
    const size_t blank = line.find(' ');
    word = line.substr(0, blank);
    line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    return !word.empty();
}

bool TakeFlag(std::string& line, bool& flag) {
    std::string w;
    if (!TakeWord(line, w) || (w != "0" && w != "1"))
        return false;
    flag = w == "1";
    return true;
}

// Words over ten characters are refused before conversion. Clearing errno lets an overflow from
// strtol fail the check, and end must reach the terminator, so "12x" fails while "-1" passes when
// min is -1.
bool TakeNumber(std::string& line, long& value, long min, long max) {
    std::string w;
    if (!TakeWord(line, w) || w.size() > 10)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(w.c_str(), &end, 10);
    return errno == 0 && end && *end == 0 && value >= min && value <= max;
}

// Only the extension is swapped, so "/s/session-42.recover" gives "/s/session-42.lock", the same
// pair of names the constructor builds.
std::string LockPathOf(const std::string& recoverPath) {
    fs::path p(recoverPath);
    p.replace_extension(kLockExtension);
    return p.string();
}

} // namespace

bool TRecoverySnapshot::HasUnsavedText() const {
    return ModifiedCount() > 0;
}

int TRecoverySnapshot::ModifiedCount() const {
    return int(std::count_if(Files.begin(), Files.end(), [](const TRecoveryFile& f) { return f.Modified; }));
}

// Only modified files store their lines. An unmodified file is written with count 0, as in "file 1
// 0 0 0 a.il". Names come last on their lines so they may contain blanks.
std::string FormatRecoverySnapshot(const TRecoverySnapshot& s) {
    std::string out = kHeader;
    out += "\nproject ";
    out += s.ProjectNameValid ? "1 " : "0 ";
    out += s.ProjectModified ? "1 " : "0 ";
    out += s.ProjectFile;
    out += "\ncurrent " + std::to_string(s.CurrentTab) + "\n";
    for (const TRecoveryFile& f : s.Files) {
        const size_t lines = f.Modified ? f.Lines.size() : 0;
        out += "file ";
        out += f.NameValid ? "1 " : "0 ";
        out += f.Modified ? "1 " : "0 ";
        out += f.CRLF ? "1 " : "0 ";
        out += std::to_string(lines) + " " + f.FileName + "\n";
        for (size_t i = 0; i < lines; ++i)
            out += f.Lines[i] + "\n";
    }
    out += "end\n";
    return out;
}

// The parser fills a local snapshot and assigns it only after the end line, so on any failure
// snapshot stays as it was and only error changes.
bool ParseRecoverySnapshot(const std::string& text, TRecoverySnapshot& snapshot, std::string& error) {
    const std::vector<std::string> lines = SplitLF(text);
    TRecoverySnapshot s;
    size_t i = 0;
    auto fail = [&](const std::string& why) {
        // i + 1 is the one-based number of the line being read. "the file ends early" with i past
        // the end gets no number.
        error = why + (i < lines.size() ? " (line " + std::to_string(i + 1) + ")" : std::string());
        return false;
    };
    if (lines.empty() || lines[0] != kHeader)
        return fail("not a recovery file");
    ++i;
    std::string word;
    for (;; ++i) {
        if (i >= lines.size())
            return fail("the file ends early");
        std::string line = lines[i];
        if (!TakeWord(line, word))
            return fail("empty line");
        if (word == "end")
            break;
        if (word == "project") {
            if (!TakeFlag(line, s.ProjectNameValid) || !TakeFlag(line, s.ProjectModified))
                return fail("bad project line");
            // The rest of the line after both flags is the project path, which may be empty.
            s.ProjectFile = line;
        } else if (word == "current") {
            long n = 0;
            if (!TakeNumber(line, n, -1, 1000000))
                return fail("bad current tab");
            s.CurrentTab = int(n);
        } else if (word == "file") {
            TRecoveryFile f;
            long count = 0;
            if (!TakeFlag(line, f.NameValid) || !TakeFlag(line, f.Modified) || !TakeFlag(line, f.CRLF) ||
                !TakeNumber(line, count, 0, 100000000) || line.empty())
                return fail("bad file line");
            f.FileName = line;
            // lines.size() - i - 1 counts the lines after this file line. With 5 lines, the file
            // line at i = 2 and count 3, only 2 remain and parsing fails.
            if (size_t(count) > lines.size() - i - 1)
                return fail("the file ends early");
            f.Lines.assign(lines.begin() + long(i) + 1, lines.begin() + long(i) + 1 + count);
            i += size_t(count);
            s.Files.push_back(std::move(f));
        } else {
            return fail("unknown entry '" + word + "'");
        }
    }
    // A current tab past the files, such as 5 with 3 files, becomes 0, or -1 when there are no
    // files. A -1 read from the file stays.
    if (s.CurrentTab >= int(s.Files.size()))
        s.CurrentTab = s.Files.empty() ? -1 : 0;
    snapshot = std::move(s);
    return true;
}

TRecoveryStore::TRecoveryStore(std::string folder) : FFolder(std::move(folder)) {
    // With process id 4242 the session's files are session-4242.recover and session-4242.lock in
    // the folder. The lock is taken only by the first Save with unsaved text.
    const std::string base = "session-" + std::to_string(long(::getpid()));
    FFile = (fs::path(FFolder) / (base + kExtension)).string();
    FLockFile = (fs::path(FFolder) / (base + kLockExtension)).string();
}

TRecoveryStore::~TRecoveryStore() {
    // Only a lock this object took is closed and its lock file removed. The recovery file stays
    // unless Discard ran.
    if (FLockFd >= 0) {
        ::close(FLockFd);
        std::error_code ec;
        fs::remove(FLockFile, ec);
    }
}

bool TRecoveryStore::Save(const TRecoverySnapshot& snapshot, std::string& error) {
    // A snapshot with no modified file removes the session's file and counts as success, without
    // creating the folder or the lock.
    if (!snapshot.HasUnsavedText()) {
        Discard();
        return true;
    }
    std::error_code ec;
    fs::create_directories(FFolder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // The texts are the user's: the folder is theirs alone.
    fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::replace, ec);
    // The descriptor stays open for the object's life so the exclusive flock stays held. When it
    // cannot be taken, the descriptor is closed and reset to -1, so the next Save tries again.
    if (FLockFd < 0) {
        FLockFd = ::open(FLockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FLockFd < 0 || ::flock(FLockFd, LOCK_EX | LOCK_NB) != 0) {
            error = std::strerror(errno);
            if (FLockFd >= 0)
                ::close(FLockFd);
            FLockFd = -1;
            return false;
        }
    }
    return WriteFileAtomic(FFile, FormatRecoverySnapshot(snapshot), error);
}

void TRecoveryStore::Discard() {
    std::error_code ec;
    fs::remove(FFile, ec);
}

std::vector<std::string> TRecoveryStore::Orphans() const {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(FFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != kExtension || p.string() == FFile)
            continue;
        // A lock that can be taken belongs to nobody: the program that wrote the file is gone.
        const int fd = ::open(LockPathOf(p.string()).c_str(), O_RDWR | O_CLOEXEC);
        // A lock file that cannot be opened, for example a missing one, leaves its recovery file
        // counted as orphaned.
        if (fd >= 0) {
            const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (held)
                continue;
        }
        std::error_code tec;
        found.emplace_back(fs::last_write_time(p, tec), p.string());
    }
    // Pairs sort by write time first and path second, so the oldest file comes first.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

bool TRecoveryStore::Load(const std::string& path, TRecoverySnapshot& snapshot, std::string& error) {
    std::string text;
    if (!ReadFileBytes(path, text, error))
        return false;
    return ParseRecoverySnapshot(text, snapshot, error);
}

void TRecoveryStore::Remove(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(LockPathOf(path), ec);
}

} // namespace korvo
