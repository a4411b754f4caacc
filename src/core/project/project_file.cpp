// .plp reading and writing on top of SimpleIni.
#include "project/project_file.h"

#include "project/safe_file.h"

// Header-only, char strings only (no wide-character conversion library).
#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <list>
#include <utility>

namespace fs = std::filesystem;

namespace korvo {

namespace {

// Makes p absolute against the current directory, or keeps p as given when that fails, then drops
// "." and ".." steps textually. Nothing on disk is looked up, so links are not followed.
fs::path AbsoluteNormal(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec)
        a = p;
    return a.lexically_normal();
}

// Parses a whole string as a decimal int; fallback on anything else.
int ToInt(const char* s, int fallback) {
    if (!s)
        return fallback;
    std::string_view v(s);
    int value = 0;
    // from_chars accepts a leading '-' but no '+' or spaces. Out-of-range text, an empty string
    // and trailing characters all give the fallback: "12x" stops at 'x', so the end check fails.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size())
        return fallback;
    return value;
}

// k of a key "POU<k>", -1 for other keys.
long FileKeyIndex(const char* key) {
    std::string_view k(key);
    // The prefix is matched in any letter case, as SimpleIni finds keys. "POU" alone (size 3) is
    // rejected.
    if (k.size() <= 3 || (k[0] != 'P' && k[0] != 'p') || (k[1] != 'O' && k[1] != 'o') ||
        (k[2] != 'U' && k[2] != 'u'))
        return -1;
    long value = 0;
    // "POU7" gives 7. "POU-1" parses as -1 and is then rejected by the sign check. "POU 3" fails
    // at the space.
    auto [end, ec] = std::from_chars(k.data() + 3, k.data() + k.size(), value);
    if (ec != std::errc() || end != k.data() + k.size() || value < 0)
        return -1;
    return value;
}

} // namespace

bool IsKnownProjectID(const std::string& id) {
    // Unlike key names, the ID value is case sensitive, so "merlo19" is not accepted.
    return id == "MERLO10" || id == "MERLO19";
}

std::string ProjectRelativePath(const std::string& fileName, const std::string& projectFile) {
    fs::path file = AbsoluteNormal(fileName);
    fs::path dir = AbsoluteNormal(projectFile).parent_path();
    // Example: file /a/b/x.il and project /a/c/p.plp give dir /a/c and "../b/x.il".
    // lexically_relative is empty when no relative path exists, such as different root names, and
    // then the absolute path is stored.
    fs::path rel = file.lexically_relative(dir);
    if (rel.empty())
        return file.generic_string();
    return rel.generic_string();
}

std::string ResolveProjectPath(const std::string& stored, const std::string& projectFile) {
    std::string v = stored;
    // The replacement happens before the path is built, so "il\main.il" has two components on
    // POSIX. With project /p/prj.plp it resolves to /p/il/main.il.
    std::replace(v.begin(), v.end(), '\\', '/');
    fs::path p(v);
    if (p.is_relative())
        p = AbsoluteNormal(projectFile).parent_path() / p;
    return p.lexically_normal().string();
}

