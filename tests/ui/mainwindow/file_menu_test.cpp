// The File menu as an everyday tool: recent projects (ten, newest first, kept in the settings,
// missing ones dropped with a message), the standard shortcuts, '*' in the caption while
// anything is unsaved, and file dialogs that start in the project's folder.
#include "ui_test_support.h"

#include <Qsci/qsciscintilla.h>

#include <QFileDialog>
#include <QMenu>
#include <QSettings>
#include <QTimer>

using namespace korvo;
using namespace korvo::uitest;

namespace {
const QByteArray Plp = "[COMMON]\nID=MERLO19\nPOUCOUNT=1\n\n[POUFILENAMES]\nPOU0=main.il\n";
const QByteArray MainIL = "PROGRAM main\nVAR\n  x : INT\nEND_VAR\n  LD x\n  ST x\nEND_PROGRAM\n";
} // namespace

class TestFileMenu : public QObject {
    Q_OBJECT
    TScratch scratch;

    // Writes pN/main.il and pN/pN.plp into scratch and returns the project's path. The tests call
    // it again with the same number and compare the result against list entries, so they rely on
    // it giving back the same path each time; each call also rewrites both files.
    QString Project(int i) {
        const QString dir = QStringLiteral("p%1/").arg(i);
        scratch.Write(dir + QStringLiteral("main.il"), MainIL);
        return scratch.Write(dir + QStringLiteral("p%1.plp").arg(i), Plp);
    }

private Q_SLOTS:
    // Trace: p0 comes from the command line and p1 to p11 are opened after it, so newest first the
    // list is p11 down to p2, with p1 and p0 pushed out. Opening p5 again moves it to the top
    // without a duplicate, which gives p5, p11, p10, p9, p8, p7, p6, p4, p3, p2: ten entries.
    void recentProjectsKeepTenNewestFirst() {
        // The settings live in an INI file in scratch, so the second TIde below reads what the
        // first one wrote.
        QSettings settings(scratch.Path(QStringLiteral("recent.conf")), QSettings::IniFormat);
        {
            // The inner braces end this TIde before the next one is built, so the second IDE
            // starts only from the stored settings.
            TIde ide({Project(0)});
            ide.Main->UseSettings(&settings); // the command line's project is kept
            for (int i = 1; i <= 11; ++i)
                QVERIFY(ide.Main->Projects().OpenProject(Project(i).toStdString()));
            QVERIFY(ide.Main->Projects().OpenProject(Project(5).toStdString())); // again: to the top
            const QStringList recent = ide.Main->RecentProjects();
            QCOMPARE(recent.size(), 10);
            QCOMPARE(recent[0], Project(5));
            QCOMPARE(recent[1], Project(11));
            QVERIFY(!recent.contains(Project(0)) && !recent.contains(Project(1)));
            QCOMPARE(recent.count(Project(5)), 1);
        }
        // With no argument, this IDE's recent list can only come from the settings.
        TIde ide;
        ide.Main->UseSettings(&settings);
        QCOMPARE(ide.Main->RecentProjects().first(), Project(5));
        QMenu* menu = ide.Main->MenuRecentProjects();
        // The entry shows its position as the accelerator and only the file name, not the full
        // path.
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("&1  p5.plp"));
        // Entry 1 is p11 by the order traced above; opening it moves p11 to the top.
        menu->actions().at(1)->trigger(); // p11
        QCOMPARE(ide.Project().FileName, Project(11).toStdString());
        QCOMPARE(ide.Main->RecentProjects().first(), Project(11));
        // A project that is gone: a message, and it leaves the list.
        const QString gone = Project(9);
        QFile::remove(gone);
        ide.Main->OpenRecentProject(gone);
        // Only this failed open has produced a message. The current project stays p11.
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        QCOMPARE(ide.Prompts.Messages.back(), "File '" + gone.toStdString() + "' not found!");
        QVERIFY(!ide.Main->RecentProjects().contains(gone));
        QCOMPARE(ide.Project().FileName, Project(11).toStdString());
    }

    // ShowFile(0) makes main.il the editor's file, so typed keys edit it and set the '*' at the
    // end of the caption.
    void captionAndTabsShowUnsavedWork() {
        const QString plp = Project(20);
        TIde ide({plp});
        ide.Edit().ShowFile(0);
        QCOMPARE(ide.Main->windowTitle(), QStringLiteral("Korvo - ") + plp);
        QTest::keyClicks(ide.Edit().Editor(), "x");
        QCOMPARE(ide.Main->windowTitle(), QStringLiteral("Korvo - ") + plp + QLatin1Char('*'));
        // Ctrl+S writes the file: no star left.
        ide.Main->show();
        ide.Main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ide.Main.get()));
        QTest::keyClick(ide.Edit().Editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ide.Main->windowTitle(), QStringLiteral("Korvo - ") + plp);
        QCOMPARE(ide.Edit().SelPOU()->tabText(0), QStringLiteral("main.il"));
        QFile f(scratch.Path(QStringLiteral("p20/main.il")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // The saved file holds the editor text plus one trailing newline. Because "x" was typed,
        // it must also differ from the original MainIL.
        QCOMPARE(QString::fromUtf8(saved), ide.Edit().Editor()->text() + QLatin1Char('\n'));
        QVERIFY(saved != MainIL);
        // Ctrl+N adds a file: the project is changed.
        QTest::keyClick(ide.Edit().Editor(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(ide.Edit().TabCount(), 2);
        QVERIFY(ide.Main->windowTitle().endsWith(QLatin1Char('*')));
    }

    // Ctrl+S keeps the caret and the scroll position; the saved lines' bars turn green.
    void saveKeepsThePlaceAndGreensTheBars() {
        QByteArray longText = "PROGRAM main\nVAR\n  x : INT\nEND_VAR\n";
        for (int i = 0; i < 200; ++i)
            longText += "  LD x\n";
        longText += "END_PROGRAM\n";
        scratch.Write(QStringLiteral("p40/main.il"), longText);
        const QString plp = scratch.Write(QStringLiteral("p40/p40.plp"), Plp);
        TIde ide({plp});
        ide.Main->resize(800, 500);
        ide.Main->show();
        ide.Main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ide.Main.get()));
        ide.Edit().ShowFile(0);
        QsciScintilla* ed = ide.Edit().Editor();
        // Index 3 of "  LD x" is just after "  L". Typing "D" moves the caret to index 4, which is
        // the position Ctrl+S must keep.
        ed->setCursorPosition(150, 3);
        ed->ensureLineVisible(150);
        QTest::keyClicks(ed, "D");
        const int first = ed->firstVisibleLine();
        QVERIFY(first > 100);
        QTest::keyClick(ed, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!ide.Edit().TabModified(0));
        int line = 0, index = 0;
        ed->getCursorPosition(&line, &index);
        QCOMPARE(line, 150);
        QCOMPARE(index, 4);
        QCOMPARE(ed->firstVisibleLine(), first);
        // The markers come back as a bit mask with one bit per marker number. After saving, the
        // saved bit is set and the changed bit is cleared.
        QVERIFY(ed->markersAtLine(150) & (1u << ui::TEditForm::MarkSaved));
        QVERIFY(!(ed->markersAtLine(150) & (1u << ui::TEditForm::MarkChanged)));
    }

    // The real Qt dialogs: Add File opens in the project's folder.
    void fileDialogsStartInTheProjectFolder() {
        // CreateMainWindows is given nullptr for the prompts, so the real file dialog opens.
        const QString plp = Project(30);
        auto main = ui::CreateMainWindows({plp}, nullptr, LibraryPath(), false);
        QString shownDir;
        // OnAddOpenFile blocks inside the dialog's modal loop, so this timer runs while the dialog
        // is open. It records the dialog's folder and rejects it. If no modal file dialog is
        // active after 200 ms, shownDir stays empty and the comparison fails.
        QTimer::singleShot(200, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shownDir = d->directory().absolutePath();
                d->reject();
            }
        });
        main->Projects().OnAddOpenFile();
        QCOMPARE(shownDir, QFileInfo(plp).absolutePath());
        main.reset();
    }
};

// QTEST_MAIN creates the application and runs every private slot in the order they are declared.
QTEST_MAIN(TestFileMenu)
#include "file_menu_test.moc"
