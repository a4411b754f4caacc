// Project and file operations of the IDE.
#include "project/project_manager.h"

#include "project/project_file.h"
#include "project/safe_file.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace korvo {

namespace {

// Indexed by the TFileDialogKind value in FileDialogDesc, so the rows follow the enumerator order.
const TFileDialogDesc kDialogs[] = {
    {TFileDialogKind::OpenProject, "Open project", ".plp", "Project files|*.plp|All files|*", false},
    {TFileDialogKind::SaveProject, "Save project", ".plp", "Project files|*.plp|All files|*", true},
    {TFileDialogKind::OpenFile, "Open IL file", ".il", "Instruction List files|*.il|All files|*", false},
    {TFileDialogKind::SaveFile, "Save IL file", ".il", "Instruction List files|*.il|All files|*", true},
};

std::string LowerExtension(const std::string& name) {
    // Only the last extension counts: "a.tar.gz" gives ".gz", and a name without a dot gives "".
    // Lowering makes ".PLP" match ".plp".
    std::string ext = fs::path(name).extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Same as AbsoluteNormal in project_file.cpp: absolute if possible, then normalized textually,
// without resolving links.
std::string ExpandFileName(const std::string& name) {
    std::error_code ec;
    fs::path p = fs::absolute(name, ec);
    if (ec)
        p = name;
    return p.lexically_normal().string();
}

// The path of an existing directory entry for name. Where a component does not exist as
// spelled, the directory is searched for an entry equal to it in any letter case (the first
// in name order), as a case-insensitive file system would find it.
std::optional<std::string> FindOnDisk(const std::string& name) {
    std::error_code ec;
    fs::path p(name);
    // Fast path: a name that exists as spelled is returned unchanged.
    if (fs::exists(p, ec))
        return name;
    fs::path cur;
    for (const fs::path& part : p) {
        fs::path next = cur / part;
        // The root, "." and ".." are taken as written; only a missing component triggers a
        // directory search.
        if (part == "." || part == ".." || part == p.root_path() || fs::exists(next, ec)) {
            cur = next;
            continue;
        }
        // An empty cur means a relative name whose first component is missing, which is searched
        // in the current directory.
        fs::path dir = cur.empty() ? fs::path(".") : cur;
        std::vector<std::string> matches;
        // An iteration error ends the scan and leaves whatever matched so far.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string entry = it->path().filename().string();
            if (SameText(entry, part.string()))
                matches.push_back(entry);
        }
        if (matches.empty())
            return std::nullopt;
        // Byte order makes the choice deterministic. For "MAIN.IL" with "Main.il" and "main.il" on
        // disk, "Main.il" wins because 'M' sorts before 'm'.
        std::sort(matches.begin(), matches.end());
        cur /= matches.front();
    }
    // The result can differ from name in letter case; OpenProject compares the two to notice the
    // difference.
    return cur.string();
}

} // namespace

const TFileDialogDesc& FileDialogDesc(TFileDialogKind kind) {
    return kDialogs[static_cast<int>(kind)];
}

std::string GeneratedName(const std::string& prefix, int counter, const std::string& ext) {
    // Two digits from the counter modulo 100, sign dropped. 7 gives "noname07.il", 123 gives
    // "project23.plp" and -5 gives "05". Names repeat after 100 counts.
    int n = counter % 100;
    if (n < 0)
        n = -n;
    char digits[3] = {char('0' + n / 10), char('0' + n % 10), 0};
    return prefix + digits + ext;
}

ProjectManager::ProjectManager(IProjectPrompts& prompts, TProjectServices services)
    : FPrompts(prompts), FServices(std::move(services)) {}

// ---------------------------------------------------------------------------------------------
// Helpers

int ProjectManager::FileCount() const {
    // The library POUs fill the first FLibCount entries of POUList; file numbers (tab indices)
    // count only the entries after them.
    return int(FProject.POUList.size()) - FLibCount;
}