bool ReadProjectFile(const std::string& path, TProjectFileData& data, std::string& error) {
    // Reset first, so every early return leaves an empty result rather than a previous file's
    // values.
    data = {};
    std::string content;
    if (!ReadFileBytes(path, content, error))
        return false;
    CSimpleIniA ini; // case-insensitive section and key names
    if (ini.LoadData(content) < 0) {
        error = "Not an INI file";
        return false;
    }
    data.ID = ini.GetValue(PLP_SECTION_COMMON, PLP_KEY_ID, "");
    // nullptr as default makes a missing key reach ToInt's fallback of 0, as an empty string would
    // too.
    data.POUCount = ToInt(ini.GetValue(PLP_SECTION_COMMON, PLP_KEY_COUNT, nullptr), 0);

    long lastKey = -1;
    CSimpleIniA::TNamesDepend keys;
    // Only the highest POUk index is needed, to bound the loop below.
    ini.GetAllKeys(PLP_SECTION_FILES, keys);
    for (const auto& key : keys)
        lastKey = std::max(lastKey, FileKeyIndex(key.pItem));
    // Example: POUCOUNT=1000000 with keys POU0..POU2 gives n=3. No POU keys gives lastKey -1 and n
    // 0. A negative count runs no iteration. With POU0 and POU2 and count 3, Files is {v0, "",
    // v2}.
    long n = std::min<long>(data.POUCount, lastKey + 1);
    for (long k = 0; k < n; ++k) {
        std::string key = PLP_KEY_FILE_PREFIX + std::to_string(k);
        data.Files.emplace_back(ini.GetValue(PLP_SECTION_FILES, key.c_str(), ""));
    }
    return true;
}

bool WriteProjectFile(const std::string& path, const std::vector<std::string>& fileNames,
                      std::string& error) {
    CSimpleIniA ini;
    // Writes "key=value" without spaces around '=', in the file's own style.
    ini.SetSpaces(false);
    bool crlf = false;
    std::error_code ec;
    // An existing file is loaded so that its other sections and keys are written back. If the
    // existence check errors, the file is written fresh.
    if (fs::exists(path, ec)) {
        std::string content;
        if (!ReadFileBytes(path, content, error))
            return false;
        size_t nl = content.find('\n');
        // The line-end style is taken from the first line only: "ID=x\r\n" means CR LF.
        crlf = nl != std::string::npos && nl > 0 && content[nl - 1] == '\r';
        if (ini.LoadData(content) < 0) {
            error = "Not an INI file";
            return false;
        }
    }
    ini.SetValue(PLP_SECTION_COMMON, PLP_KEY_ID, PLP_ID_WRITTEN);
    int k = 0;
    for (const auto& name : fileNames) {
        std::string key = PLP_KEY_FILE_PREFIX + std::to_string(k);
        std::string rel = ProjectRelativePath(name, path);
        ini.SetValue(PLP_SECTION_FILES, key.c_str(), rel.c_str());
        ++k;
    }
    // The count is written after the loop, so it equals the number of POUk keys just set.
    ini.SetValue(PLP_SECTION_COMMON, PLP_KEY_COUNT, std::to_string(k).c_str());

    std::string out;
    // false: no UTF-8 signature is put in front of the text.
    if (ini.Save(out, false) < 0) {
        error = "Cannot format the project file";
        return false;
    }
    return WriteProjectFileText(std::move(out), path, crlf, error);
}

bool WriteProjectFileText(std::string text, const std::string& path, bool crlf, std::string& error) {
    // SimpleIni puts two empty lines between sections; the format has one.
    for (size_t pos; (pos = text.find("\n\n\n")) != std::string::npos;)
        text.erase(pos, 1);
    // SimpleIni emits LF; the lines are split and rejoined with CR LF when the file used them.
    if (crlf)
        text = JoinLines(SplitTextLines(text).Lines, TLineEnd::CRLF);
    return WriteFileAtomic(path, text, error);
}

