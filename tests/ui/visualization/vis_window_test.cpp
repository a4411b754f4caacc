// Visualization windows in the IDE: the menus filled from the data folder, opening a plant from
// the menu, mouse presses on animated pictures writing the soft PLC's inputs, dragging with
// magnetic edges, the reset command, closing, and a missing file.
#include "ui_test_support.h"

#include "log/error_log.h"
#include "visualization/vis_window.h"

#include <ctime>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

using namespace korvo;
using namespace korvo::ui;
using namespace korvo::uitest;

namespace {

QStringList Captions(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->text();
    return out;
}

// Mouse events straight to a control, as the window system delivers them during a drag.
void Mouse(QWidget* w, QEvent::Type type, QPoint p) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Counts cycles (input phases), the first cycle whose input image holds %IX0.1, and paint events.
struct TRunCounter final : QObject, ISoftAGConnector {
    TSoftAG& AG;
    int Cycles = 0, SeenAt = -1, Paints = 0;
    explicit TRunCounter(TSoftAG& ag) : AG(ag) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
    void NotifyStep(TCycle was) override {
        if (was != DATAREAD)
            return;
        ++Cycles;
        if (SeenAt < 0 && (AG.GetMemory(FIRSTE) & 0x02))
            SeenAt = Cycles;
    }
    void NotifyModeChange() override {}
    void NotifyMemChange(int32_t, int32_t, int32_t, int32_t) override {}
    void NotifyCRChange() override {}
    void NotifyPOUChange() override {}
    void NotifyCycle() override {}
    void NotifyCodeChange() override {}
};

// Presses Run with the run timer at 1 ms and lets the event loop run for 1.5 s; prints the cycle
// and paint rates and the processor time the whole program used (what top shows). Returns the
// seconds measured; the program keeps running.
double RunAtOneMillisecond(TIde& ide, TRunCounter& counter, const char* what) {
    ide.Main->RunTimer().setInterval(1);
    ide.Main->ToolProgStart()->click();
    if (ide.PLC().FMode != MM_RUN)
        return 0;
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    QElapsedTimer wall;
    wall.start();
    counter.Cycles = counter.Paints = 0;
    QEventLoop loop; // not qWait: it sleeps 10 ms between its rounds
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(wall.nsecsElapsed()) * 1e-9;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    qInfo("%s, 1 ms clock, every view open: %.0f cycles/s, %.0f paints/s, %.1f %% of one core", what,
          double(counter.Cycles) / seconds, double(counter.Paints) / seconds, 100.0 * cpu / seconds);
    return seconds;
}

} // namespace

class TestVisWindow : public QObject {
    Q_OBJECT

    // Opens the plant of the menu entry with that caption; the new window or nullptr.
    static TVisWindow* OpenFromMenu(TIde& ide, const QString& caption) {
        const QList<TVisWindow*> before = OpenVisualizations(*ide.Main);
        for (QAction* a : ide.Main->SimPopupMenu()->actions())
            if (a->text() == caption)
                a->trigger();
        for (TVisWindow* s : OpenVisualizations(*ide.Main))
            if (!before.contains(s))
                return s;
        return nullptr;
    }

private Q_SLOTS:
    // The data folder next to the program's executable, as in the build.
    void initTestCase() { SetExecutableDir(std::string(KORVO_BIN_DIR) + "/"); }
    void cleanupTestCase() { SetExecutableDir(""); }

