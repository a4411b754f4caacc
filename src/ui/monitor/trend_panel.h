// The analyzer's "Trend" page: settings (sampling, depth with its memory, trigger), signals typed
// by name, and the trace view with zoom (wheel, +/-, "Fit all"), scrolling, two cursors and
// their readout. All state lives in TTrendSession; this is events in, pixels out.
#pragma once

#include "monitor/trend_session.h"
#include "project/project_interfaces.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QSpinBox;

namespace korvo::ui {

class TTraceView;

class TTrendPanel : public QWidget {
    Q_OBJECT
public:
    // Registers the session as a connector of softAG; the destructor removes it. Records while
    // `owner` (the analyzer panel) is shown.
    TTrendPanel(TSoftAG& softAG, IProjectPrompts& prompts, QWidget* owner, QWidget* parent = nullptr);
    ~TTrendPanel() override;

    TTrendSession& Session() { return *FSession; }
    // New samples: follow them and repaint (the main window's display update).
    void UpdateDisplay();

    // Controls, for tests and the owner.
    QComboBox* SamplingBox() const { return FSampling; }
    QSpinBox* DepthBox() const { return FDepth; }
    QLabel* MemoryLabel() const { return FMemory; }
    QLineEdit* SignalEdit() const { return FSignalEdit; }
    QComboBox* TriggerModeBox() const { return FTrigMode; }
    QComboBox* TriggerSignalBox() const { return FTrigSignal; }
    QComboBox* TriggerEdgeBox() const { return FTrigEdge; }
    QLineEdit* TriggerLevelEdit() const { return FTrigLevel; }
    QSpinBox* PreTriggerBox() const { return FPreTrigger; }
    QLabel* TriggerStatus() const { return FTrigStatus; }
    QLabel* CursorLabel() const { return FCursorLabel; }
    QWidget* View() const;
    QScrollBar* ScrollBar() const { return FScroll; }
    // The view's label column width: trace x 0 is at this widget x.
    int LabelWidth() const;

    void AddSignalClicked();
    void ApplyTrigger();
    void ExportClicked();
    // The save dialog of the export; replaceable for tests. Empty result: cancelled.
    std::function<std::optional<std::string>()> ChooseExportFile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void SignalsChanged();
    void Refresh();
    void UpdateScrollBar();
    void UpdateTriggerStatus();

    TSoftAG& FSoftAG;
    IProjectPrompts& FPrompts;
    QWidget* FOwner;
    std::unique_ptr<TTrendSession> FSession;
    QComboBox* FSampling = nullptr;
    QSpinBox* FDepth = nullptr;
    QLabel* FMemory = nullptr;
    QLineEdit* FSignalEdit = nullptr;
    QComboBox* FTrigMode = nullptr;
    QComboBox* FTrigSignal = nullptr;
    QComboBox* FTrigEdge = nullptr;
    QLineEdit* FTrigLevel = nullptr;
    QSpinBox* FPreTrigger = nullptr;
    QLabel* FTrigStatus = nullptr;
    QLabel* FCursorLabel = nullptr;
    QScrollArea* FArea = nullptr;
    TTraceView* FView = nullptr;
    QScrollBar* FScroll = nullptr;
    bool FUpdatingScroll = false;
};

} // namespace korvo::ui
