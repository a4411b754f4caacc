// The analyzer's Trend page in the IDE: wheel zoom around the mouse keeps the cursor's sample,
// the cursor readout shows what the watch window shows, signals typed by name, trigger and depth
// controls. With KORVO_SCREENSHOT_DIR set, the page is saved as a PNG.
#include "ui_test_support.h"

#include "monitor/analyzer_panel.h"
#include "monitor/monitoring_views.h"
#include "monitor/trend_panel.h"
#include "monitor/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

using namespace korvo;
using namespace korvo::uitest;

namespace {

// Each cycle copies START to LAMP and T1.IN, runs T1 with a 50 ms preset, and advances COUNT by 7
// modulo 100, so COUNT runs 0, 7, …, 98 and then 105 mod 100 = 5.
const QByteArray PROGRAM = "PROGRAM MAIN\n"
                           "VAR\n"
                           "    START AT %IX0.0 : BOOL\n"
                           "    LAMP AT %QX0.1 : BOOL\n"
                           "    COUNT : INT\n"
                           "    T1 : TON\n"
                           "END_VAR\n"
                           "    LD START\n"
                           "    ST LAMP\n"
                           "    ST T1.IN\n"
                           "    LD T#50ms\n"
                           "    ST T1.PT\n"
                           "    CAL T1\n"
                           "    LD COUNT\n"
                           "    ADD 7\n"
                           "    MOD 100\n"
                           "    ST COUNT\n"
                           "END_PROGRAM\n";

// Sends one synchronous vertical wheel event at the view point `at`. `delta` is the angle delta,
// where 120 is one notch by Qt's convention and a positive value zooms in.
void Wheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The pixel delta stays null, so the panel can only read the angle delta. The trailing false
    // marks the event as not inverted.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Each private slot runs with `init()` before it and `cleanup()` after it, so every test gets a
// freshly loaded IDE with the Trend page showing.
class TestTrendPanel : public QObject {
    Q_OBJECT
    TScratch scratch;
    // Members are destroyed in reverse order, so `ticks`, declared before `ide`, is destroyed
    // after it.
    TVirtualTickSource ticks; // outlives the IDE's soft PLC
    std::unique_ptr<TIde> ide;
    // These views hang on the main window and must be destroyed before `ide` is reset.
    ui::TMonitoringViews views;
    ui::TLAForm* la = nullptr;
    ui::TTrendPanel* trend = nullptr;

    // `n` counts clicks of the step-over command, not PLC cycles; whole cycles come from
    // `Cycle()`.
    void Step(int n) {
        for (int i = 0; i < n; ++i)
            ide->Main->ToolProgStepOverClick();
    }

private slots:
    // The order matters: the analyzer exists only after `CreateMonitoringViews`, and the Trend
    // page is reached through its tab widget.
    void init() {
        const QString path = scratch.Write(QStringLiteral("main.il"), PROGRAM);
        ide = std::make_unique<TIde>(QStringList{path});
        views = ui::CreateMonitoringViews(*ide->Main);
        // With the virtual tick source, T1's elapsed time moves only when a test calls
        // `ticks.Advance`.
        ide->PLC().SetTickSource(ticks);
        ide->Main->resize(1200, 850);
        ide->Main->show();
        // Triggering the menu action shows the logic analyzer; `isVisible` below fails if it stays
        // hidden.
        ide->Main->acLogicAnalyzer()->trigger();
        la = views.LogicAnalyzer;
        trend = la->Trend();
        la->Pages()->setCurrentWidget(trend);
        QVERIFY(trend->isVisible());
    }
    void cleanup() {
        ui::DestroyMonitoringViews(*ide->Main, views);
        ide.reset();
    }

    // Checks the defaults: tab 0 is Steps, a depth of 500, sampling index 0, a memory estimate in
    // KB and 15 pixels per sample.
    void stepPictureStaysTheDefaultPage() {
        la->Pages()->setCurrentIndex(0);
        QCOMPARE(la->Pages()->tabText(0), QStringLiteral("Steps"));
        QCOMPARE(la->Pages()->tabText(1), QStringLiteral("Trend"));
        QCOMPARE(trend->DepthBox()->value(), 500);
        QCOMPARE(trend->SamplingBox()->currentIndex(), 0); // every step
        QVERIFY(trend->MemoryLabel()->text().contains(QStringLiteral("KB")));
        QCOMPARE(trend->Session().Viewport().PixelsPerSample(), 15.0);
    }

