// korvo: the IDE's main routine. Title, error log, window system, splash, the windows of the
// start sequence and the command line, the event loop, and the log closed at the end.
#include "dialogs/splash.h"
#include "log/error_log.h"
#include "mainwindow/main_window.h"
#include "mainwindow/start_sequence.h"
#include "project/project_manager.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSettings>

int main(int argc, char* argv[]) {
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
    if (!logNotice.empty())
        mainForm->Prompts().ShowMessage(logNotice);

    splash->close();
    mainForm->show();
    // Unsaved texts of a session that crashed: offered once the window is up.
    mainForm->OfferRecovery();
    const int rc = QApplication::exec();
    mainForm.reset();
    korvo::CloseErrorLog();
    return rc;
}
