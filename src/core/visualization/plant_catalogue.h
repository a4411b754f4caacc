// The course around the plant models: DATA/plants.ini names a difficulty level and an
// exercise page for each description file, so the Visualization menu can group the plants
// from easy to hard and offer each plant's exercise. Plants without an entry still open;
// they are listed after the graded ones.
#pragma once

#include <string>
#include <vector>

namespace korvo {

struct TPlantEntry {
    int Level = 0;            // a level of [LEVELS]; 0 for none
    std::string ExercisePage; // relative to the manual's folder ("exercises/tank.md"), or ""
};

// One group of the menu: a caption and indices into the file list that was grouped.
struct TPlantGroup {
    std::string Title;
    std::vector<size_t> Files;
};

class TPlantCatalogue {
public:
    // Reads DataDir + "plants.ini". A missing file gives an empty catalogue (and true).
    // Entries that cannot be read are skipped with a line in Problems ("plants.ini: ...").
    bool Load(const std::string& DataDir, std::vector<std::string>* Problems = nullptr);
    // The same from the file's text (for tests).
    void LoadFromText(const std::string& Text, std::vector<std::string>* Problems = nullptr);

    bool Empty() const { return FEntries.empty(); }
    // The entry of a description file, found by its file name without directory (case does
    // not matter); nullptr when it has none.
    const TPlantEntry* Find(const std::string& SdfPath) const;
    // Groups Files (full paths, in menu order) by level, lowest first, keeping their order
    // within a group; files without an entry come last under "Other plants". An empty
    // catalogue gives one group without a title holding every file.
    std::vector<TPlantGroup> Group(const std::vector<std::string>& Files) const;

private:
    struct TLevel {
        int Number;
        std::string Name;
    };
    std::vector<TLevel> FLevels;                               // ascending
    std::vector<std::pair<std::string, TPlantEntry>> FEntries; // lower-case file name
};

} // namespace korvo
