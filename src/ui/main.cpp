// korvo: the IDE's main routine. Title, error log, window system, splash, the windows of the
// start sequence and the command line, the event loop, and the log closed at the end.
#include "dialogs/splash.h"
#include "help/help_controller.h"
#include "log/error_log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/start_sequence.h"
#include "project/project_manager.h"
#include "visualization/vis_window.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kUsage =
    "usage: korvo [FILE]\n"
    "\n"
    "Korvo is a development environment and simulator for PLC programs in IEC 61131-3\n"
    "Instruction List: edit the IL files of a project, compile them and run them cycle by\n"
    "cycle or step by step on a soft PLC, watched by a watch window and a logic analyzer\n"
    "and driven by animated plant models.\n"
    "\n"
    "FILE is a project (.plp) or a single IL file (.il) to open; without it, Korvo starts\n"
    "with a new project.\n"
    "\n"
    "options:\n"
    "  /LOG, /ERRORLOG  (instead of FILE) write a start-up diary to ERRORLOG.TXT next to\n"
    "                   the program, or in the user's state folder when that is read-only\n"
    "  --help           this text\n"
    "  --version        program version\n"
    "\n"
    "The standard Qt options, for example -style NAME, are accepted as well.\n"
    "The manual opens from the Help menu or with F1; the command-line tool is korvo-cli.\n";

// --help and --version answer without a window system, so they also work where there is none
// (the manual pages are made from them at build time). -1: neither was asked for.
int InfoOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvo %s\n", KORVO_VERSION);
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int rc = InfoOption(argc, argv); rc >= 0)
        return rc;
    QApplication::setApplicationName(QString::fromLatin1(korvo::APPLICATION_TITLE));
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string logNotice = korvo::InitErrorLog(args);

    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(KORVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("korvo"));
    // Every size the program was built with (src/ui/CMakeLists.txt); Qt picks one per use.
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& name : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(name));
    QApplication::setWindowIcon(icon);

    auto* splash = new korvo::ui::TSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    QStringList qargs = QApplication::arguments();
    qargs.removeFirst();
    std::unique_ptr<korvo::ui::TMainForm> mainForm = korvo::ui::CreateMainWindows(qargs);
    QSettings settings(QStringLiteral("korvo"), QStringLiteral("korvo"));
    mainForm->UseSettings(&settings);
    mainForm->EnableRecovery(korvo::ui::TMainForm::DefaultRecoveryFolder());
    // Opening a plant offers its exercise page in the help window.
    korvo::ui::SetExercisePageViewer([form = mainForm.get()](const QString& page) {
        if (korvo::ui::THelpController* help = form->Help())
            help->ShowManualPage(page);
    });
    if (!logNotice.empty())
        mainForm->Prompts().ShowMessage(logNotice);

    splash->close();
    mainForm->show();
    // Unsaved texts of a session that crashed: offered once the window is up.
    mainForm->OfferRecovery();
    const int rc = QApplication::exec();
    korvo::ui::SetExercisePageViewer(nullptr);
    mainForm.reset();
    korvo::CloseErrorLog();
    return rc;
}
