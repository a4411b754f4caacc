// The recovery file reader. Input: a recovery file. A file that reads must write back to the
// same text's meaning (read, write, read again gives equal snapshots), and restoring it (file
// names moved into a scratch folder) must leave a usable project.
#include "fuzz_common.h"
#include "project/project_manager.h"
#include "project/recovery.h"

using namespace korvo;

namespace {

// Prompt handler for ProjectManager that shows nothing, answers No to every save question and
// picks no file, so no call can wait on a person.
class TPrompts : public IProjectPrompts {
public:
    void ShowMessage(const std::string&) override {}
    TSaveAnswer AskSave(const std::string&) override { return TSaveAnswer::No; }
    std::optional<std::string> ChooseFile(const TFileDialogDesc&, const std::string&) override {
        return std::nullopt;
    }
};

// Compares the fields a format-then-parse must keep. Line text is compared only for files marked
// modified; for the others, snapshots whose Lines differ still count as equal.
bool Same(const TRecoverySnapshot& a, const TRecoverySnapshot& b) {
    if (a.ProjectFile != b.ProjectFile || a.ProjectNameValid != b.ProjectNameValid ||
        a.ProjectModified != b.ProjectModified || a.CurrentTab != b.CurrentTab ||
        a.Files.size() != b.Files.size())
        return false;
    for (size_t i = 0; i < a.Files.size(); ++i) {
        const TRecoveryFile &x = a.Files[i], &y = b.Files[i];
        if (x.FileName != y.FileName || x.NameValid != y.NameValid || x.Modified != y.Modified ||
            x.CRLF != y.CRLF || (x.Modified && x.Lines != y.Lines))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TRecoverySnapshot s;
    std::string error;
    // A refused snapshot must carry a reason; an empty error aborts.
    if (!ParseRecoverySnapshot(text, s, error)) {
        if (error.empty()) {
            std::fprintf(stderr, "fuzz: refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    TRecoverySnapshot back;
    // Round trip: formatting the parsed snapshot and parsing the result must succeed and give a
    // snapshot Same accepts.
    if (!ParseRecoverySnapshot(FormatRecoverySnapshot(s), back, error) || !Same(s, back)) {
        std::fprintf(stderr, "fuzz: recovery snapshot does not survive writing: %s\n", error.c_str());
        std::abort();
    }
    // Snapshots with more than 20 files end here, after the round-trip check, without being
    // restored.
    if (s.Files.size() > 20)
        return 0;
    const std::filesystem::path dir = fuzz::ScratchDir("recovery");
    // Every path is moved into the scratch folder, p.plp for the project and f0.il, f1.il... by
    // index, so restoring touches only files there.
    s.ProjectFile = (dir / "p.plp").string();
    for (size_t i = 0; i < s.Files.size(); ++i)
        s.Files[i].FileName = (dir / ("f" + std::to_string(i) + ".il")).string();
    TPrompts prompts;
    TProjectServices services;
    // An empty loader, so the new project gets no standard function blocks.
    services.LoadStdFBs = [](TProjectDesc&) {};
    ProjectManager pm(prompts, services);
    pm.NewProject();
    pm.RestoreSnapshot(s);
    // Whatever number of files the snapshot listed, the restored project must hold at least one.
    if (pm.FileCount() < 1) {
        std::fprintf(stderr, "fuzz: restored project without a file\n");
        std::abort();
    }
    (void)pm.TakeSnapshot();
    return 0;
}
