// The installed manual as Qt Help data: finds korvo.qch (beside the program, else in the share
// folder), keeps a collection in the user's cache folder (so the full-text index can be written)
// and answers keyword lookups with qthelp:// page addresses.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QHelpEngine;
class QLockFile;

namespace korvo::ui {

class THelpEngine : public QObject {
    Q_OBJECT
public:
    // The namespace and folder scripts/make_help.py gives the pages.
    static constexpr const char* Namespace = "org.korvo.manual";
    static constexpr const char* VirtualFolder = "manual";

    explicit THelpEngine(QObject* parent = nullptr);
    ~THelpEngine() override;

    // The folder holding korvo.qch, korvo.qhc and html/: "help" beside the executable, else the
    // installed share folder's "help". Empty when neither has the manual.
    static QString FindHelpDir();

    // Opens the manual once; false (with ErrorText) when it is missing or unreadable.
    bool Open();
    bool IsOpen() const { return FEngine != nullptr; }
    QString ErrorText() const { return FError; }
    QString HelpDir() const { return FHelpDir; }
    QHelpEngine* Engine() const { return FEngine; }

    // qthelp:// address of a page of the manual ("index.html", "il-reference.html#jmpcn").
    static QUrl PageUrl(const QString& page);
    // The first of Keywords the index knows, as its page address; empty when none is known.
    QUrl Resolve(const QStringList& Keywords) const;
    // The manual page's bytes for a qthelp:// address (empty when there is none).
    QByteArray FileData(const QUrl& url) const;

private:
    QHelpEngine* FEngine = nullptr;
    std::unique_ptr<QLockFile> FCacheLock; // our slot of the cache folder, held while open
    QString FHelpDir;
    QString FError;
};

} // namespace korvo::ui
