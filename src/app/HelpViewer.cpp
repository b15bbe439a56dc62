/*
 * Shows help pages in a window with contents, index and search on the left and the page on the
 * right. Picks in the tree and the index pass through OpenEntry() to ShowPage(), search hits go to
 * ShowPage() with their words, and links go to FollowLink(). These lead to the browser's
 * setSource(), where HelpBrowser checks the target against the folder once more. The browser's
 * sourceChanged signal then clears the old marks and selects the matching tree entry. m_noteShown
 * is true while a "Page not found" note covers the page that the browser still names.
 */
#include "app/HelpViewer.h"

#include "app/HelpEngine.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds an entry's source as written in the tree and the index, but a file's absolute path in the
// search results; so the former need OpenEntry() and the latter go straight to ShowPage().
constexpr int kPathRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

QPixmap canvas() {
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents until it is filled.
    pm.fill(Qt::transparent);
    return pm;
}
} // namespace

// ---- The contents' pictures: drawn, so the program ships no picture files for them.

QIcon HelpViewer::ClosedBookIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x3A, 0x7A), 1));
    p.setBrush(QColor(0x3A, 0x6E, 0xD8));
    // A pen one pixel wide is centred on its line, so the half coordinates put it on whole pixels;
    // with whole ones, smoothing would spread it over two.
    p.drawRoundedRect(QRectF(3.5, 1.5, 10, 13), 1.5, 1.5);
    p.setBrush(QColor(0x1F, 0x3A, 0x7A));
    // Drawn after the cover, because it lies on the cover's left edge.
    p.drawRect(QRectF(3.5, 1.5, 2, 13));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(7.5, 5), QPointF(11.5, 5));
    return QIcon(pm);
}

QIcon HelpViewer::OpenBookIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x3A, 0x7A), 1));
    p.setBrush(Qt::white);
    QPainterPath left, right;
    // Both sheets meet at x = 8 and mirror each other: their outer edges at 1.5 and 14.5 are 6.5
    // away. The fold lies 1.5 lower than the outer edges, so the book looks open.
    left.moveTo(8, 4);
    left.lineTo(1.5, 2.5);
    left.lineTo(1.5, 13);
    left.lineTo(8, 14.5);
    left.closeSubpath();
    right.moveTo(8, 4);
    right.lineTo(14.5, 2.5);
    right.lineTo(14.5, 13);
    right.lineTo(8, 14.5);
    right.closeSubpath();
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x3A, 0x6E, 0xD8), 1));
    p.drawLine(QPointF(3.5, 6), QPointF(6.5, 6.7));
    p.drawLine(QPointF(9.5, 6.7), QPointF(12.5, 6));
    return QIcon(pm);
}

QIcon HelpViewer::PageIcon() {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    // The slant from (10, 1.5) to (13.5, 5) is the cut corner that marks a sheet of paper.
    sheet.lineTo(13.5, 5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x3A, 0x6E, 0xD8), 1));
    // Draws three lines, at y = 7, 9 and 11.
    for (int y = 7; y <= 12; y += 2)
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
    return QIcon(pm);
}

// ---- Page view

HelpBrowser::HelpBrowser(const HelpBook* book, QWidget* parent) : QTextBrowser(parent), m_book(book) {
    // A click on a link then just emits anchorClicked, which the window connects to FollowLink().
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// The browser fetches a page's pictures and style sheets through here as well, so they are held to
// the Help folder like the pages; an invalid QVariant means there is nothing to load.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl target = m_book->resolveLink(name, source());
    if (target.isEmpty())
        return QVariant();
    return QTextBrowser::loadResource(type, target);
}

// setSource() ends here. A refused target leaves the present page on show, and the window reports
// it in StatusLabel.
void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    const QUrl target = m_book->resolveLink(name, source());
    if (target.isEmpty()) {
        emit refused(name);
        return;
    }
    QTextBrowser::doSetSource(target, type);
}

// ---- Window

