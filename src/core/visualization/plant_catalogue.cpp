/*
 * Builds the plant course from plants.ini, where [LEVELS] maps level numbers from 1 to names and
 * [PLANTS] maps description file names to a level and an optional exercise page. LoadFromText
 * rebuilds both lists from scratch: levels are sorted ascending and plants stay in file order
 * under lower-cased names. Unusable lines are reported through the optional Problems vector and
 * never stop the load. Find and Group only read these lists, so before any load Group returns one
 * untitled group holding every file.
 */
#include "visualization/plant_catalogue.h"

#include <SimpleIni.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace korvo {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Both separators are cut, so C:\plants\Tank.sdf and plants/Tank.sdf give the same name.
std::string BaseName(const std::string& Path) {
    const size_t slash = Path.find_last_of("/\\");
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool ReadInt(const std::string& s, int& Value) {
    const std::string t = Trim(s);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), Value);
    // from_chars accepts no leading '+', and the end check refuses trailing text: " 12 " reads,
    // while "12a", "+3" and out-of-range numbers do not.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

// The keys of a section in file order.
std::vector<std::pair<std::string, std::string>> Section(const CSimpleIniA& Ini, const char* Name) {
    std::vector<std::pair<int, std::pair<std::string, std::string>>> ordered;
    if (const CSimpleIniA::TKeyVal* sec = Ini.GetSection(Name))
        for (const auto& kv : *sec)
            ordered.push_back({kv.first.nOrder, {kv.first.pItem, kv.second ? kv.second : ""}});
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& e : ordered)
        out.push_back(std::move(e.second));
    return out;
}

} // namespace

bool TPlantCatalogue::Load(const std::string& DataDir, std::vector<std::string>* Problems) {
    std::string dir = DataDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::ifstream in(dir + "plants.ini", std::ios::binary);
    // A missing file is not an error. The catalogue is reset to empty, no problem is recorded, and
    // the result is true, as on every other path.
    if (!in) {
        LoadFromText({}, Problems);
        return true;
    }
    std::ostringstream text;
    text << in.rdbuf();
    LoadFromText(text.str(), Problems);
    return true;
}

void TPlantCatalogue::LoadFromText(const std::string& Text, std::vector<std::string>* Problems) {
    FLevels.clear();
    FEntries.clear();
    auto problem = [&](const std::string& s) {
        if (Problems)
            Problems->push_back("plants.ini: " + s);
    };
    CSimpleIniA ini(false, true, false); // keys listed twice stay visible
    if (ini.LoadData(Text) < 0) {
        problem("cannot be read");
        return;
    }
    // All levels are collected before [PLANTS] is checked, so the two sections may appear in
    // either order in the file.
    for (const auto& [key, value] : Section(ini, "LEVELS")) {
        int n = 0;
        if (!ReadInt(key, n) || n < 1 || Trim(value).empty()) {
            problem("level \"" + key + "\" is not a number from 1 with a name");
            continue;
        }
        if (std::any_of(FLevels.begin(), FLevels.end(), [n](const TLevel& l) { return l.Number == n; })) {
            problem("level " + key + " is named twice");
            continue;
        }
        FLevels.push_back({n, Trim(value)});
    }
    std::sort(FLevels.begin(), FLevels.end(),
              [](const TLevel& a, const TLevel& b) { return a.Number < b.Number; });

    for (const auto& [key, value] : Section(ini, "PLANTS")) {
        const std::string file = Lower(Trim(key));
        const size_t comma = value.find(',');
        TPlantEntry e;
        // Example: "2, exercises/tank.md" gives level 2 and page "exercises/tank.md". Without a
        // comma the whole value is the level and the page stays empty.
        const std::string level = comma == std::string::npos ? value : value.substr(0, comma);
        if (comma != std::string::npos)
            e.ExercisePage = Trim(value.substr(comma + 1));
        if (!ReadInt(level, e.Level) || std::none_of(FLevels.begin(), FLevels.end(),
                                                     [&](const TLevel& l) { return l.Number == e.Level; })) {
            problem(key + ": level \"" + Trim(level) + "\" is not one of [LEVELS]");
            // The entry is still kept, with level 0, so the file keeps its exercise page but is
            // listed under "Other plants".
            e.Level = 0;
        }
        // The level is checked first, so a duplicate with a bad level reports two problems before
        // it is dropped.
        if (std::any_of(FEntries.begin(), FEntries.end(), [&](const auto& x) { return x.first == file; })) {
            problem(key + " is listed twice; the first entry counts");
            continue;
        }
        FEntries.emplace_back(file, std::move(e));
    }
}

const TPlantEntry* TPlantCatalogue::Find(const std::string& SdfPath) const {
    const std::string name = Lower(BaseName(SdfPath));
    for (const auto& [file, entry] : FEntries)
        if (file == name)
            return &entry;
    return nullptr;
}

std::vector<TPlantGroup> TPlantCatalogue::Group(const std::vector<std::string>& Files) const {
    std::vector<TPlantGroup> groups;
    if (FEntries.empty()) {
        TPlantGroup all;
        for (size_t i = 0; i < Files.size(); ++i)
            all.Files.push_back(i);
        if (!all.Files.empty())
            groups.push_back(std::move(all));
        return groups;
    }
    // Every non-zero Level in FEntries is one of FLevels, so each file lands in exactly one group.
    // Example: levels 1 "Easy" and 2 "Hard" with files a.sdf (level 1), b.sdf (no entry) and c.sdf
    // (level 2) give Easy {0}, Hard {2} and Other plants {1}. Empty groups are left out.
    for (const TLevel& level : FLevels) {
        TPlantGroup g{level.Name, {}};
        for (size_t i = 0; i < Files.size(); ++i)
            if (const TPlantEntry* e = Find(Files[i]); e && e->Level == level.Number)
                g.Files.push_back(i);
        if (!g.Files.empty())
            groups.push_back(std::move(g));
    }
    TPlantGroup other{"Other plants", {}};
    for (size_t i = 0; i < Files.size(); ++i)
        if (const TPlantEntry* e = Find(Files[i]); !e || e->Level == 0)
            other.Files.push_back(i);
    if (!other.Files.empty())
        groups.push_back(std::move(other));
    return groups;
}

} // namespace korvo
