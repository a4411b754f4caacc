// The help window: contents tree, keyword index with a filter field and full-text search on the
// left, the page on the right (a text browser reading qthelp:// pages from the help engine),
// with back, forward and home.
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QAction;
class QLineEdit;
class QTabWidget;

namespace korvo::ui {

class THelpEngine;

// Reads qthelp:// pages and pictures from the manual; links leaving the manual open in the
// desktop's browser.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    THelpBrowser(THelpEngine& engine, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void FollowLink(const QUrl& link);
    THelpEngine& FEngine;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // Engine must be open and outlive the window.
    explicit THelpWindow(THelpEngine& engine, QWidget* parent = nullptr);

    // Shows the window with Url's page (qthelp://...), raised.
    void ShowPage(const QUrl& url);
    // Shows the window with the index tab, its filter set to Filter.
    void ShowIndex(const QString& filter = {});
    void ShowContents();
    void ShowSearch();

    QUrl CurrentUrl() const;
    THelpBrowser* Browser() const { return FBrowser; }
    QTabWidget* Tabs() const { return FTabs; }
    QLineEdit* IndexFilter() const { return FIndexFilter; }
    QAction* BackAction() const { return FBack; }
    QAction* ForwardAction() const { return FForward; }
    QAction* OpenInBrowserAction() const { return FOpenInBrowser; }
    // The installed HTML file (with its #anchor) of a qthelp:// page address.
    QUrl LocalUrl(const QUrl& page) const;

private:
    void Present();
    void SyncContents();

    THelpEngine& FEngine;
    THelpBrowser* FBrowser = nullptr;
    QTabWidget* FTabs = nullptr;
    QLineEdit* FIndexFilter = nullptr;
    QAction* FBack = nullptr;
    QAction* FForward = nullptr;
    QAction* FHome = nullptr;
    QAction* FOpenInBrowser = nullptr;
};

} // namespace korvo::ui
