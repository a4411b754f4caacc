#include "help/help_window.h"

#include "help/help_engine.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {
bool IsManualUrl(const QUrl& url) {
    return url.scheme() == QLatin1String("qthelp");
}
} // namespace

THelpBrowser::THelpBrowser(THelpEngine& engine, QWidget* parent) : QTextBrowser(parent), FEngine(engine) {
    setObjectName(QStringLiteral("HelpBrowser"));
    // With automatic link opening off, every click goes through FollowLink, which decides between
    // this browser and the desktop.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::FollowLink);
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (!IsManualUrl(url))
        return QTextBrowser::loadResource(type, name);
    const QByteArray data = FEngine.FileData(url);
    const QString file = url.fileName();
    // Images and other non-HTML requests get the raw bytes, as do HTML files. Only a non-HTML file
    // loaded as a page, for example by following a link to it, is wrapped in generated HTML below.
    if (type != QTextDocument::HtmlResource || file.endsWith(QLatin1String(".html")) ||
        file.endsWith(QLatin1String(".htm")))
        return data;
    // A picture or an example file the manual links to, shown as a page of its own.
    static const QStringList pictures{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("gif"),
                                      QStringLiteral("bmp"), QStringLiteral("svg")};
    // The escaped file name becomes the page title, which the window title later shows.
    const QString title = file.toHtmlEscaped();
    // The img src is the bare file name, which resolves against the picture's own address, so
    // loadResource is asked for the same file again as an image.
    if (pictures.contains(QFileInfo(file).suffix().toLower()))
        return QStringLiteral("<html><head><title>%1</title></head><body><img src=\"%1\"></body></html>")
            .arg(title);
    // Any other file is shown as UTF-8 text, escaped inside a pre block.
    return QStringLiteral("<html><head><title>%1</title></head><body><h3>%1</h3><pre>%2</pre></body></html>")
        .arg(title, QString::fromUtf8(data).toHtmlEscaped());
}

void THelpBrowser::FollowLink(const QUrl& link) {
    const QUrl url = link.isRelative() ? source().resolved(link) : link;
    if (IsManualUrl(url))
        setSource(url);
    else
        QDesktopServices::openUrl(url);
}

THelpWindow::THelpWindow(THelpEngine& engine, QWidget* parent)
    : QWidget(parent, Qt::Window), FEngine(engine) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Korvo Help"));
    resize(1000, 700);
    QHelpEngine* help = engine.Engine();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);
    FTabs = new QTabWidget(splitter);
    FTabs->setObjectName(QStringLiteral("HelpTabs"));
    FBrowser = new THelpBrowser(engine, splitter);
    splitter->addWidget(FTabs);
    splitter->addWidget(FBrowser);
    // Only the browser grows when the window is resized; the tab pane keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 720});

    FBack = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-previous"), style()->standardIcon(QStyle::SP_ArrowBack)),
        QStringLiteral("&Back"), FBrowser, &QTextBrowser::backward);
    FBack->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled, and the browser's history signals enable them later.
    FBack->setEnabled(false);
    FForward = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-next"), style()->standardIcon(QStyle::SP_ArrowForward)),
        QStringLiteral("&Forward"), FBrowser, &QTextBrowser::forward);
    FForward->setShortcut(QKeySequence::Forward);
    FForward->setEnabled(false);
    FHome = bar->addAction(
        QIcon::fromTheme(QStringLiteral("go-home"), style()->standardIcon(QStyle::SP_DirHomeIcon)),
        QStringLiteral("&Home"), this,
        [this] { ShowPage(THelpEngine::PageUrl(QStringLiteral("index.html"))); });
    bar->addSeparator();
    FOpenInBrowser = bar->addAction(QIcon::fromTheme(QStringLiteral("internet-web-browser")),
                                    QStringLiteral("Open in &Browser"), this,
                                    [this] { QDesktopServices::openUrl(LocalUrl(FBrowser->source())); });
    FOpenInBrowser->setToolTip(
        QStringLiteral("Open this page in the desktop's web browser (to print it, say)"));
    QAction* zoomIn = bar->addAction(QIcon::fromTheme(QStringLiteral("zoom-in")), QStringLiteral("Zoom &In"),
                                     FBrowser, [this] { FBrowser->zoomIn(1); });
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    QAction* zoomOut =
        bar->addAction(QIcon::fromTheme(QStringLiteral("zoom-out")), QStringLiteral("Zoom &Out"), FBrowser,
                       [this] { FBrowser->zoomOut(1); });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QAction::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QAction::setEnabled);
    // The title comes from the new page's title element, with a plain fallback when it has none.
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = FBrowser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Korvo Help")
                                       : title + QStringLiteral(" - Korvo Help"));
        SyncContents();
    });

    // Contents.
    QHelpContentWidget* contents = help->contentWidget();
    // The contents widget belongs to the engine; adding it as a tab reparents it into this window.
    contents->setObjectName(QStringLiteral("HelpContents"));
    contents->setHeaderHidden(true);
    FTabs->addTab(contents, QStringLiteral("&Contents"));
    connect(contents, &QHelpContentWidget::linkActivated, this, &THelpWindow::ShowPage);
    // The contents model is filled later than construction. Once it is ready, the top level is
    // expanded and the current page's entry is selected.
    connect(help->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
        contents->expandToDepth(0);
        SyncContents();
    });

    // Index with its filter field.
    auto* indexPage = new QWidget(FTabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* lookFor = new QLabel(QStringLiteral("&Look for:"), indexPage);
    FIndexFilter = new QLineEdit(indexPage);
    FIndexFilter->setObjectName(QStringLiteral("HelpIndexFilter"));
    FIndexFilter->setClearButtonEnabled(true);
    lookFor->setBuddy(FIndexFilter);
    QHelpIndexWidget* index = help->indexWidget();
    index->setObjectName(QStringLiteral("HelpIndex"));
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(FIndexFilter);
    indexLayout->addWidget(index, 1);
    FTabs->addTab(indexPage, QStringLiteral("&Index"));
    // The index is refiltered on every change of the filter text, and Enter opens the current
    // item.
    connect(FIndexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(FIndexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    // Reapplies the filter text once the index model is ready, so text typed before then still
    // takes effect.
    connect(help->indexModel(), &QHelpIndexModel::indexCreated, this, [this, index] {
        if (!FIndexFilter->text().isEmpty())
            index->filterIndices(FIndexFilter->text());
    });
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { ShowPage(link.url); });
    // One keyword with several pages lets the user pick a page by title. The chosen title maps
    // back to its link through its position in the list.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& links, const QString& keyword) {
                QStringList titles;
                for (const QHelpLink& l : links)
                    titles << l.title;
                bool ok = false;
                const QString choice = QInputDialog::getItem(
                    this, QStringLiteral("Choose Topic"), QStringLiteral("Topics for \"%1\":").arg(keyword),
                    titles, 0, false, &ok);
                if (ok)
                    ShowPage(links.value(titles.indexOf(choice)).url);
            });

    // Full-text search.
    QHelpSearchEngine* search = help->searchEngine();
    auto* searchPage = new QWidget(FTabs);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    FTabs->addTab(searchPage, QStringLiteral("&Search"));
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, &THelpWindow::ShowPage);
    // A read-only engine has no full-text index, so the search tab is disabled.
    if (help->isReadOnly())
        searchPage->setEnabled(false);

    // A tab chosen with the mouse or Alt+letter is ready for typing.
    connect(FTabs, &QTabWidget::currentChanged, this, [this, search](int tab) {
        // Tab 1 is the index and tab 2 the search, matching the addTab order above. For the search
        // tab, the first QLineEdit inside the query widget takes the focus.
        if (tab == 1)
            FIndexFilter->setFocus();
        else if (tab == 2)
            if (auto* field = search->queryWidget()->findChild<QLineEdit*>())
                field->setFocus();
    });
}