TPOUDesc* ProjectManager::FilePOU(int FileNo) {
    if (FileNo < 0 || FileNo >= FileCount())
        return nullptr;
    return FProject.POUList[size_t(FileNo + FLibCount)].get();
}

int ProjectManager::CurrentTab() const {
    return FView ? FView->CurrentTab() : -1;
}

int ProjectManager::ResolveFileNo(int FileNo) const {
    // -1 stands for the current tab. Any other out-of-range number, such as -2, gives -1.
    if (FileNo == -1)
        FileNo = CurrentTab();
    if (FileNo < 0 || FileNo >= FileCount())
        return -1;
    return FileNo;
}

void ProjectManager::TakeEditorText(TPOUDesc& pou) {
    if (!FView)
        return;
    pou.POUText = FView->EditorLines();
    // ORed so a POU already marked modified stays so. Clearing the editor flag keeps a later call
    // from marking the POU again.
    pou.Modified = pou.Modified || FView->EditorModified();
    FView->ClearEditorModified();
}

void ProjectManager::RebuildView(int showTab) {
    if (!FView)
        return;
    // UpdateView leaves no tab selected; ShowFile then picks one, and does nothing for an index
    // past the last tab.
    FView->UpdateView();
    FView->ShowFile(showTab);
}

void ProjectManager::ClearView() {
    if (FView)
        FView->ClearView();
}

void ProjectManager::ReleasePOUs() {
    FProject.POUList.clear(); // each descriptor owns its text, lists and code
    FProject.TypeList.clear();
    FProject.Identifiers.clear();
    // The library POUs go with the list, so the offset is reset until LoadLibrary counts them
    // again.
    FLibCount = 0;
}

void ProjectManager::LoadLibrary() {
    if (FServices.LoadStdFBs) {
        // A library error is shown but does not stop the project from opening.
        try {
            FServices.LoadStdFBs(FProject);
        } catch (const std::exception& e) {
            Message(e.what());
        }
    }
    // The library POUs are the head of the list; a library that failed half way still
    // leaves its POUs there, and the tab offset follows what is actually loaded.
    FLibCount = int(FProject.POUList.size());
}

void ProjectManager::ResetSoftPLC() {
    if (FServices.ResetSoftPLC)
        FServices.ResetSoftPLC();
}

void ProjectManager::Message(const std::string& text) {
    FPrompts.ShowMessage(text);
}

std::string ProjectManager::ProjectTitle() const {
    // The bare title is shown only when no project exists at all.
    if (FProject.FileType == TFileType::FTNONE && FProject.FileName.empty())
        return APPLICATION_TITLE;
    return std::string(APPLICATION_TITLE) + " - " + FProject.FileName;
}

void ProjectManager::UpdProjectTitle() {
    if (FServices.SetTitle)
        FServices.SetTitle(ProjectTitle());
}

// ---------------------------------------------------------------------------------------------
// Projects

void ProjectManager::NewProject() {
    // The counter is used before it is incremented, so the first new project is "project00.plp".
    NewProjectNamed(GeneratedName("project", UnnamedProjects, ".plp"), false);
    ++UnnamedProjects;
}

void ProjectManager::NewProjectNamed(const std::string& AName, bool NameValid) {
    // The view is cleared before ReleasePOUs, because leaving the tab writes into its POU.
    ClearView();
    FProject.FileType = TFileType::FTPLC;
    FProject.FileName = AName;
    FBreakpoints.Clear();
    FWatchNames.clear();
    FProject.FNameValid = NameValid;
    FProject.MainPOU = -1;
    ReleasePOUs();
    // The library must load before NewFile, so the new file lands after the library POUs and
    // becomes file 0.
    LoadLibrary();
    UpdProjectTitle();
    NewFile();
    // NewFile marks the project modified; a fresh project starts unmodified.
    FProject.Modified = false;
    RebuildView(0);
    ResetSoftPLC();
}