    void zoomKeepsTheCursorSampleUnderTheMouse() {
        // Byte 0 of the input image set to 1 makes START (%IX0.0) true.
        ide->PLC().SetMemory_IQBuf(0, 1);
        Step(1);
        // Forty whole cycles, sampled on every step, must leave more than 300 samples.
        for (int i = 0; i < 40; ++i)
            ide->PLC().Cycle();
        la->UpdateDisplay();
        QWidget* view = trend->View();
        const TTrendSession& s = trend->Session();
        QVERIFY(s.Recorder().Count() > 300);
        QWidget* v = view;
        QTest::keyClick(v, Qt::Key_Home); // the whole recording: room to zoom both ways
        const int x = 300;
        // View x-coordinates include the label column, while `SampleUnder` takes x relative to the
        // plot, hence the `LabelWidth()` offset.
        const QPoint at(trend->LabelWidth() + x, 30);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        const int64_t cursor = s.Cursor(0);
        QVERIFY(cursor >= 0);
        QCOMPARE(s.Viewport().SampleUnder(x), cursor);
        const double pps = s.Viewport().PixelsPerSample();
        // The deltas add up to +360, so the net effect is zoom in, and after each one the clicked
        // sample must still lie at plot x = 300.
        for (int delta : {120, 240, 360, -120, -240}) {
            Wheel(view, at, delta);
            QCOMPARE(s.Viewport().SampleUnder(x), cursor);
        }
        QVERIFY(s.Viewport().PixelsPerSample() > pps);
        // Shift+click: cursor B, and the time between in the readout.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(trend->LabelWidth() + 600, 30));
        QVERIFY(s.Cursor(1) > cursor);
        QVERIFY(trend->CursorLabel()->text().contains(QStringLiteral("\u0394 ")));
        // Keys: Home fits all, Right moves cursor A by one sample.
        QTest::keyClick(view, Qt::Key_Home);
        // After Home, the left edge is the oldest sample still held, not necessarily sample 0.
        QCOMPARE(s.Viewport().Left(), double(s.Recorder().First()));
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(s.Cursor(0), cursor + 1);
    }

    // Records two extra signals, runs the timer, and compares the cursor readout with the watch
    // grid value by value.
    void readoutEqualsTheWatchWindow() {
        ide->PLC().SetMemory_IQBuf(0, 1);
        Step(1);
        for (const char* name : {"COUNT", "T1.ET"}) {
            trend->SignalEdit()->setText(QString::fromUtf8(name));
            trend->AddSignalClicked();
        }
        trend->SignalEdit()->setText(QStringLiteral("NOPE"));
        trend->AddSignalClicked();
        QVERIFY(QString::fromStdString(ide->Prompts.Messages.back()).contains(QStringLiteral("NOPE")));
        const TTrendSession& s = trend->Session();
        // The five default channels are the program's BOOLs and T1's flags, plus COUNT and T1.ET;
        // NOPE was rejected and added nothing.
        QCOMPARE(s.Recorder().Channels().size(), size_t(7)); // START, LAMP, T1.IN, T1.Q, T1.RUNNING + 2
        Step(40);
        // Thirty virtual milliseconds between the step runs give T1.ET a value that changes.
        ticks.Advance(30); // let the timer run
        Step(30);
        la->UpdateDisplay();
        QWidget* view = trend->View();
        QTest::keyClick(view, Qt::Key_End);
        // After End, a click two pixels from the right edge puts cursor A on the newest sample,
        // `Total() - 1`.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 2, 30));
        QCOMPARE(s.Cursor(0), s.Recorder().Total() - 1);
        const TCursorReadout r = s.Readout();
        QTableWidget* grid = views.Watch->WatchList();
        int checked = 0;
        // Watch rows are matched by the name in column 0. The readout's `Values` share the channel
        // index `c`, and the watch value sits in column 2.
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString name = grid->item(row, 0) ? grid->item(row, 0)->text() : QString();
            for (size_t c = 0; c < s.Recorder().Channels().size(); ++c)
                if (name == QString::fromStdString(s.Recorder().Channels()[c].Name)) {
                    QCOMPARE(QString::fromStdString(r.Values[c]), grid->item(row, 2)->text());
                    ++checked;
                }
        }
        QCOMPARE(checked, 7); // every recorded signal is a watch row (T1.IN/Q/RUNNING/ET, COUNT, START, LAMP)
        Shot(la, "trend_readout");
    }

    // Depth, sampling and trigger controls must reach the recorder directly, and a start trigger
    // on START must fire on its rising edge.
    void triggerAndDepthControls() {
        trend->DepthBox()->setValue(1'000'000);
        QCOMPARE(trend->Session().Recorder().Depth(), 1'000'000);
        QVERIFY(trend->MemoryLabel()->text().contains(QStringLiteral("MB")));
        trend->SamplingBox()->setCurrentIndex(1);
        QCOMPARE(trend->Session().Recorder().Sampling(), TTraceSampling::PerCycle);
        ide->PLC().SetMemory_IQBuf(0, 0);
        Step(1);
        // Mode index 1 means start-on, and signal index 0 is the first channel, START; 20 samples
        // are kept from before the trigger.
        trend->TriggerModeBox()->setCurrentIndex(1);   // start on
        trend->TriggerSignalBox()->setCurrentIndex(0); // START
        trend->PreTriggerBox()->setValue(20);
        trend->ApplyTrigger();
        QCOMPARE(trend->TriggerStatus()->text(), QStringLiteral("waiting for the trigger"));
        for (int i = 0; i < 30; ++i)
            ide->PLC().Cycle();
        ide->PLC().SetMemory_IQBuf(0, 1);
        for (int i = 0; i < 30; ++i)
            ide->PLC().Cycle();
        la->UpdateDisplay();
        QCOMPARE(trend->TriggerStatus()->text(), QStringLiteral("triggered, recording"));
        const TTraceRecorder& rec = trend->Session().Recorder();
        QVERIFY(rec.TriggerSample() > 0);
        // The trigger sample must be the first with START true, so the sample before it must read
        // false.
        QVERIFY(rec.BoolAt(rec.TriggerSample(), 0));
        QVERIFY(!rec.BoolAt(rec.TriggerSample() - 1, 0));
        trend->SignalEdit()->setText(QStringLiteral("COUNT"));
        trend->AddSignalClicked(); // a new channel set clears and arms again
        QCOMPARE(trend->TriggerStatus()->text(), QStringLiteral("waiting for the trigger"));
    }

