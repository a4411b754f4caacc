// The watch window's "Write value..." and its list of one's own: a written value lasts until the
// program stores into the variable again (one cycle at most), unlike a force; names typed into
// the list are shown with their values and saved with the project.
#include "ui_test_support.h"

#include "monitor/monitoring_views.h"
#include "monitor/user_watch_panel.h"
#include "monitor/watch_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

using namespace korvo;
using namespace korvo::uitest;

namespace {

const QByteArray PROGRAM = "PROGRAM MAIN\n"
                           "VAR\n"
                           "    START AT %IX0.0 : BOOL\n"
                           "    LAMP AT %QX0.1 : BOOL\n"
                           "    COUNT : INT\n"
                           "    KEEP : INT; GAIN : REAL; SHIFT : TOD; STAMP : DT := DT#2024-01-15-12:30:00;\n"
                           "END_VAR\n"
                           "    LD START\n"
                           "    ST LAMP\n"
                           "    LD COUNT\n"
                           "    ADD 1\n"
                           "    ST COUNT\n"
                           "END_PROGRAM\n";

// Rows of the automatic grid by name (model row numbers: 2 = first variable).
int RowOf(ui::TWatchForm* w, const QString& name) {
    QTableWidget* g = w->WatchList();
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0) && g->item(r, 0)->text() == name)
            return r + 1;
    return -1;
}

QString ValueOf(ui::TWatchForm* w, const QString& name) {
    const int row = RowOf(w, name);
    return row < 0 ? QString() : w->WatchList()->item(row - 1, 2)->text();
}

} // namespace

class TestWatchWrite : public QObject {
    Q_OBJECT
    TScratch scratch;
    std::unique_ptr<TIde> ide;
    ui::TMonitoringViews views;

    void Step(int n) {
        for (int i = 0; i < n; ++i)
            ide->Main->ToolProgStepOverClick();
    }

private slots:
    void init() {
        const QString path = scratch.Write(QStringLiteral("main.il"), PROGRAM);
        ide = std::make_unique<TIde>(QStringList{path});
        views = ui::CreateMonitoringViews(*ide->Main);
        ide->Main->show();
    }
    void cleanup() {
        ui::DestroyMonitoringViews(*ide->Main, views);
        ide.reset();
    }

    void writeOnceLastsOneCycleWhereTheProgramStores() {
        ui::TWatchForm* w = views.Watch;
        Step(2); // input phase, LD START: ST LAMP is next
        QVERIFY(w->isVisible());
        const int lamp = RowOf(w, QStringLiteral("LAMP")), keep = RowOf(w, QStringLiteral("KEEP"));
        QVERIFY(lamp > 0 && keep > 0);

        // The menu offers it beside forcing.
        w->ForcePopup(lamp, QPoint(10, 10));
        QVERIFY(w->MenuWrite()->isEnabled());
        QCOMPARE(w->ForceMenu()->actions().first(), w->MenuWrite());
        w->ForceMenu()->hide();

        QString asked;
        w->AskWriteValue = [&](const QString& label, const QString&) {
            asked = label;
            return std::optional<std::string>("TRUE");
        };
        w->ForcePopup(lamp, QPoint(10, 10));
        w->MenuWrite()->trigger();
        w->ForceMenu()->hide();
        QVERIFY(asked.contains(QStringLiteral("LAMP")));
        QCOMPARE(ValueOf(w, QStringLiteral("LAMP")), QStringLiteral("1"));
        QVERIFY(w->WriteRow(keep, "-7"));
        QCOMPARE(ValueOf(w, QStringLiteral("KEEP")), QStringLiteral("-7"));
        // The program's value (START is off) replaces the written one at ST LAMP, in this cycle or
        // the next.
        int storedAt = -1;
        for (int i = 0; i < 10 && storedAt < 0; ++i) {
            const int32_t line = ide->PLC().GetSourceLine();
            Step(1);
            if (ValueOf(w, QStringLiteral("LAMP")) == QStringLiteral("0"))
                storedAt = line;
        }
        QCOMPARE(storedAt, 8); // "    ST LAMP"
        Step(10);              // the rest of this cycle and into the next: KEEP, never stored, keeps it
        QCOMPARE(ValueOf(w, QStringLiteral("KEEP")), QStringLiteral("-7"));
        QVERIFY(!w->RowForced(keep));

        // A force, by contrast, holds through the program's store.
        QVERIFY(w->ForceRow(lamp, "1"));
        Step(8);
        QCOMPARE(ValueOf(w, QStringLiteral("LAMP")), QStringLiteral("1"));
        QVERIFY(w->ReleaseRow(lamp));

        // Bad values: a message, nothing written.
        QVERIFY(!w->WriteRow(keep, "70000"));
        QCOMPARE(ide->Prompts.Messages.back(), std::string("Value out of range of type INT"));
        QCOMPARE(ValueOf(w, QStringLiteral("KEEP")), QStringLiteral("-7"));
    }

