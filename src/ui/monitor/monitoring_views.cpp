// Creation of the monitoring views.
#include "monitor/monitoring_views.h"

#include "mainwindow/main_window.h"
#include "monitor/analyzer_panel.h"
#include "monitor/performance_window.h"
#include "monitor/user_watch_panel.h"
#include "monitor/watch_window.h"

#include <QLayout>

namespace korvo::ui {

TMonitoringViews CreateMonitoringViews(TMainForm& mainForm) {
    // Creation order fixes the connector order: the statistics form, whose constructor registers
    // the cycle statistics, then watch, then analyzer. Each view is handed to the main window
    // before the next one is built.
    TMonitoringViews v;
    v.Statistics = new TStatisticsForm(mainForm.SoftAG(), mainForm.RunTimer(), &mainForm);
    mainForm.SetStatisticsForm(v.Statistics);
    v.Watch = new TWatchForm(mainForm.SoftAG(), mainForm.Prompts(), &mainForm);
    mainForm.SetWatchForm(v.Watch);
    ProjectManager& projects = mainForm.Projects();
    // Watch names are stored in the project, and edits mark it modified. The lambda holds projects
    // by reference, so it relies on the main window's ProjectManager living as long as the watch
    // panel.
    v.Watch->UserWatches()->SetStore(&projects.WatchNames(),
                                     [&projects] { projects.Project().Modified = true; });
    QWidget* panel = mainForm.LogicAnyPanel();
    v.LogicAnalyzer = new TLAForm(mainForm.SoftAG(), mainForm.Prompts(), panel);
    // Without a layout, the analyzer is only parented to the panel and is not laid out.
    if (panel->layout())
        panel->layout()->addWidget(v.LogicAnalyzer);
    TLAForm* la = v.LogicAnalyzer;
    mainForm.LAUpdateDisplay = [la] { la->UpdateDisplay(); };
    return v;
}

void DestroyMonitoringViews(TMainForm& mainForm, TMonitoringViews& views) {
    // The hooks are removed before the views are deleted, so the main window never calls into a
    // deleted view. Each destructor unregisters its own connector.
    mainForm.LAUpdateDisplay = nullptr;
    mainForm.SetWatchForm(nullptr);
    mainForm.SetStatisticsForm(nullptr);
    delete views.LogicAnalyzer;
    delete views.Watch;
    delete views.Statistics;
    views = {};
}

void DestroyMonitoringViews(TMainForm& mainForm) {
    TMonitoringViews views;
    // findChild returns nullptr for a view that was never created or was already deleted; deleting
    // nullptr does nothing.
    views.Statistics = mainForm.findChild<TStatisticsForm*>();
    views.Watch = mainForm.findChild<TWatchForm*>();
    views.LogicAnalyzer = mainForm.findChild<TLAForm*>();
    DestroyMonitoringViews(mainForm, views);
}

} // namespace korvo::ui