HelpViewer::HelpViewer(const HelpEngine* engine) : m_engine(engine) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(engine->HelpTitle);
    setWindowIcon(engine->IconCategoryOpen);
    // The help window alone does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Has to come before FillContents() and FillIndex(), which read the loaded entries.
    m_book.load(engine->HelpFolder);

    auto* split = new QSplitter(this);
    Tabs = new QTabWidget(split);

    ContentsTree = new QTreeWidget;
    ContentsTree->setObjectName(QStringLiteral("ContentsTree"));
    ContentsTree->setHeaderHidden(true);
    // A title wider than the pane is scrolled to, not cut off (and its tooltip shows it whole).
    ContentsTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ContentsTree->header()->setStretchLastSection(false);
    ContentsTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Tabs->addTab(ContentsTree, QStringLiteral("Contents"));

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    IndexField = new QLineEdit;
    IndexField->setObjectName(QStringLiteral("IndexField"));
    IndexField->setPlaceholderText(QStringLiteral("Type a keyword"));
    IndexList = new QListWidget;
    IndexList->setObjectName(QStringLiteral("IndexList"));
    indexLayout->addWidget(IndexField);
    indexLayout->addWidget(IndexList);
    Tabs->addTab(indexPage, QStringLiteral("Index"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    auto* searchRow = new QHBoxLayout;
    SearchField = new QLineEdit;
    SearchField->setObjectName(QStringLiteral("SearchField"));
    SearchField->setPlaceholderText(QStringLiteral("Words to find"));
    SearchButton = new QPushButton(QStringLiteral("Search"));
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    searchRow->addWidget(SearchField);
    searchRow->addWidget(SearchButton);
    SearchResults = new QListWidget;
    SearchResults->setObjectName(QStringLiteral("SearchResults"));
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(SearchResults);
    // The search widgets are made even when the tab is left out, since the connections further
    // down use them.
    if (engine->UseFullTextSearch)
        Tabs->addTab(searchPage, QStringLiteral("Search"));
    else
        searchPage->hide();

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    BackButton = new QToolButton;
    BackButton->setArrowType(Qt::LeftArrow);
    BackButton->setToolTip(QStringLiteral("Back"));
    ForwardButton = new QToolButton;
    ForwardButton->setArrowType(Qt::RightArrow);
    ForwardButton->setToolTip(QStringLiteral("Forward"));
    HomeButton = new QToolButton;
    HomeButton->setText(QStringLiteral("Home"));
    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    bar->addWidget(BackButton);
    bar->addWidget(ForwardButton);
    bar->addWidget(HomeButton);
    bar->addWidget(StatusLabel, 1);
    Browser = new HelpBrowser(&m_book);
    Browser->setObjectName(QStringLiteral("Browser"));
    QFont font;
    // The second family is used when the first is not installed.
    font.setFamilies({engine->FontName, engine->AltFont});
    font.setPointSize(engine->FontSize);
    Browser->setFont(font);
    Browser->document()->setDefaultFont(font);
    rightLayout->addLayout(bar);
    rightLayout->addWidget(Browser);

    // Both panes are already children of the splitter; adding them in this order makes Tabs index
    // 0 and the page side index 1 for the stretch factors.
    split->addWidget(Tabs);
    split->addWidget(right);
    // When the window grows, the added width goes to the page.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({260, 540});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split);

    FillContents();
    FillIndex();

    // One user action can emit both itemClicked and itemActivated. The second call does no harm:
    // ShowPage() finds the page already on show and does not load it again.
    connect(ContentsTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { OpenEntry(item->data(0, kPathRole).toString()); });
    connect(ContentsTree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { OpenEntry(item->data(0, kPathRole).toString()); });
    connect(ContentsTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { item->setIcon(0, m_engine->IconCategoryOpen); });
    connect(ContentsTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { item->setIcon(0, m_engine->IconCategory); });
    connect(IndexList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OpenEntry(item->data(kPathRole).toString()); });
    connect(IndexList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { OpenEntry(item->data(kPathRole).toString()); });
    connect(IndexField, &QLineEdit::textChanged, this, &HelpViewer::IndexField_TextChange);
    // Typing has moved the current row to the first match, so Enter opens that one; when nothing
    // matched, the row is still the earlier one.
    connect(IndexField, &QLineEdit::returnPressed, this, [this] {
        if (QListWidgetItem* item = IndexList->currentItem())
            OpenEntry(item->data(kPathRole).toString());
    });
    connect(SearchButton, &QPushButton::clicked, this, [this] { Search(SearchField->text()); });
    connect(SearchField, &QLineEdit::returnPressed, this, [this] { Search(SearchField->text()); });
    connect(SearchResults, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        ShowPage(item->data(kPathRole).toString(), HelpBook::searchTerms(SearchField->text()));
    });
    connect(SearchResults, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        ShowPage(item->data(kPathRole).toString(), HelpBook::searchTerms(SearchField->text()));
    });
    connect(Browser, &QTextBrowser::anchorClicked, this, &HelpViewer::FollowLink);
    connect(Browser, &HelpBrowser::refused, this, [this](const QUrl& url) {
        StatusLabel->setText(
            QStringLiteral("Not opened: %1 is outside the Help folder.").arg(url.toString()));
    });
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QWidget::setEnabled);
    connect(BackButton, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(HomeButton, &QToolButton::clicked, this, &HelpViewer::ShowHome);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // A page has now been loaded in place of the note.
        m_noteShown = false;
        // The view scrolls to the page's top (or its anchor) after this signal: the marks
        // are set, and the first one scrolled into view, once it has.
        Browser->setExtraSelections({});
        SelectInContents(url);
    });
    // The two availability signals report changes, so the buttons need a start state; a new
    // browser has no history.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);

    // Escape and Ctrl+W close it, whichever of its parts has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Closing hides the window, as WA_DeleteOnClose is not set here, and HelpEngine::Run()
        // later shows the same one again.
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void HelpViewer::FillContents() {
    ContentsTree->clear();
    AddContents(nullptr, m_book.contents());
}