    // Fills a million samples by writing data memory and notifying the recorder directly, then
    // times whole-view paints across six zoom levels.
    void paintingAMillionSamplesStaysQuick() {
        ide->PLC().SetMemory_IQBuf(0, 1);
        Step(1);
        trend->SignalEdit()->setText(QStringLiteral("COUNT"));
        trend->AddSignalClicked();
        trend->DepthBox()->setValue(1'000'000);
        TTraceRecorder& rec = trend->Session().Recorder();
        const TTraceChannel& start = rec.Channels().front();
        const TTraceChannel& count = rec.Channels().back();
        QCOMPARE(QString::fromStdString(count.Name), QStringLiteral("COUNT"));
        auto& mem = ide->PLC().Data->DMemory; // quicker than program writes, which notify
        for (int k = 0; k < 1'000'000; ++k) {
            // START's bit follows bit 9 of `k`, so it toggles every 512 samples: k = 511 gives 0
            // and k = 512 gives 1.
            mem[size_t(start.Adr)] = uint8_t((k >> 9 & 1) << start.Bit);
            mem[size_t(count.Adr)] = uint8_t(k % 97);
            // Every 20th notification is a data-read step and the rest are program steps.
            rec.NotifyStep(k % 20 == 0 ? DATAREAD : PROG);
        }
        // A depth of exactly 1,000,000 holds every notified sample.
        QCOMPARE(rec.Count(), 1'000'000);
        QWidget* view = trend->View();
        QTest::keyClick(view, Qt::Key_Home);
        view->grab(); // the first paint also fills the font caches
        QElapsedTimer t;
        double worst = 0;
        // Six paints are timed, each followed by a four-notch zoom in at plot x = 300. `worst`
        // holds the slowest in milliseconds (nanoseconds / 1e6).
        for (int zoom = 0; zoom < 6; ++zoom) {
            t.start();
            view->grab(); // paints the whole view
            worst = std::max(worst, t.nsecsElapsed() / 1e6);
            Wheel(view, QPoint(trend->LabelWidth() + 300, 30), 4 * 120);
        }
        qInfo("slowest paint of 1,000,000 samples: %.1f ms", worst);
        QVERIFY2(worst < 250, "far beyond a frame"); // a loose bound: shared build machines
    }

    // Without `KORVO_SCREENSHOT_DIR` the test is skipped, because `Shot` would save nothing.
    void screenshotWithZoomCursorsAndTrend() {
        if (qgetenv("KORVO_SCREENSHOT_DIR").isEmpty())
            QSKIP("screenshots only with KORVO_SCREENSHOT_DIR");
        ide->PLC().SetMemory_IQBuf(0, 1);
        Step(1);
        trend->SignalEdit()->setText(QStringLiteral("COUNT"));
        trend->AddSignalClicked();
        trend->SignalEdit()->setText(QStringLiteral("T1.ET"));
        trend->AddSignalClicked();
        trend->DepthBox()->setValue(100000);
        trend->SamplingBox()->setCurrentIndex(0);
        for (int i = 0; i < 300; ++i) {
            // START flips every 25 cycles (i / 25 % 2), and 10 virtual ms per cycle give 3000 ms
            // over the 300 cycles.
            ide->PLC().SetMemory_IQBuf(0, uint8_t((i / 25) % 2));
            ticks.Advance(10);
            ide->PLC().Cycle();
        }
        la->UpdateDisplay();
        QWidget* view = trend->View();
        QTest::keyClick(view, Qt::Key_Home);
        Shot(view, "trend_fit_all");
        const QPoint at(trend->LabelWidth() + 400, 30);
        // Six notches in around plot x = 400, then cursor A at 400 and cursor B at 560 for the
        // zoomed picture.
        for (int i = 0; i < 6; ++i)
            Wheel(view, at, 120);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(trend->LabelWidth() + 560, 30));
        Shot(view, "trend_zoomed");
        Shot(ide->Main.get(), "trend_main");
    }
};

// `QTEST_MAIN` provides `main()`, running every private slot as a test. The moc include is needed
// because `Q_OBJECT` is declared in this .cpp file.
QTEST_MAIN(TestTrendPanel)
#include "trend_panel_test.moc"