bool ProjectManager::OpenProject(const std::string& AFileName) {
    std::error_code ec;
    // The file is checked before the current project is touched, so a failed open leaves it as it
    // was.
    if (!fs::exists(AFileName, ec)) {
        Message("File '" + AFileName + "' not found!");
        return false;
    }
    TProjectFileData data;
    std::string error;
    if (!ReadProjectFile(AFileName, data, error) || !IsKnownProjectID(data.ID)) {
        Message("The file '" + AFileName + "' is not a valid PLC Project File.");
        return false;
    }

    ClearView();
    FProject.FileType = TFileType::FTPLC;
    FProject.FileName = AFileName;
    FProject.FNameValid = true;
    FProject.MainPOU = -1;
    ReleasePOUs();
    LoadLibrary();

    bool caseMismatch = false;
    FSkippedFiles.clear();
    for (const std::string& stored : data.Files) {
        if (stored.empty())
            continue;
        // Stored paths may be relative and use '\'; they become absolute against this project
        // file.
        std::string v = ResolveProjectPath(stored, AFileName);
        size_t before = FProject.POUList.size();
        OpenFile(v);
        // OpenFile adds no POU when the file cannot be found or read; those paths are collected
        // for the caller.
        if (FProject.POUList.size() == before)
            FSkippedFiles.push_back(v);
        // The short-circuit means back() is read only when a POU was added. A different spelling
        // means FindOnDisk matched another letter case.
        if (FProject.POUList.size() == before || FProject.POUList.back()->FileName != v)
            caseMismatch = true;
    }
    // OpenFile sets Modified for every file; it is reset here, except after a case mismatch, so a
    // save stores the names as found on disk.
    FProject.Modified = caseMismatch;
    if (!LoadBreakpoints(AFileName, FBreakpoints, error))
        FBreakpoints.Clear();
    std::string plp;
    // The watch list is read from the project file's text; a read error gives an empty list.
    FWatchNames = ReadFileBytes(AFileName, plp, error) ? ReadWatchNames(plp) : std::vector<std::string>{};
    // MainPOU is set by OpenFile when it meets the first PROGRAM.
    if (FProject.MainPOU == -1)
        Message("ERROR: This Project has no Main-POU. It will not run correctly.");
    UpdProjectTitle();
    RebuildView(0);
    ResetSoftPLC();
    return true;
}

bool ProjectManager::SaveProject() {
    std::string name;
    if (FProject.FNameValid) {
        name = FProject.FileName;
    } else {
        // The dialog comes before any file is saved, so cancelling it saves nothing.
        auto chosen = FPrompts.ChooseFile(FileDialogDesc(TFileDialogKind::SaveProject), FProject.FileName);
        if (!chosen)
            return false;
        name = *chosen;
    }
    for (int i = 0; i < FileCount(); ++i)
        if (!SaveFile(i))
            return false;
    return SaveProjectAs(name);
}

bool ProjectManager::SaveProjectAs(const std::string& AFileName) {
    std::vector<std::string> files;
    for (const auto& pou : FProject.POUList)
        if (!pou->FileName.empty())
            files.push_back(pou->FileName);
    std::string error;
    // The project file is written first: WriteWatchNames goes through WriteProjectSection, which
    // needs an existing file at a new path.
    if (!WriteProjectFile(AFileName, files, error) ||
        !WriteBreakpointsSection(AFileName, FBreakpoints, error) ||
        !WriteWatchNames(AFileName, FWatchNames, error)) {
        Message("Cannot save project file '" + AFileName + "': " + error);
        return false;
    }
    FProject.FileName = AFileName;
    FProject.Modified = false;
    FProject.FNameValid = true;
    UpdProjectTitle();
    RebuildView(CurrentTab());
    return true;
}

