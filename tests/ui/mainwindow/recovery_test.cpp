// No lost edits in the IDE: a program killed while a file holds unsaved text leaves a recovery
// file that the next start restores; a cancelled exit keeps the change bars of unsaved lines
// yellow; adding an open file again shows its tab; removing a file with unsaved text asks.
//
// The crash test runs this program a second time as the "crashing" IDE (KORVO_RECOVERY_CHILD
// set): it types into a file, waits for the recovery file and reports; the test kills it.
#include "ui_test_support.h"

#include "project/recovery.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <iostream>

using namespace korvo;
using namespace korvo::uitest;

namespace {

const QByteArray MainIL = "PROGRAM main\nVAR\n  x : INT\nEND_VAR\n  LD x\n  ST x\nEND_PROGRAM\n";

// The child: a real IDE on the project, typing, then waiting to be killed.
int ChildMain() {
    const QString folder = qEnvironmentVariable("KORVO_RECOVERY_CHILD");
    const QString plp = qEnvironmentVariable("KORVO_RECOVERY_PROJECT");
    TIde ide({plp});
    ide.Main->EnableRecovery(folder);
    ide.Main->RecoveryTimer().setInterval(200);
    ide.Main->show();
    ide.Edit().ShowFile(0);
    QsciScintilla* ed = ide.Edit().Editor();
    ed->setCursorPosition(4, 0);
    QTest::keyClicks(ed, "  ADD 1");
    QTest::keyClick(ed, Qt::Key_Return);
    const std::string file = ide.Main->Recovery()->SessionFile();
    for (int i = 0; i < 200 && !QFileInfo::exists(QString::fromStdString(file)); ++i)
        QTest::qWait(25);
    std::cout << (QFileInfo::exists(QString::fromStdString(file)) ? "ready " : "no-file ") << file
              << std::endl;
    for (;;)
        QTest::qWait(100); // until killed
}

bool HasMarker(QsciScintilla* ed, int line, int marker) {
    return (ed->markersAtLine(line) & (1u << marker)) != 0;
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
    TScratch scratch;
    QString plp;

private Q_SLOTS:
    void initTestCase() {
        scratch.Write("main.il", MainIL);
        scratch.Write("other.il", "FUNCTION_BLOCK other\nEND_FUNCTION_BLOCK\n");
        plp = scratch.Write("p.plp", "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=main.il\n");
    }

    void killedProgramsTextIsRestoredAtTheNextStart() {
        const QString folder = scratch.Path("state/korvo/recovery");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVO_RECOVERY_CHILD"), folder);
        env.insert(QStringLiteral("KORVO_RECOVERY_PROJECT"), plp);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(10000));
        QByteArray out;
        for (int i = 0; i < 300 && !out.contains('\n'); ++i) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.startsWith("ready "), out.constData());
        // A crash: no chance to clean up.
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QFile(scratch.Path("main.il")).size(), qint64(MainIL.size())); // nothing saved

        // The next start offers it; Restore brings the text back, unsaved.
        TIde ide;
        ide.Main->EnableRecovery(folder);
        ide.Prompts.Answers = {TSaveAnswer::Yes};
        QVERIFY(ide.Main->OfferRecovery());
        QCOMPARE(ide.Prompts.Questions.size(), size_t(1));
        QVERIFY(QString::fromStdString(ide.Prompts.Questions[0]).contains(QStringLiteral("main.il")));
        QCOMPARE(ide.Project().FileName, plp.toStdString());
        QCOMPARE(ide.Edit().CurrentTab(), 0);
        QCOMPARE(ide.Edit().Editor()->text(4), QStringLiteral("  ADD 1\n"));
        QVERIFY(ide.Edit().TabModified(0));
        QCOMPARE(ide.Edit().SelPOU()->tabText(0), QStringLiteral("main.il*"));
        QVERIFY(ide.Main->windowTitle().endsWith(QLatin1Char('*')));
        // The crashed session's file is gone; this session keeps the text safe in its own.
        const QString crashed = QString::fromUtf8(out.mid(6).trimmed());
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(QFileInfo::exists(QString::fromStdString(ide.Main->Recovery()->SessionFile())));
        // Saving it leaves nothing to recover.
        QVERIFY(ide.Main->Projects().SaveFile(0));
        ide.Main->SaveRecovery();
        QVERIFY(!QFileInfo::exists(QString::fromStdString(ide.Main->Recovery()->SessionFile())));
        QVERIFY(QFile(scratch.Path("main.il")).size() > MainIL.size());
        scratch.Write("main.il", MainIL);
    }

    void editsReachTheRecoveryFileAndACleanExitRemovesIt() {
        const QString folder = scratch.Path("state2");
        TIde ide({plp});
        ide.Main->EnableRecovery(folder);
        ide.Main->show();
        ide.Edit().ShowFile(0);
        QVERIFY(!ide.Main->RecoveryTimer().isActive());
        QTest::keyClicks(ide.Edit().Editor(), "(* note *)");
        QVERIFY(ide.Main->RecoveryTimer().isActive()); // written a little after the last key
        const QString file = QString::fromStdString(ide.Main->Recovery()->SessionFile());
        QVERIFY(!QFileInfo::exists(file));
        ide.Main->RecoveryTimer().setInterval(10);
        ide.Main->RecoveryTimer().start();
        QTRY_VERIFY(QFileInfo::exists(file));
        TRecoverySnapshot s;
        std::string error;
        QVERIFY(TRecoveryStore::Load(file.toStdString(), s, error));
        QCOMPARE(s.Files.size(), size_t(1));
        QCOMPARE(s.Files[0].Lines[0], std::string("(* note *)PROGRAM main"));
        // Exit with Discard: the file goes; nothing is offered next time.
        ide.Prompts.Answers = {TSaveAnswer::No};
        QVERIFY(ide.Main->close());
        QVERIFY(!QFileInfo::exists(file));
        TRecoveryStore other(folder.toStdString());
        QVERIFY(other.Orphans().empty());
    }

    void cancelledExitKeepsChangeBarsYellow() {
        TIde ide({plp});
        ide.Main->show();
        ide.Edit().ShowFile(0);
        QsciScintilla* ed = ide.Edit().Editor();
        ed->setCursorPosition(4, 0);
        QTest::keyClicks(ed, "  ADD 2");
        QTest::keyClick(ed, Qt::Key_Return);
        QVERIFY(HasMarker(ed, 4, ui::TEditForm::MarkChanged));
        ide.Prompts.Answers = {TSaveAnswer::Cancel};
        QVERIFY(!ide.Main->close());
        QVERIFY2(HasMarker(ed, 4, ui::TEditForm::MarkChanged), "unsaved line lost its yellow bar");
        QVERIFY(!HasMarker(ed, 4, ui::TEditForm::MarkSaved));
        QCOMPARE(ide.Edit().SelPOU()->tabText(0), QStringLiteral("main.il*"));
        // Answering No lets it close.
        ide.Prompts.Answers = {TSaveAnswer::No};
        QVERIFY(ide.Main->close());
    }

    void addingAnOpenFileAgainShowsItsTab() {
        TIde ide({plp});
        ide.Prompts.Files = {scratch.Path("other.il").toStdString()};
        ide.Main->Projects().OnAddOpenFile();
        QCOMPARE(ide.Edit().TabCount(), 2);
        ide.Edit().ShowFile(0);
        QTest::keyClicks(ide.Edit().Editor(), "X");
        ide.Prompts.Files = {scratch.Path("./main.il").toStdString()};
        ide.Main->Projects().OnAddOpenFile();
        QCOMPARE(ide.Edit().TabCount(), 2);
        QCOMPARE(ide.Edit().CurrentTab(), 0);
        QVERIFY(ide.Edit().Editor()->text(0).startsWith(QLatin1Char('X'))); // the edit is still there
    }

    void removingAFileWithUnsavedTextAsksSaveDiscardCancel() {
        TIde ide({plp});
        ide.Edit().ShowFile(0);
        QTest::keyClicks(ide.Edit().Editor(), "Y");
        ide.Prompts.Answers = {TSaveAnswer::Cancel};
        ide.Main->Projects().OnRemoveCloseFile();
        QCOMPARE(ide.Prompts.Questions.size(), size_t(1));
        QVERIFY(QString::fromStdString(ide.Prompts.Questions[0]).contains(QStringLiteral("before removing")));
        QCOMPARE(ide.Edit().TabCount(), 1);
        QVERIFY(ide.Edit().TabModified(0));
        ide.Prompts.Answers = {TSaveAnswer::No};
        ide.Main->Projects().OnRemoveCloseFile();
        QCOMPARE(ide.Edit().SelPOU()->tabText(0), QStringLiteral("noname01.il"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KORVO_RECOVERY_CHILD"))
        return ChildMain();
    TestRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "recovery_test.moc"