    // REAL and date rows are written and forced like integers, with their literals; the prompt
    // names the forms the type takes.
    void realAndDateRowsAreWrittenAndForced() {
        ui::TWatchForm* w = views.Watch;
        Step(1);
        const int gain = RowOf(w, QStringLiteral("GAIN")), shift = RowOf(w, QStringLiteral("SHIFT"));
        QVERIFY(gain > 0 && shift > 0);
        QCOMPARE(ValueOf(w, QStringLiteral("SHIFT")), QStringLiteral("TOD#00:00:00"));
        QString asked;
        w->AskWriteValue = [&](const QString& label, const QString&) {
            asked = label;
            return std::optional<std::string>("2.5");
        };
        w->ForcePopup(gain, QPoint(10, 10));
        QVERIFY(w->MenuWrite()->isEnabled());
        w->MenuWrite()->trigger();
        w->ForceMenu()->hide();
        QVERIFY2(asked.contains(QStringLiteral("a number such as 1.5")), qPrintable(asked));
        QCOMPARE(ValueOf(w, QStringLiteral("GAIN")), QStringLiteral("2.5"));

        QVERIFY(w->ForceRow(shift, "TOD#06:30:00.5"));
        Step(8);
        QCOMPARE(ValueOf(w, QStringLiteral("SHIFT")), QStringLiteral("TOD#06:30:00.5"));
        QVERIFY(w->RowForced(shift));
        // The Value column has grown to show a date and time whole.
        const int stampRow = RowOf(w, QStringLiteral("STAMP")) - 1;
        QCOMPARE(w->WatchList()->item(stampRow, 2)->text(), QStringLiteral("DT#2024-01-15-12:30:00"));
        QVERIFY(w->WatchList()->item(stampRow, 2)->toolTip().isEmpty());
        Shot(w, "watch_real_and_date");
        QVERIFY(!w->ForceRow(gain, "TOD#06:30:00"));
        QCOMPARE(ide->Prompts.Messages.back(),
                 std::string("a REAL is forced to a number such as 1.5 or -2.0E3"));
        QVERIFY(!w->WriteRow(shift, "D#2024-02-30"));
        QCOMPARE(ide->Prompts.Messages.back(),
                 std::string("invalid value 'D#2024-02-30': Invalid date: February 2024 has 29 days"));
    }

    void listOfOnesOwnIsKeptInTheProject() {
        ui::TWatchForm* w = views.Watch;
        Step(1);
        ui::TUserWatchPanel* list = w->UserWatches();
        QVERIFY(list->isVisible());
        list->NameEdit()->setText(QStringLiteral("%QX0.1"));
        QTest::keyClick(list->NameEdit(), Qt::Key_Return);
        QCOMPARE(list->Grid()->rowCount(), 1);
        QVERIFY(list->NameEdit()->text().isEmpty());
        const std::string error = list->AddName("nope");
        QVERIFY2(error.find("nope") != std::string::npos, error.c_str());
        QCOMPARE(ide->Prompts.Messages.back(), error);
        QCOMPARE(list->Grid()->rowCount(), 1);
        QCOMPARE(list->AddName("count"), std::string());
        QCOMPARE(list->Grid()->item(1, 1)->text(), QStringLiteral("INT"));
        QCOMPARE(ide->Main->Projects().WatchNames(), (std::vector<std::string>{"%QX0.1", "count"}));
        QVERIFY(ide->Main->Project().Modified);

        // Its values follow the program like the automatic rows'.
        Step(7);
        QCOMPARE(list->Grid()->item(1, 2)->text(), ValueOf(w, QStringLiteral("COUNT")));
        QVERIFY(list->WriteRow(1, "500"));
        QCOMPARE(ValueOf(w, QStringLiteral("COUNT")), QStringLiteral("500"));
        Shot(w, "watch_own_list");
        QVERIFY(list->RemoveRow(0));
        QCOMPARE(ide->Main->Projects().WatchNames(), (std::vector<std::string>{"count"}));

        // Saved with the project and read back by the next open.
        const std::string plp = scratch.Path(QStringLiteral("p.plp")).toStdString();
        QVERIFY(ide->Main->Projects().SaveProjectAs(plp));
        ide->Main->Projects().WatchNames().clear();
        QVERIFY(ide->Main->Projects().OpenProject(plp));
        QCOMPARE(ide->Main->Projects().WatchNames(), (std::vector<std::string>{"count"}));
    }
};

QTEST_MAIN(TestWatchWrite)
#include "watch_write_test.moc"