void HelpViewer::AddContents(QTreeWidgetItem* parent, const QList<HelpEntry>& entries) {
    for (const HelpEntry& e : entries) {
        // A null parent puts the item at the top level; the recursion hands each new item down as
        // the parent. readEntries() has already limited the depth.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ContentsTree);
        item->setText(0, e.name);
        item->setToolTip(0, e.name);
        item->setData(0, kPathRole, e.source);
        item->setData(0, kKindRole, int(e.kind));
        // A page with entries below it gets the book picture too, because it opens and closes like
        // a chapter.
        const bool chapter = e.kind == HelpEntry::Chapter || !e.children.isEmpty();
        item->setIcon(0, chapter ? m_engine->IconCategory : m_engine->IconPage);
        AddContents(item, e.children);
    }
}

void HelpViewer::FillIndex() {
    IndexList->clear();
    AddIndex(m_book.index(), 0);
}

void HelpViewer::AddIndex(const QList<HelpEntry>& entries, int depth) {
    for (const HelpEntry& e : entries) {
        // The list is flat, so the level shows as four blanks each: an entry at depth 2 gets
        // eight. IndexField_TextChange() trims them off again before it compares.
        auto* item = new QListWidgetItem(QString(depth * 4, QLatin1Char(' ')) + e.name, IndexList);
        item->setToolTip(e.name);
        item->setData(kPathRole, e.source);
        AddIndex(e.children, depth + 1);
    }
}