    // SimFiles is sorted by file name and each entry's tag is its index there; the menus show
    // the plants grouped by DATA/plants.ini, from easy to hard, under a section per level.
    void menusListThePlantsByLevelTaggedWithTheirFile() {
        TIde ide;
        const QStringList expected{QStringLiteral("Beginner"),
                                   QStringLiteral("Car park"),
                                   QStringLiteral("Garage door"),
                                   QStringLiteral("Star-delta motor starter"),
                                   QStringLiteral("Intermediate"),
                                   QStringLiteral("Bottle filling line"),
                                   QStringLiteral("Traffic light crossing"),
                                   QStringLiteral("Press with two-hand control"),
                                   QStringLiteral("Mixing tank"),
                                   QStringLiteral("Advanced"),
                                   QStringLiteral("Heated batch mixer")};
        QCOMPARE(Captions(ide.Main->SimPopupMenu()), expected);
        QCOMPARE(Captions(ide.Main->MenuExecuteProcesses()), expected);
        QCOMPARE(ide.Main->SimFiles.size(), 8);
        QVERIFY(ide.Main->SimFiles[0].endsWith(QStringLiteral("/bottling.sdf")));
        QVERIFY(ide.Main->SimFiles[2].endsWith(QStringLiteral("/crossing.sdf")));
        QVERIFY(ide.Main->SimFiles[7].endsWith(QStringLiteral("/tank.sdf")));
        for (QMenu* menu : {ide.Main->SimPopupMenu(), ide.Main->MenuExecuteProcesses()})
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                const int tag = a->data().toInt();
                QVERIFY(tag >= 0 && tag < ide.Main->SimFiles.size());
                QCOMPARE(QString::fromStdString(ReadSDFTitle(ide.Main->SimFiles[tag].toStdString(), nullptr)),
                         a->text());
            }
        QVERIFY(ide.Prompts.Messages.empty());
        QCOMPARE(PictureLibrary().FindAlias("TLIGHT") >= 0, true);
    }

    // With the help system's page viewer installed, opening a plant asks whether to show its
    // exercise page; Yes hands the page to the viewer, No does not.
    void openingAPlantOffersItsExercisePage() {
        TIde ide;
        QStringList shown;
        SetExercisePageViewer([&](const QString& page) { shown << page; });
        QStringList asked;
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            // Answers the question from inside its event loop (always, so a wrong text cannot
            // leave the box open).
            QTimer::singleShot(0, [answer, &asked] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked << box->text();
                    box->button(answer)->click();
                }
            });
            QVERIFY(OpenFromMenu(ide, QStringLiteral("Mixing tank")));
        }
        SetExercisePageViewer(nullptr);
        QCOMPARE(asked.size(), 2);
        QVERIFY(asked[0].contains(QStringLiteral("Mixing tank")));
        QCOMPARE(shown, QStringList{QStringLiteral("exercises/tank.md")});
        // Without a viewer nothing is asked (a modal box would block this test).
        QVERIFY(OpenFromMenu(ide, QStringLiteral("Garage door")));
    }

    void openingFromTheMenuShowsThePlantInTheArea() {
        TIde ide;
        const size_t connectors = ide.PLC().ConnectorCount();
        TVisWindow* s = OpenFromMenu(ide, QStringLiteral("Mixing tank"));
        QVERIFY(s);
        QCOMPARE(s->parentWidget(), ide.Main->SimulatorsPanel());
        QCOMPARE(s->pos(), QPoint(10, 10));
        QCOMPARE(s->Caption(), QStringLiteral("Mixing tank"));
        QCOMPARE(s->PaintBox()->size(), QSize(450, 300));
        QCOMPARE(s->PaintBox()->pos(), QPoint(1, 1));
        QCOMPARE(s->ToolBar()->height(), 26);
        QCOMPARE(s->CloseButton()->text(), QStringLiteral("Close"));
        QCOMPARE(ide.PLC().ConnectorCount(), connectors + 1);
        // TEXT labels lie over the picture at their positions (plus the paint box offset).
        bool found = false;
        for (QLabel* l : s->PaintBoxPanel()->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Tank control")) {
                QCOMPARE(l->pos(), QPoint(313, 49));
                found = true;
            }
        QVERIFY(found);
        // The paint box shows the plant's picture pixel for pixel.
        const QImage img = s->PaintBox()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const TVisImage& pic = s->Simulator().Image();
        QCOMPARE(img.size(), QSize(pic.Width, pic.Height));
        int differ = 0;
        for (int y = 0; y < pic.Height; ++y)
            for (int x = 0; x < pic.Width; ++x)
                differ += (img.pixel(x, y) | 0xFF000000u) != (pic.At(x, y) | 0xFF000000u);
        QCOMPARE(differ, 0);

        // Every entry opens one more window.
        TVisWindow* s2 = OpenFromMenu(ide, QStringLiteral("Mixing tank"));
        QVERIFY(s2 && s2 != s);
        QCOMPARE(ide.PLC().ConnectorCount(), connectors + 2);

        s->CloseButton()->click();
        FlushDeletes();
        QCOMPARE(OpenVisualizations(*ide.Main).size(), 1);
        QCOMPARE(ide.PLC().ConnectorCount(), connectors + 1);
        QVERIFY(ide.Prompts.Messages.empty());
    }

    void clickOnAnAnimatedPictureWritesTheInput() {
        TIde ide;
        TVisWindow* s = OpenFromMenu(ide, QStringLiteral("Traffic light crossing"));
        QVERIFY(s);
        QWidget* box = s->PaintBox();
        // Request button at (268, 32): pressed while the mouse is down.
        Mouse(box, QEvent::MouseButtonPress, {275, 40});
        QCOMPARE(ide.PLC().GetMemory_IQBuf(0) & 0x02, 0x02);
        QCOMPARE(static_cast<TodDynamicPic*>(s->Simulator().FindObject("REQUEST"))->FCurrentPic, 1);
        QVERIFY(!s->Simulator().FDrag.Dragging());
        Mouse(box, QEvent::MouseButtonRelease, {275, 40});
        QCOMPARE(ide.PLC().GetMemory_IQBuf(0) & 0x02, 0);
        // Night switch at (268, 62) toggles on each press.
        Mouse(box, QEvent::MouseButtonPress, {275, 70});
        Mouse(box, QEvent::MouseButtonRelease, {275, 70});
        QCOMPARE(ide.PLC().GetMemory_IQBuf(0) & 0x04, 0x04);
        // The background is no button: it starts a drag, released anywhere on the picture.
        Mouse(box, QEvent::MouseButtonPress, {20, 20});
        QVERIFY(s->Simulator().FDrag.Dragging());
        QCOMPARE(ide.PLC().GetMemory_IQBuf(0) & 0x04, 0x04);
        Mouse(box, QEvent::MouseButtonRelease, {300, 300});
        QVERIFY(!s->Simulator().FDrag.Dragging());

        // Reset: the soft PLC's inputs and the plant's objects start over.
        ide.Main->ToolProgResetClick();
        QCOMPARE(ide.PLC().GetMemory_IQBuf(0) & 0x04, 0);
        QCOMPARE(static_cast<TodDynamicPic*>(s->Simulator().FindObject("NIGHT"))->FCurrentPic, 0);
    }

    void plantAndProgramRunTogether() {
        TScratch scratch;
        QFile il(QStringLiteral(KORVO_SOURCE_DIR "/examples/crossing/crossing.il"));
        QVERIFY(il.open(QIODevice::ReadOnly));
        const QString path = scratch.Write(QStringLiteral("crossing.il"), il.readAll());
        TIde ide(QStringList{path});
        TVisWindow* s = OpenFromMenu(ide, QStringLiteral("Traffic light crossing"));
        QVERIFY(s);
        ide.Main->ToolProgStart()->click();
        QCOMPARE(ide.PLC().FMode, MM_RUN);
        // Main road green shows on both main lights.
        QTRY_COMPARE(static_cast<TodDynamicPic*>(s->Simulator().FindObject("MAIN1"))->FCurrentPic, 3);
        QCOMPARE(static_cast<TodDynamicPic*>(s->Simulator().FindObject("SIDE2"))->FCurrentPic, 1);
        ide.Main->ToolProgStart()->click();
        QVERIFY(ide.Prompts.Messages.empty());
    }

    void runTimeMessagesWhileRunningWaitForTheEventLoop() {
        TScratch scratch;
        QFile il(QStringLiteral(KORVO_SOURCE_DIR "/examples/crossing/crossing.il"));
        QVERIFY(il.open(QIODevice::ReadOnly));
        const QString path = scratch.Write(QStringLiteral("crossing.il"), il.readAll());
        // Every input change runs a function whose false IF finds no ENDIF.
        const QString sdf =
            scratch.Write(QStringLiteral("broken.sdf"), "OBJECT WINDOW W\r\n"
                                                        "POSITION = 0,0,40,30\r\n"
                                                        "END_OBJECT\r\n"
                                                        "FUNCTION VOID CPU.onInputChange()\r\n"
                                                        "IF #0\r\n"
                                                        "SET %QX1.0 = #1\r\n"
                                                        "END_FUNCTION\r\n");
        TIde ide(QStringList{path});
        TVisWindow* s = OpenSAG(*ide.Main, sdf);
        QVERIFY(s);
        QCOMPARE(s->Caption(), QStringLiteral("broken.sdf"));
        // Stopped: the box comes at once.
        ide.PLC().SetMemory_IQBuf(3, 1);
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        QCOMPARE(ide.Prompts.Messages[0], std::string("SDL-error: IF without an ENDIF"));
        ide.Main->ToolProgStart()->click();
        QCOMPARE(ide.PLC().FMode, MM_RUN);
        ide.PLC().SetMemory_IQBuf(3, 2);
        ide.PLC().SetMemory_IQBuf(3, 3);
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1)); // not inside the writes
        QTRY_VERIFY(ide.Prompts.Messages.size() >= 2);
        ide.Main->ToolProgStart()->click();
        QCoreApplication::processEvents();
        for (const std::string& m : ide.Prompts.Messages)
            QCOMPARE(m, std::string("SDL-error: IF without an ENDIF"));
        const size_t shown = ide.Prompts.Messages.size();
        ide.PLC().SetMemory_IQBuf(3, 4); // stopped again: at once
        QCOMPARE(ide.Prompts.Messages.size(), shown + 1);
    }

    void dragSnapsToTheOtherWindowsEdges() {
        TIde ide;
        ide.Main->resize(1400, 1000);
        ide.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
        // The plant area shows with the first plant window; then it gets the room.
        TVisWindow* a = OpenFromMenu(ide, QStringLiteral("Garage door"));
        QTRY_VERIFY(ide.Main->SimulatorsPanel()->isVisible());
        ide.Main->findChild<QSplitter*>(QStringLiteral("Splitter1"))->setSizes({150, 1245});
        QWidget* area = ide.Main->SimulatorsPanel();
        QVERIFY(area->width() > 900 && area->height() > 700);
        TVisWindow* b = OpenFromMenu(ide, QStringLiteral("Mixing tank"));
        QVERIFY(a && b);
        const QRect ra = a->geometry();
        QWidget* bar = b->ToolBar();
        // The mouse held at (5, 5) of the tool bar while b's top-left would go to target.
        auto dragTo = [&](QPoint target) { Mouse(bar, QEvent::MouseMove, target - b->pos() + QPoint(5, 5)); };

        Mouse(bar, QEvent::MouseButtonPress, {5, 5});
        // Left edge 6 pixels right of a's right edge, top 7 below a's top: both snap.
        dragTo({ra.right() + 1 + 6, ra.top() + 7});
        QCOMPARE(b->pos(), QPoint(ra.right() + 1, ra.top()));
        // Farther than 10 pixels from every edge: the plain offset.
        dragTo({600, 500});
        QCOMPARE(b->pos(), QPoint(600, 500));
        // Top 4 below a's bottom, left edges 3 apart: snaps under a, lefts aligned.
        dragTo({ra.left() + 3, ra.bottom() + 1 + 4});
        QCOMPARE(b->pos(), QPoint(ra.left(), ra.bottom() + 1));
        // Clamped to the area.
        dragTo({-3000, -3000});
        QCOMPARE(b->pos(), QPoint(0, 0));
        dragTo({area->width() + 50, 30});
        QCOMPARE(b->pos(), QPoint(area->width() - b->width(), 30));
        Mouse(bar, QEvent::MouseButtonRelease, {5, 5});
        const QPoint end = b->pos();
        dragTo({400, 400});
        QCOMPARE(b->pos(), end); // no drag after the release
    }

    // The run timer at 1 ms with the plant, the analyzer and the performance window open. The
    // plant changes every cycle, yet its picture is drawn at most once a frame; a click posted
    // into the event loop reaches the program's input image within two cycles. Prints the rate
    // and the processor time used.
    void oneMillisecondClockWithEveryViewOpen() {
        TScratch scratch;
        const QString il =
            scratch.Write(QStringLiteral("blink.il"), "PROGRAM BLINK\nVAR\n"
                                                      "    LAMP AT %QX0.0 : BOOL\n"
                                                      "    REQ AT %IX0.1 : BOOL\n"
                                                      "    SEEN AT %QX0.2 : BOOL\n"
                                                      "END_VAR\n"
                                                      "    LDN LAMP\n    ST LAMP\n"
                                                      "    LD REQ\n    ST SEEN\nEND_PROGRAM\n");
        const QString sdf = scratch.Write(QStringLiteral("blink.sdf"), "OBJECT WINDOW BLINKER\n"
                                                                       "POSITION = 0,0,80,60\n"
                                                                       "OBJECT DYNAMICPIC LAMP\n"
                                                                       "  POSITION = 10,10\n"
                                                                       "  PICALIAS = LAMP\n"
                                                                       "END_OBJECT\n"
                                                                       "END_OBJECT\n"
                                                                       "FUNCTION VOID CPU.onOutputChange()\n"
                                                                       "SET $LAMP.IMG = %QX0.0\n"
                                                                       "END_FUNCTION\n"
                                                                       "FUNCTION VOID LAMP.onMouseDown()\n"
                                                                       "SET %IX0.1 = #1\n"
                                                                       "END_FUNCTION\n");
        TIde ide(QStringList{il}, true);
        TVisWindow* s = OpenSAG(*ide.Main, sdf);
        QVERIFY(s);
        ide.Main->show();
        ide.Main->findChild<QAction*>(QStringLiteral("acLogicAnalyzer"))->setChecked(true);
        ide.Main->findChild<QAction*>(QStringLiteral("MenuViewPerformance"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));

        TRunCounter counter(ide.PLC());
        ide.PLC().AddConnector(&counter, NOTIFY_PHASE_STEP);
        s->PaintBox()->installEventFilter(&counter);

        const double seconds = RunAtOneMillisecond(ide, counter, "blinker");
        const int cycles = counter.Cycles, paints = counter.Paints;
        QVERIFY2(cycles > 100, qPrintable(QString::number(cycles)));
        QVERIFY2(double(paints) <= 62.0 * seconds + 2, qPrintable(QString::number(paints)));

        // Posted like a real click: the event loop delivers it between two ticks of the timer.
        int clickedAt = -1;
        QTimer::singleShot(0, s->PaintBox(), [&] {
            clickedAt = counter.Cycles;
            Mouse(s->PaintBox(), QEvent::MouseButtonPress, {15, 15});
        });
        QTRY_VERIFY(counter.SeenAt >= 0);
        QVERIFY(clickedAt >= 0);
        QVERIFY2(counter.SeenAt - clickedAt <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(clickedAt).arg(counter.SeenAt)));
        ide.Main->ToolProgStart()->click();
        ide.PLC().RemoveConnector(&counter);
        s->PaintBox()->removeEventFilter(&counter);
    }

    // The crossing example with its plant and every view open keeps the 1 ms clock.
    void crossingExampleAtOneMillisecond() {
        TScratch scratch;
        QFile il(QStringLiteral(KORVO_SOURCE_DIR "/examples/crossing/crossing.il"));
        QVERIFY(il.open(QIODevice::ReadOnly));
        TIde ide(QStringList{scratch.Write(QStringLiteral("crossing.il"), il.readAll())}, true);
        TVisWindow* s = OpenFromMenu(ide, QStringLiteral("Traffic light crossing"));
        QVERIFY(s);
        ide.Main->show();
        ide.Main->findChild<QAction*>(QStringLiteral("acLogicAnalyzer"))->setChecked(true);
        ide.Main->findChild<QAction*>(QStringLiteral("MenuViewPerformance"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
        TRunCounter counter(ide.PLC());
        ide.PLC().AddConnector(&counter, NOTIFY_PHASE_STEP);
        s->PaintBox()->installEventFilter(&counter);
        const double seconds = RunAtOneMillisecond(ide, counter, "crossing");
        QCOMPARE(ide.PLC().FMode, MM_RUN);
        QVERIFY2(counter.Cycles > 100, qPrintable(QString::number(counter.Cycles)));
        QVERIFY2(double(counter.Paints) <= 62.0 * seconds + 2, qPrintable(QString::number(counter.Paints)));
        QVERIFY(ide.Prompts.Messages.empty());
        ide.Main->ToolProgStart()->click();
        ide.PLC().RemoveConnector(&counter);
        s->PaintBox()->removeEventFilter(&counter);
    }

    // Without plant windows the editor has the whole width; the first plant brings the area
    // back at the split the user dragged last, which the settings keep for the next start.
    void editorTakesTheWidthUntilAPlantOpensAndTheSplitIsKept() {
        TScratch scratch;
        QSettings settings(scratch.Path(QStringLiteral("korvo.conf")), QSettings::IniFormat);
        QList<int> dragged;
        {
            TIde ide;
            ide.Main->UseSettings(&settings);
            ide.Main->resize(1200, 800);
            ide.Main->show();
            QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
            QVERIFY(!ide.Main->SimulatorsPanel()->isVisible());
            QTRY_VERIFY(ide.Main->EditorPanel()->width() > 1100);
            TVisWindow* w = OpenFromMenu(ide, QStringLiteral("Garage door"));
            QVERIFY(w);
            QTRY_VERIFY(ide.Main->SimulatorsPanel()->isVisible());
            QTRY_VERIFY(ide.Main->EditorPanel()->width() < 700);
            // The user drags the split.
            QSplitter* split = ide.Main->Splitter1();
            split->setSizes({700, 495});
            Q_EMIT split->splitterMoved(700, 1);
            dragged = split->sizes();
            w->close();
            FlushDeletes();
            QTRY_VERIFY(!ide.Main->SimulatorsPanel()->isVisible());
            QTRY_VERIFY(ide.Main->EditorPanel()->width() > 1100);
            ide.Main->close();
        }
        TIde ide;
        ide.Main->UseSettings(&settings);
        ide.Main->resize(1200, 800);
        ide.Main->show();
        QVERIFY(QTest::qWaitForWindowExposed(ide.Main.get()));
        QVERIFY(OpenFromMenu(ide, QStringLiteral("Garage door")));
        QTRY_VERIFY(ide.Main->SimulatorsPanel()->isVisible());
        QTRY_COMPARE(ide.Main->Splitter1()->sizes().value(0), dragged.value(0)); // the plants get the rest
    }

    void missingFileOpensNoWindow() {
        TIde ide;
        const size_t connectors = ide.PLC().ConnectorCount();
        const QString missing = QStringLiteral("/nonexistent/plant.sdf");
        QVERIFY(!OpenSAG(*ide.Main, missing));
        QCOMPARE(ide.Prompts.Messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(ide.Prompts.Messages[0]),
                 QStringLiteral("Datei '/nonexistent/plant.sdf' nicht gefunden!"));
        FlushDeletes();
        QVERIFY(ide.Main->SimulatorsPanel()->findChildren<TVisWindow*>().isEmpty());
        QCOMPARE(ide.PLC().ConnectorCount(), connectors);
    }
};

QTEST_MAIN(TestVisWindow)
#include "vis_window_test.moc"