void THelpWindow::Present() {
    show();
    // show alone does not restore a minimized window, so showNormal does it, then raise and
    // activateWindow bring it to the front.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void THelpWindow::ShowPage(const QUrl& url) {
    // An invalid or already shown address is not reloaded, so the history gains no duplicate
    // entry, and the window is still brought forward.
    if (url.isValid() && url != FBrowser->source())
        FBrowser->setSource(url);
    Present();
}

void THelpWindow::ShowIndex(const QString& filter) {
    FTabs->setCurrentIndex(1);
    // A first call lands on the start page, so the right pane is not empty.
    if (FBrowser->source().isEmpty())
        FBrowser->setSource(THelpEngine::PageUrl(QStringLiteral("index.html")));
    FIndexFilter->setText(filter);
    Present();
    FIndexFilter->setFocus();
    FIndexFilter->selectAll();
}

void THelpWindow::ShowContents() {
    FTabs->setCurrentIndex(0);
    ShowPage(THelpEngine::PageUrl(QStringLiteral("index.html")));
}

void THelpWindow::ShowSearch() {
    FTabs->setCurrentIndex(2);
    Present();
}

QUrl THelpWindow::LocalUrl(const QUrl& page) const {
    const QString prefix = QStringLiteral("/%1/").arg(QString::fromLatin1(THelpEngine::VirtualFolder));
    QString path = page.path();
    if (path.startsWith(prefix))
        path.remove(0, prefix.size());
    QUrl local = QUrl::fromLocalFile(FEngine.HelpDir() + QLatin1Char('/') + path);
    local.setFragment(page.fragment());
    return local;
}

QUrl THelpWindow::CurrentUrl() const {
    return FBrowser->source();
}

void THelpWindow::SyncContents() {
    QHelpContentWidget* contents = FEngine.Engine()->contentWidget();
    QUrl page = FBrowser->source();
    QModelIndex at = contents->indexOf(page);
    // Contents entries may lack the fragment: "il-reference.html#jmpcn" falls back to
    // "il-reference.html". When neither form matches, the current selection stays as it was.
    if (!at.isValid()) {
        page.setFragment(QString());
        at = contents->indexOf(page);
    }
    if (at.isValid())
        contents->setCurrentIndex(at);
}

} // namespace korvo::ui