std::vector<std::string> ReadScenarioFiles(const std::string& projectFile) {
    std::string content, error;
    CSimpleIniA ini;
    // Any read or parse failure gives an empty list; the error text is dropped.
    if (!ReadFileBytes(projectFile, content, error) || ini.LoadData(content) < 0)
        return {};
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(PLP_SECTION_SCENARIOS, keys);
    std::vector<std::pair<int, std::string>> numbered;
    for (const auto& key : keys) {
        const std::string name = key.pItem;
        int n = -1;
        // Each of the first four key characters is uppercased and compared with "FILE". The size
        // check requires at least one character after the prefix.
        if (name.size() < 5 || !std::equal(name.begin(), name.begin() + 4, "FILE", [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == b;
            }))
            continue;
        const auto [end, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
        const std::string value = ini.GetValue(PLP_SECTION_SCENARIOS, key.pItem, "");
        // Keys with trailing characters, negative numbers or empty values are skipped.
        if (ec == std::errc() && end == name.data() + name.size() && n >= 0 && !value.empty())
            numbered.emplace_back(n, ResolveProjectPath(value, projectFile));
    }
    // Stable, so keys with the same number (FILE1 and FILE01) keep the order SimpleIni gave them.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> files;
    // A path listed twice is kept once, at its lowest number.
    for (auto& [n, path] : numbered)
        if (std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(std::move(path));
    return files;
}

bool WriteProjectSection(const std::string& projectFile, const char* section, const TIniEntries& entries,
                         std::string& error) {
    std::string content;
    // The project file must already exist; sections are only ever added to a present file.
    if (!ReadFileBytes(projectFile, content, error))
        return false;
    const size_t nl = content.find('\n');
    const bool crlf = nl != std::string::npos && nl > 0 && content[nl - 1] == '\r';
    CSimpleIniA ini;
    ini.SetSpaces(false);
    if (ini.LoadData(content) < 0) {
        error = "Not an INI file";
        return false;
    }
    // Returning here leaves the file untouched instead of rewriting it unchanged.
    if (entries.empty() && !ini.GetSection(section))
        return true; // nothing to store, nothing to remove
    // The whole section is deleted first, so keys absent from entries do not survive and the new
    // keys follow entries' order.
    ini.Delete(section, nullptr);
    for (const auto& [key, value] : entries)
        ini.SetValue(section, key.c_str(), value.c_str());
    std::string out;
    if (ini.Save(out, false) < 0) {
        error = "Cannot format the project file";
        return false;
    }
    return WriteProjectFileText(std::move(out), projectFile, crlf, error);
}

bool WriteScenarioFiles(const std::string& projectFile, const std::vector<std::string>& files,
                        std::string& error) {
    TIniEntries entries;
    // Keys are renumbered from FILE0, so gaps in the stored numbering vanish on the next write.
    for (size_t k = 0; k < files.size(); ++k)
        entries.emplace_back("FILE" + std::to_string(k), ProjectRelativePath(files[k], projectFile));
    return WriteProjectSection(projectFile, PLP_SECTION_SCENARIOS, entries, error);
}

std::vector<std::string> ReadWatchNames(const std::string& iniText) {
    std::vector<std::string> names;
    CSimpleIniA ini;
    if (ini.LoadData(iniText) < 0)
        return names;
    // A missing COUNT reads as "0", so no names are returned.
    const std::string count = ini.GetValue(PLP_SECTION_WATCHES, "COUNT", "0");
    // At most 1000 names; a count too large to read means as many.
    constexpr int maxNames = 1000;
    int n = 0;
    // Only overflow is handled specially. Unreadable text leaves n at 0, a negative count runs no
    // iteration, and "5x" reads as 5. Example: "99999999999" overflows and gives 1000.
    if (std::from_chars(count.data(), count.data() + count.size(), n).ec == std::errc::result_out_of_range)
        n = maxNames;
    for (int i = 0; i < std::min(n, maxNames); ++i) {
        const std::string name = ini.GetValue(PLP_SECTION_WATCHES, ("WATCH" + std::to_string(i)).c_str(), "");
        // Empty or missing WATCHi keys are skipped, so later names move up in the returned list.
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

bool WriteWatchNames(const std::string& path, const std::vector<std::string>& names, std::string& error) {
    TIniEntries entries;
    // COUNT is written only for a non-empty list, so an empty list passes no entries and the
    // section is removed.
    if (!names.empty())
        entries.emplace_back("COUNT", std::to_string(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        entries.emplace_back("WATCH" + std::to_string(i), names[i]);
    return WriteProjectSection(path, PLP_SECTION_WATCHES, entries, error);
}

} // namespace korvo