bool ProjectManager::CanCloseProject() {
    bool result = true;
    // There is no break, so every modified file is asked about even after a Cancel; any Cancel or
    // failed save makes the result false.
    for (int i = 0; i < FileCount(); ++i)
        if (!CanCloseFile(i))
            result = false;
    if (FProject.Modified) {
        switch (FPrompts.AskSave("Save changes to project '" + FProject.FileName + "'?")) {
        case TSaveAnswer::Yes:
            if (!SaveProject())
                result = false;
            break;
        case TSaveAnswer::No:
            break;
        case TSaveAnswer::Cancel:
            result = false;
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Files

void ProjectManager::NewFile() {
    auto pou = std::make_unique<TPOUDesc>();
    std::string name = GeneratedName("noname", UnnamedFiles, ".il");
    fs::path dir = fs::path(FProject.FileName).parent_path();
    // The new file goes into the project's folder. A bare project name such as "project00.plp" has
    // no folder, so the bare file name is used.
    pou->FileName = dir.empty() ? name : (dir / name).string();
    ++UnnamedFiles;
    FProject.POUList.push_back(std::move(pou));
    FProject.Modified = true;
    RebuildView(FileCount() - 1);
}

bool ProjectManager::OpenFile(const std::string& AFileName) {
    // A missing file returns false without a message; OpenProject reports such files through
    // FSkippedFiles.
    std::optional<std::string> found = FindOnDisk(AFileName);
    if (!found)
        return false;
    TTextFile text;
    std::string error;
    if (!ReadTextFile(*found, text, error)) {
        Message("Cannot read file '" + *found + "': " + error);
        return false;
    }
    auto pou = std::make_unique<TPOUDesc>();
    pou->FileName = *found;
    pou->FNameValid = true;
    pou->POUText = std::move(text.Lines);
    // The file's line-end style is kept for saving.
    pou->CRLF = text.LineEnd == TLineEnd::CRLF;
    if (FServices.GetPOUName)
        pou->POUName = FServices.GetPOUName(pou->POUText);
    if (FServices.GetPOUType)
        pou->POUType = FServices.GetPOUType(pou->POUText);
    bool program = pou->POUType == PTPROGRAM;
    FProject.POUList.push_back(std::move(pou));
    FProject.Modified = true;
    if (program) {
        if (FProject.MainPOU == -1)
            FProject.MainPOU = int32_t(FProject.POUList.size() - 1);
        else
            Message("There is more than one PROGRAM-POU. The first one will be used as the Main POU.");
    }
    RebuildView(FileCount() - 1);
    return true;
}

void ProjectManager::RemoveFile(int FileNo) {
    FileNo = ResolveFileNo(FileNo);
    if (FileNo < 0)
        return;
    int shown = CurrentTab();
    // Example: current tab 3, removing file 1 gives 2, the same file. Removing the current file
    // keeps its index, which then shows the next file, or nothing when it was last.
    if (shown > FileNo)
        --shown; // keep showing the same file
    // Leave the current tab while its POU still exists: the leave step writes into it.
    ClearView();
    int index = FileNo + FLibCount;
    FProject.POUList.erase(FProject.POUList.begin() + index);
    // Keep MainPOU pointing at a live POU: the first PROGRAM left, or -1.
    if (FProject.MainPOU == index) {
        FProject.MainPOU = -1;
        for (int i = FLibCount; i < int(FProject.POUList.size()); ++i)
            if (FProject.POUList[size_t(i)]->POUType == PTPROGRAM) {
                FProject.MainPOU = i;
                break;
            }
    } else if (FProject.MainPOU > index) {
        --FProject.MainPOU;
    }
    FProject.Modified = true;
    // A project always keeps at least one file: removing the last one adds a new file at index 0.
    if (FileCount() == 0) {
        NewFile();
        shown = 0;
    }
    RebuildView(shown);
}

bool ProjectManager::SaveFile(int FileNo) {
    FileNo = ResolveFileNo(FileNo);
    if (FileNo < 0)
        return true;
    TPOUDesc* pou = FilePOU(FileNo);
    std::string name;
    if (pou->FNameValid) {
        name = pou->FileName;
    } else {
        auto chosen = FPrompts.ChooseFile(FileDialogDesc(TFileDialogKind::SaveFile), pou->FileName);
        if (!chosen)
            return false;
        name = *chosen;
    }
    return SaveFileAs(FileNo, name);
}

bool ProjectManager::SaveFileAs(int FileNo, const std::string& AFileName) {
    FileNo = ResolveFileNo(FileNo);
    if (FileNo < 0)
        return false;
    TPOUDesc* pou = FilePOU(FileNo);
    // Only the current tab's text can be newer than its POU; other tabs copied theirs when they
    // were left.
    if (FileNo == CurrentTab())
        TakeEditorText(*pou);
    std::string error;
    if (!WriteFileAtomic(AFileName, JoinLines(pou->POUText, pou->CRLF ? TLineEnd::CRLF : TLineEnd::LF),
                         error)) {
        Message("Cannot save file '" + AFileName + "': " + error);
        return false;
    }
    if (pou->FileName != AFileName) {
        // On a new name, the breakpoints move with the file, and the project is marked modified
        // because it lists file names.
        FBreakpoints.RenameFile(pou->FileName, AFileName);
        pou->FileName = AFileName;
        FProject.Modified = true;
    }
    pou->Modified = false;
    pou->FNameValid = true;
    RebuildView(CurrentTab());
    return true;
}

bool ProjectManager::CanCloseFile(int FileNo) {
    FileNo = ResolveFileNo(FileNo);
    if (FileNo < 0)
        return true;
    TPOUDesc* pou = FilePOU(FileNo);
    if (FileNo == CurrentTab())
        TakeEditorText(*pou);
    if (!pou->Modified)
        return true;
    switch (FPrompts.AskSave("Save changes to file '" + pou->FileName + "'?")) {
    case TSaveAnswer::Yes:
        // Yes succeeds only if the save does; cancelling its dialog keeps the file open.
        return SaveFile(FileNo);
    case TSaveAnswer::No:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

int ProjectManager::FindOpenFile(const std::string& path) const {
    // Normalized absolute names are compared first, without touching the disk.
    const std::string wanted = ExpandFileName(path);
    for (int i = 0; i < FileCount(); ++i) {
        const TPOUDesc& pou = *FProject.POUList[size_t(i + FLibCount)];
        if (pou.FileName.empty())
            continue;
        if (ExpandFileName(pou.FileName) == wanted)
            return i;
        std::error_code ec;
        // Only for files that exist on disk: equivalent also matches links and other spellings of
        // one file. An error, such as a missing path, is skipped.
        if (pou.FNameValid && fs::equivalent(pou.FileName, path, ec) && !ec)
            return i;
    }
    return -1;
}

bool ProjectManager::CanRemoveFile(int FileNo) {
    FileNo = ResolveFileNo(FileNo);
    if (FileNo < 0)
        return true;
    TPOUDesc* pou = FilePOU(FileNo);
    if (FileNo == CurrentTab())
        TakeEditorText(*pou);
    if (!pou->Modified)
        return true;
    // Same steps as CanCloseFile, with the prompt that offers Discard.
    switch (FPrompts.AskSaveOrDiscard("Save changes to file '" + pou->FileName +
                                      "' before removing it from the project?")) {
    case TSaveAnswer::Yes:
        return SaveFile(FileNo);
    case TSaveAnswer::No:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Crash recovery

TRecoverySnapshot ProjectManager::TakeSnapshot() const {
    TRecoverySnapshot s;
    s.ProjectFile = FProject.FileName;
    s.ProjectNameValid = FProject.FNameValid;
    s.ProjectModified = FProject.Modified;
    const int current = CurrentTab();
    s.CurrentTab = current;
    for (int i = 0; i < FileCount(); ++i) {
        const TPOUDesc& pou = *FProject.POUList[size_t(i + FLibCount)];
        TRecoveryFile f;
        f.FileName = pou.FileName;
        f.NameValid = pou.FNameValid;
        f.CRLF = pou.CRLF;
        // The editor's text is read without being copied into the POU, since this method is const.
        const bool inEditor = i == current && FView && FView->EditorModified();
        f.Modified = pou.Modified || inEditor;
        if (f.Modified)
            f.Lines = inEditor ? FView->EditorLines() : pou.POUText;
        s.Files.push_back(std::move(f));
    }
    return s;
}

namespace {
// The counter of a generated name such as "noname07.il" (7), or -1.
int GeneratedCounter(const std::string& path, const std::string& prefix, const std::string& ext) {
    const std::string name = fs::path(path).filename().string();
    // Exact length and case: "noname07.il" is 6+2+3 characters and gives 7, while "noname7.il"
    // gives -1.
    if (name.size() != prefix.size() + 2 + ext.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + 2, ext.size(), ext) != 0)
        return -1;
    const char a = name[prefix.size()], b = name[prefix.size() + 1];
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
        return -1;
    return (a - '0') * 10 + (b - '0');
}
} // namespace

void ProjectManager::RestoreSnapshot(const TRecoverySnapshot& s) {
    ClearView();
    FProject.FileType = TFileType::FTPLC;
    FProject.FileName = s.ProjectFile;
    FProject.FNameValid = s.ProjectNameValid;
    FProject.MainPOU = -1;
    FBreakpoints.Clear();
    ReleasePOUs();
    LoadLibrary();
    std::string error;
    // Breakpoints are loaded only for a project that exists on disk under that name.
    if (s.ProjectNameValid && !LoadBreakpoints(s.ProjectFile, FBreakpoints, error))
        FBreakpoints.Clear();
    if (!s.ProjectNameValid) {
        const int n = GeneratedCounter(s.ProjectFile, "project", ".plp");
        if (n >= 0 && UnnamedProjects % 100 <= n)
            UnnamedProjects += n - UnnamedProjects % 100 + 1;
    }
    bool changed = s.ProjectModified;
    for (const TRecoveryFile& f : s.Files) {
        if (!f.Modified) {
            // Unchanged files come from disk as they are now.
            if (!OpenFile(f.FileName))
                changed = true;
            continue;
        }
        auto pou = std::make_unique<TPOUDesc>();
        pou->FileName = f.FileName;
        pou->FNameValid = f.NameValid;
        pou->CRLF = f.CRLF;
        pou->POUText = f.Lines;
        pou->Modified = true;
        if (FServices.GetPOUName)
            pou->POUName = FServices.GetPOUName(pou->POUText);
        if (FServices.GetPOUType)
            pou->POUType = FServices.GetPOUType(pou->POUText);
        if (pou->POUType == PTPROGRAM && FProject.MainPOU == -1)
            FProject.MainPOU = int32_t(FProject.POUList.size());
        if (!f.NameValid) {
            const int n = GeneratedCounter(f.FileName, "noname", ".il");
            // Same rule as for the project counter, so a new file does not reuse a restored noname
            // name.
            if (n >= 0 && UnnamedFiles % 100 <= n)
                UnnamedFiles += n - UnnamedFiles % 100 + 1;
        }
        FProject.POUList.push_back(std::move(pou));
    }
    // Keeps the one-file rule; the project then differs from the snapshot.
    if (FileCount() == 0) {
        NewFile();
        changed = true;
    }
    FProject.Modified = changed;
    UpdProjectTitle();
    // FileCount is at least 1 here, so the clamp range is valid; a snapshot tab of -1 shows file
    // 0.
    RebuildView(std::clamp(s.CurrentTab, 0, FileCount() - 1));
    ResetSoftPLC();
}

bool ProjectManager::OfferRecovery(TRecoveryStore& store) {
    // The first restored snapshot ends the loop; later ones stay for the next start.
    for (const std::string& path : store.Orphans()) {
        TRecoverySnapshot s;
        std::string error;
        if (!TRecoveryStore::Load(path, s, error)) {
            Message("The recovery file '" + path + "' cannot be read (" + error + "); it is removed.");
            TRecoveryStore::Remove(path);
            continue;
        }
        // Snapshots without unsaved text are removed without asking.
        if (!s.HasUnsavedText()) {
            TRecoveryStore::Remove(path);
            continue;
        }
        std::string files;
        for (const TRecoveryFile& f : s.Files)
            if (f.Modified)
                files += "\n  " + fs::path(f.FileName).filename().string();
        const std::string question = "Korvo was not closed properly. Unsaved changes of project '" +
                                     s.ProjectFile + "' were kept:" + files + "\n\nRestore them?";
        switch (FPrompts.AskRestore(question)) {
        case TSaveAnswer::Yes:
            RestoreSnapshot(s);
            TRecoveryStore::Remove(path);
            return true;
        case TSaveAnswer::No:
            TRecoveryStore::Remove(path);
            break;
        // Cancel keeps the recovery file for the next start, as AskRestore describes.
        case TSaveAnswer::Cancel:
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Command line and command handlers

void ProjectManager::RestoreDesktop(const std::vector<std::string>& args) {
    // No argument or several arguments start a new project.
    if (args.size() != 1) {
        NewProject();
        return;
    }
    const std::string& arg = args[0];
    std::string ext = LowerExtension(arg);
    if (ext == ".plp") {
        // A project that cannot be opened leaves a new one, never an empty window.
        if (!OpenProject(ExpandFileName(arg)))
            NewProject();
    } else if (ext == ".il") {
        // NewProject adds a generated file as file 0 and OpenFile appends the given one, so
        // RemoveFile(0) leaves it alone. If OpenFile fails, the removal adds a fresh file instead.
        NewProject();
        OpenFile(ExpandFileName(arg));
        RemoveFile(0);
    } else {
        std::string upper = UpperCase(arg);
        // The error-log switches are the only other argument the program knows.
        if (upper != "/LOG" && upper != "/ERRORLOG")
            Message("Error: File specified on commandline isn't plp or il: " + arg);
        NewProject();
    }
}

void ProjectManager::OnNewProject() {
    if (CanCloseProject())
        NewProject();
}

void ProjectManager::OnOpenProject() {
    // The dialog comes before the close check, so cancelling it leaves the current project
    // untouched.
    auto chosen = FPrompts.ChooseFile(FileDialogDesc(TFileDialogKind::OpenProject), "");
    if (chosen && CanCloseProject())
        OpenProject(*chosen);
}

void ProjectManager::OnSaveProject() {
    SaveProject();
}

void ProjectManager::OnSaveProjectAs() {
    bool valid = FProject.FNameValid;
    // Clearing the flag makes SaveProject show the dialog. It is put back after a cancel or
    // failure; on success SaveProjectAs sets it.
    FProject.FNameValid = false;
    if (!SaveProject())
        FProject.FNameValid = valid;
}

void ProjectManager::OnAddNewFile() {
    NewFile();
}

void ProjectManager::OnAddOpenFile() {
    auto chosen = FPrompts.ChooseFile(FileDialogDesc(TFileDialogKind::OpenFile), "");
    if (!chosen)
        return;
    // A second tab on the same file would save the two texts over each other.
    const int open = FindOpenFile(*chosen);
    if (open >= 0) {
        if (FView)
            FView->ShowFile(open);
        return;
    }
    OpenFile(*chosen);
}

void ProjectManager::OnRemoveCloseFile() {
    // -1 stands for the current tab in both calls.
    if (CanRemoveFile(-1))
        RemoveFile(-1);
}

void ProjectManager::OnSaveFile() {
    SaveFile(-1);
}

void ProjectManager::OnSaveFileAs() {
    int tab = ResolveFileNo(-1);
    if (tab < 0)
        return;
    // The dialog is preset with the current file's name; SaveFileAs resolves -1 to the same tab
    // again.
    auto chosen = FPrompts.ChooseFile(FileDialogDesc(TFileDialogKind::SaveFile), FilePOU(tab)->FileName);
    if (chosen)
        SaveFileAs(-1, *chosen);
}

} // namespace korvo
