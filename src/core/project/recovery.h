// Crash-safe editing: a snapshot of the open project's unsaved texts, written to a recovery file
// in the user's state folder a few seconds after the last edit, and offered for restoring when
// the program starts after a crash. Each running program holds a lock on its own session; a
// session whose lock nobody holds belongs to a program that ended without cleaning up.
#pragma once

#include <string>
#include <vector>

namespace korvo {

struct TRecoveryFile {
    std::string FileName;
    bool NameValid = false;
    bool Modified = false;          // only modified files carry their text
    bool CRLF = false;              // line ends of the file on disk
    std::vector<std::string> Lines; // empty unless Modified
};

struct TRecoverySnapshot {
    std::string ProjectFile;
    bool ProjectNameValid = false;
    bool ProjectModified = false;
    int CurrentTab = -1;
    std::vector<TRecoveryFile> Files; // every project file, in tab order

    // Nothing worth keeping: no file has unsaved text.
    bool HasUnsavedText() const;
    int ModifiedCount() const;
};

// The recovery file's text and its reading; a damaged file gives false and a reason.
std::string FormatRecoverySnapshot(const TRecoverySnapshot& snapshot);
bool ParseRecoverySnapshot(const std::string& text, TRecoverySnapshot& snapshot, std::string& error);

// The recovery files of one state folder. One object per running program; its session is
// named after the process id and locked while the object lives.
class TRecoveryStore {
public:
    explicit TRecoveryStore(std::string folder);
    ~TRecoveryStore();
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const std::string& Folder() const { return FFolder; }
    // Path of this session's recovery file (it exists only while something is unsaved).
    const std::string& SessionFile() const { return FFile; }
    // Writes the snapshot atomically, or removes the session's file when nothing is unsaved.
    // False with a reason when the folder or file cannot be written.
    bool Save(const TRecoverySnapshot& snapshot, std::string& error);
    // Removes this session's file (after a save of everything or a clean exit).
    void Discard();
    // Recovery files of sessions that ended without cleaning up, oldest first.
    std::vector<std::string> Orphans() const;
    // Reads one recovery file.
    static bool Load(const std::string& path, TRecoverySnapshot& snapshot, std::string& error);
    // Removes a recovery file and its lock.
    static void Remove(const std::string& path);

private:
    std::string FFolder;
    std::string FFile;
    std::string FLockFile;
    int FLockFd = -1;
};

} // namespace korvo
