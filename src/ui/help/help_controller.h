// The Help menu's entries and context help (F1) of the IDE. Opens the manual on first use; F1
// asks, in this order: the page of a compile or run-time error just shown (while the editor's
// caret stays where the error left it), the word at the editor's caret, the page of the window
// that has the focus, the start page.
#pragma once

#include "help/help_window.h"

#include <Qsci/qsciscintilla.h>

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace korvo::ui {

class THelpEngine;

class THelpController : public QObject {
    Q_OBJECT
public:
    // Parent: the main window, parent of the help window. ShowMessage reports a missing manual.
    THelpController(QWidget* parent, std::function<void(const QString&)> ShowMessage);
    ~THelpController() override;

    // "&Contents", "&Keyword Search", "IEC &Reference", "&Online Information".
    void AddMenuEntries(QMenu* menu);
    // F1, for every window of the program; added to the main window by the caller.
    QAction* ContextHelpAction() const { return FContextHelp; }

    void ShowContents();
    void ShowKeywordSearch();
    void ShowReference();
    void ShowOnlineInformation();
    // A page of the manual by its Markdown name, as pages link to each other
    // ("exercises/tank.md", "il-reference.md#jmpcn"); a message when the manual lacks it.
    void ShowManualPage(const QString& Page);
    // Context help for Focus (the focus widget, or a window when nothing has the focus).
    void ShowContextHelp(QWidget* Focus);

    // A compile or run-time error Message was just shown; Editor's caret is where it points.
    void NoteShownError(const QString& Message, QsciScintilla* Editor);

    // The keyword of the window holding W ("Watch window"): a widget's "helpKeyword" property, else
    // the keyword of its class; empty when none of W's parents has one.
    static QString WindowKeyword(const QWidget* W);

    THelpEngine* Engine() const { return FEngine.get(); }
    THelpWindow* Window() const { return FWindow; }
    QMessageBox* OnlineInformationBox() const { return FOnlineInfo; }

protected:
    // F1 in the message box that shows an error: that message's page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    THelpWindow* OpenWindow();
    bool PendingErrorValid() const;

    QWidget* FParent;
    std::function<void(const QString&)> FShowMessage;
    std::unique_ptr<THelpEngine> FEngine;
    QPointer<THelpWindow> FWindow;
    QPointer<QMessageBox> FOnlineInfo;
    QAction* FContextHelp = nullptr;

    QString FPendingError;
    QPointer<QsciScintilla> FPendingEditor;
    int FPendingLine = -1;
    int FPendingIndex = -1;
};

} // namespace korvo::ui
