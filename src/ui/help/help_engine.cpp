#include "help/help_engine.h"

#include "log/error_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QLockFile>
#include <QStandardPaths>

namespace korvo::ui {

namespace {
const QString kQch = QStringLiteral("korvo.qch");
const QString kStampKey = QStringLiteral("korvo/qchStamp");
} // namespace

THelpEngine::THelpEngine(QObject* parent) : QObject(parent) {}

THelpEngine::~THelpEngine() {
    delete FEngine; // before its cache slot is unlocked
}

QString THelpEngine::FindHelpDir() {
    QStringList dirs{QString::fromStdString(ExecutableDir()) + QStringLiteral("help")};

    dirs << QStringLiteral(KORVO_INSTALLED_DATA_DIR "/help");

    for (const QString& dir : dirs)
        if (QFileInfo::exists(dir + QLatin1Char('/') + kQch))
            return QDir::cleanPath(dir);
    return {};
}

bool THelpEngine::Open() {
    if (FEngine)
        return true;
    FHelpDir = FindHelpDir();
    if (FHelpDir.isEmpty()) {
        FError = QStringLiteral("The manual is not installed: %1 was not found beside the program or in %2.")
                     .arg(kQch, QStringLiteral(KORVO_INSTALLED_DATA_DIR "/help"));
        return false;
    }
    const QString qch = FHelpDir + QLatin1Char('/') + kQch;
    const QString stamp = QString::number(QFileInfo(qch).lastModified().toMSecsSinceEpoch());

    // A collection of our own in the cache folder, one per manual location: the installed one may
    // be read-only, and the full-text index is written beside the collection.
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help");
    // Each running IDE takes a slot of its own (a locked collection), so two programs never
    // register or index into the same files at once; a crashed program's lock is taken over.
    const QByteArray key = QCryptographicHash::hash(qch.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    QString collection;
    if (QDir().mkpath(cache)) {
        for (int slot = 0; slot < 8 && collection.isEmpty(); ++slot) {
            const QString base = cache + QStringLiteral("/korvo-") + QString::fromLatin1(key) +
                                 (slot ? QStringLiteral("-%1").arg(slot) : QString());
            auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
            lock->setStaleLockTime(0); // held for the program's life: stale only when its owner is gone
            if (lock->tryLock(0)) {
                FCacheLock = std::move(lock);
                collection = base + QStringLiteral(".qhc");
            }
        }
    }
    auto* engine = new QHelpEngine(collection, this);
    engine->setReadOnly(false); // QHelpEngineCore starts read-only: no index, no registering
    bool ok = !collection.isEmpty() && engine->setupData();
    if (ok) {
        const QString ns = QHelpEngineCore::namespaceName(qch);
        if (engine->documentationFileName(ns) != qch || engine->customValue(kStampKey).toString() != stamp) {
            engine->unregisterDocumentation(ns);
            ok = engine->registerDocumentation(qch) && engine->setupData();
            engine->setCustomValue(kStampKey, stamp);
        }
    }
    if (!ok) {
        // No writable cache: the collection built with the manual, read-only and without search.
        delete engine;
        FCacheLock.reset();
        engine = new QHelpEngine(FHelpDir + QStringLiteral("/korvo.qhc"), this);
        engine->setReadOnly(true);
        ok = engine->setupData() &&
             engine->registeredDocumentations().contains(QString::fromLatin1(Namespace));
    }
    if (!ok) {
        FError = QStringLiteral("The manual in %1 cannot be read: %2").arg(FHelpDir, engine->error());
        delete engine;
        return false;
    }
    FEngine = engine;
    if (!FEngine->isReadOnly())
        FEngine->searchEngine()->scheduleIndexDocumentation();
    return true;
}

QUrl THelpEngine::PageUrl(const QString& page) {
    return QUrl(QStringLiteral("qthelp://%1/%2/html/%3")
                    .arg(QString::fromLatin1(Namespace), QString::fromLatin1(VirtualFolder), page));
}

QUrl THelpEngine::Resolve(const QStringList& Keywords) const {
    if (!FEngine)
        return {};
    for (const QString& k : Keywords) {
        const QList<QHelpLink> links = FEngine->documentsForKeyword(k);
        if (!links.isEmpty())
            return links.first().url;
    }
    return {};
}

QByteArray THelpEngine::FileData(const QUrl& url) const {
    return FEngine ? FEngine->fileData(url) : QByteArray();
}

} // namespace korvo::ui
