// Text file reading with line-end detection and atomic saving.
#include "project/safe_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korvo {

TTextFile SplitTextLines(std::string_view text) {
    // For "a\r\nb\rc" this gives {"a", "b", "c"} with LineEnd CRLF, taken from the first end only.
    // "a\n\n" gives {"a", ""}, and empty text gives no lines and LF.
    TTextFile result;
    bool sawEnd = false;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        result.Lines.emplace_back(text.substr(start, i - start));
        // A CR counts as a CR LF pair only when an LF follows it, so a CR as the last byte is a
        // lone CR.
        bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!sawEnd) {
            result.LineEnd = crlf ? TLineEnd::CRLF : TLineEnd::LF;
            sawEnd = true;
        }
        i += crlf ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        result.Lines.emplace_back(text.substr(start));
    return result;
}

std::string JoinLines(const std::vector<std::string>& lines, TLineEnd lineEnd) {
    const char* end = lineEnd == TLineEnd::CRLF ? "\r\n" : "\n";
    size_t total = 0;
    // Two bytes per line covers the longer CR LF end, so the string is allocated once.
    for (const auto& l : lines)
        total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += end;
    }
    return out;
}

bool ReadFileBytes(const std::string& path, std::string& content, std::string& error) {
    content.clear();
    // Non-blocking open: a FIFO named in a project must not wait for a writer. Only regular
    // files are read; a device such as /dev/zero would never end.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // If fstat itself fails, st stays zeroed, so the error is "Not a regular file" rather than a
    // directory.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        error = dir ? std::strerror(EISDIR) : "Not a regular file";
        return false;
    }
    char buf[65536];
    for (;;) {
        // The file is read in 64 KiB chunks until read returns 0. EINTR retries, and any other
        // error clears the partial content.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            content.clear();
            return false;
        }
        if (n == 0)
            break;
        content.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool ReadTextFile(const std::string& path, TTextFile& file, std::string& error) {
    std::string content;
    if (!ReadFileBytes(path, content, error))
        return false;
    file = SplitTextLines(content);
    return true;
}

namespace {

bool WriteAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    // write may take fewer bytes than asked, so the loop advances past them until all are written.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

mode_t DefaultMode() {
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With umask
    // 022 the result is 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool WriteFileAtomic(const std::string& path, std::string_view content, std::string& error) {
    if (path.empty()) {
        error = "No file name";
        return false;
    }
    std::error_code ec;
    fs::path target(path);
    // Replace the file a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        // If the link cannot be resolved, target stays the link itself, and the rename later
        // replaces the link.
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    if (target.filename().empty()) {
        error = std::strerror(EISDIR);
        return false;
    }

    struct stat st {};
    mode_t mode = DefaultMode();
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        // An existing file passes all its mode bits, set-id and sticky included, on to the new
        // file.
        mode = st.st_mode & 07777;
    }

    // For "src/main.il" the temporary file is "src/.main.il.XXXXXX", with the X's filled in by
    // mkstemp. Being in the same folder keeps the rename within one file system.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        error = std::strerror(err);
        return false;
    };
    if (!WriteAll(fd, content))
        return fail(errno);
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    // The data is flushed to disk before the rename makes the name point at it.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        error = std::strerror(err);
        return false;
    }
    // rename replaces the target in one step. On failure the temporary file is removed and the
    // target is untouched.
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        error = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace korvo