void HelpViewer::IndexField_TextChange(const QString& text) {
    // Jump to the first keyword that begins with what was typed.
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return;
    for (int i = 0; i < IndexList->count(); ++i) {
        QListWidgetItem* item = IndexList->item(i);
        if (item->text().trimmed().startsWith(wanted, Qt::CaseInsensitive)) {
            IndexList->setCurrentItem(item);
            // Placed at the top so that the keywords following it can be seen as well.
            IndexList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpViewer::OpenEntry(const QString& source) {
    if (source.isEmpty())
        return; // a chapter without a page of its own only opens and closes
    const QString path = m_book.resolve(source);
    // Passed on as written, so that ShowPage() puts up its note with the name of the missing file.
    if (path.isEmpty()) {
        ShowPage(source);
        return;
    }
    // resolve() cuts the fragment off, so it is put back here: "Tuner.htm#bypass" becomes the
    // absolute path of Tuner.htm followed by "#bypass".
    const qsizetype hash = source.indexOf(QLatin1Char('#'));
    ShowPage(hash >= 0 ? path + source.mid(hash) : path);
}

void HelpViewer::FollowLink(const QUrl& url) {
    // Before the first page the source is empty, and resolveLink() then takes a relative link from
    // the Help folder. The note's link to the start page relies on this when no page came before
    // it.
    const QUrl target = m_book.resolveLink(url, Browser->source());
    if (target.isEmpty()) {
        StatusLabel->setText(
            QStringLiteral("Not opened: %1 is outside the Help folder.").arg(url.toString()));
        return;
    }
    StatusLabel->clear();
    Browser->setSource(target);
}

// Expects an absolute path with an optional "#fragment". Returns false, with the note in place of
// the page, when the file is missing or outside the folder; terms are then not used.
bool HelpViewer::ShowPage(const QString& path, const QStringList& terms) {
    QString file = path;
    QString fragment;
    const qsizetype hash = file.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = file.mid(hash + 1);
        file.truncate(hash);
    }
    StatusLabel->clear();
    const bool inside = m_book.contains(file) && QFileInfo(file).isFile();
    if (!inside) {
        // Escaped because it goes into HTML, where a "<" in the name would begin a tag.
        const QString name = QFileInfo(file).fileName().toHtmlEscaped();
        // The arg() with two texts fills both places in one pass, so a "%2" inside the file name
        // is left as it is.
        Browser->setHtml(QStringLiteral("<h2>Page not found</h2><p>The page \"%1\" is not in the Help "
                                        "folder.</p><p><a href=\"%2\">Back to the start page</a></p>")
                             .arg(name, m_engine->HomePage.toHtmlEscaped()));
        m_noteShown = true;
        return false;
    }
    // The canonical path matches what HelpBrowser sets as its source, so the comparison below
    // recognises a page already on show.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).canonicalFilePath());
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    // With highlighting off the list is empty, and Highlight() then just removes the old marks.
    m_searchTerms = m_engine->ShowSearchHighlights ? terms : QStringList();
    // The URLs are compared with their fragments, so another section of the same page counts as a
    // change. sourceChanged is emitted during setSource() and clears the marks, which is why
    // Highlight() must come afterwards.
    if (Browser->source() != url)
        Browser->setSource(url);
    else if (m_noteShown) {
        Browser->reload(); // the note replaced the page; the view still names it
        m_noteShown = false;
    }
    Highlight(m_searchTerms);
    m_searchTerms.clear();
    return true;
}

void HelpViewer::ShowHome() {
    ShowPage(m_book.folder() + QLatin1Char('/') + m_engine->HomePage);
}

// While the note is up, the browser still names the page before it, so the answer is empty then.
QString HelpViewer::CurrentFile() const {
    const QUrl src = Browser->source();
    return src.isLocalFile() && !m_noteShown ? src.toLocalFile() : QString();
}

void HelpViewer::Search(const QString& query) {
    SearchResults->clear();
    // The marks of the last search do not stand for this one.
    m_searchTerms.clear();
    Browser->setExtraSelections({});
    const QList<HelpSearchHit> hits = m_book.search(query);
    for (const HelpSearchHit& h : hits) {
        // Shows the title with the count of all words together, as in "Tuner (5)".
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(h.title).arg(h.hits), SearchResults);
        item->setToolTip(h.title);
        item->setData(kPathRole, h.file);
    }
    // A query without a single word, such as "--", also has no hits but is not reported as a
    // failed search.
    if (hits.isEmpty() && !HelpBook::searchTerms(query).isEmpty())
        StatusLabel->setText(QStringLiteral("No page holds all of these words."));
    else
        StatusLabel->clear();
}

void HelpViewer::Highlight(const QStringList& terms) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = Browser->document();
    for (const QString& term : terms) {
        QTextCursor c(doc);
        while (true) {
            // find() goes on behind the selection of the cursor it is given, so handing back the
            // last hit steps through the page. It ignores case by default, as HelpBook::search()
            // does; a null cursor means no further hit.
            c = doc->find(term, c);
            if (c.isNull())
                break;
            QTextEdit::ExtraSelection sel;
            sel.cursor = c;
            sel.format.setBackground(QColor(0xFF, 0xE0, 0x4D));
            marks << sel;
            // Leaves this word's loop alone; once the limit is reached, each later word adds at
            // most one mark.
            if (marks.size() >= 2000)
                break; // enough to see; a page of ours never has this many
        }
    }
    Browser->setExtraSelections(marks);
    if (!marks.isEmpty()) {
        // The earliest hit in the page, whichever word it is.
        QTextCursor first = marks.first().cursor;
        // The marks are grouped by word, not by place: with the first word at 300 and the second
        // at 40, the list begins with 300, but the view must go to 40.
        for (const QTextEdit::ExtraSelection& m : marks)
            if (m.cursor.selectionStart() < first.selectionStart())
                first = m.cursor;
        // A bare position without a selection, so that the selection colour does not cover the
        // mark.
        QTextCursor at(doc);
        at.setPosition(first.selectionStart());
        Browser->setTextCursor(at);
        Browser->ensureCursorVisible();
        // Once more after a window that has just opened has had its first layout.
        QTimer::singleShot(0, Browser, [b = Browser] { b->ensureCursorVisible(); });
    }
}

void HelpViewer::SelectInContents(const QUrl& url) {
    const QString file = url.toLocalFile();
    if (file.isEmpty())
        return;
    // resolve() returns canonical paths, so the page's own path is brought to the same form before
    // comparing.
    const QString canonical = QFileInfo(file).canonicalFilePath();
    const QString fragment = url.fragment();
    // The entry for the page's section when there is one, else the entry for the page
    // itself, else any entry on that page.
    QTreeWidgetItem* section = nullptr;
    QTreeWidgetItem* whole = nullptr;
    QTreeWidgetItem* any = nullptr;
    for (QTreeWidgetItemIterator it(ContentsTree); *it; ++it) {
        const QString source = (*it)->data(0, kPathRole).toString();
        const QString p = m_book.resolve(source);
        if (p.isEmpty() || p != canonical)
            continue;
        const qsizetype hash = source.indexOf(QLatin1Char('#'));
        const QString entryFragment = hash >= 0 ? source.mid(hash + 1) : QString();
        // The tests for null keep the first match in tree order. For "Tuner.htm#bypass", an entry
        // with that fragment becomes section and a plain "Tuner.htm" becomes whole; for an
        // unlisted fragment just whole is found.
        if (!fragment.isEmpty() && entryFragment == fragment && !section)
            section = *it;
        if (entryFragment.isEmpty() && !whole)
            whole = *it;
        if (!any)
            any = *it;
    }
    QTreeWidgetItem* chosen = section ? section : whole ? whole : any;
    // The entry the user picked stays picked when it leads to the same place.
    QTreeWidgetItem* current = ContentsTree->currentItem();
    // The same page can stand in the tree more than once. Without this, picking its second entry
    // would move the selection to the first.
    if (current && chosen && !section) {
        const QString source = current->data(0, kPathRole).toString();
        if (m_book.resolve(source) == canonical && !source.contains(QLatin1Char('#')))
            chosen = current;
    }
    if (chosen) {
        // Keeps the tree from signalling this change of selection as if the user had made it.
        const QSignalBlocker block(ContentsTree);
        ContentsTree->setCurrentItem(chosen);
    }
}
