// The help window on the shipped Help folder: the engine's settings, Run at every page
// the program opens, the contents, index and search panes, and links that would lead
// out of the folder.

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/HelpViewer.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// An unset variable would make this the current directory, because QDir takes an empty path as
// ".", so initTestCase checks the variable before anything relies on the result.
QString helpDir() {
    return QDir(qEnvironmentVariable("Z6_HELP_DIR")).absolutePath();
}
// A short write or a failed one (-1) differs from the data's size and gives false. The QFile goes
// out of scope on return, which closes it and flushes its buffer, so the help engine can read the
// file straight afterwards.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
// Resolves symbolic links and "..", so that it can be compared with what CurrentFile() gives. A
// file that does not exist yields an empty string.
QString canonical(const QString& name) {
    return QFileInfo(QDir(helpDir()).filePath(name)).canonicalFilePath();
}
} // namespace

// Drives the one shared help engine and its window through a whole session, in the order the slots
// are declared. The settings test must come first, since it expects no engine yet; firstWindow
// then opens the window that most later tests reuse through viewer(). Pages are opened by calls,
// clicks, keys or emitted signals, and CurrentFile() tells where the viewer ended up. Only
// searchHitIsScrolledIntoView builds an engine and viewer of its own.
class TestHelpViewer : public QObject {
    Q_OBJECT
    HelpViewer* viewer() const { return HelpGlobals::Engine ? HelpGlobals::Engine->Viewer() : nullptr; }

private slots:
    // Runs before every other slot. The Help folder has to be set before the engine is first asked
    // for, since settings compares the engine's HelpFolder with it. The main window gets a known
    // place because the help window's position is reckoned from it.
    void initTestCase() {
        QVERIFY(!qEnvironmentVariable("Z6_HELP_DIR").isEmpty());
        Globals::appHelpFolder = helpDir();
        Window1::instance()->move(100, 120);
    }

    void settings() {
        // Holds only while no earlier slot has touched HelpEngine::engine(), which creates the
        // engine on its first call.
        QVERIFY(!HelpGlobals::Engine);
        HelpEngine* e = HelpEngine::engine();
        QCOMPARE(HelpGlobals::Engine, e);
        QCOMPARE(HelpEngine::engine(), e); // one engine
        QVERIFY(!e->AutoSet);
        QCOMPARE(HelpGlobals::HelpWidth, 800);
        QCOMPARE(HelpGlobals::HelpHeight, 400);
        // The help window sits 80 pixels right of and below the main window: with that one at 100,
        // 120 the expected place is 180, 200.
        QCOMPARE(HelpGlobals::HelpLeft, Window1::instance()->x() + 80);
        QCOMPARE(HelpGlobals::HelpTop, Window1::instance()->y() + 80);
        QCOMPARE(e->FontName, QStringLiteral("Arial"));
        QCOMPARE(e->AltFont, QStringLiteral("Helvetica"));
        QCOMPARE(e->FontSize, 11);
        QVERIFY(e->UseFullTextSearch);
        QVERIFY(e->ShowSearchHighlights);
        QVERIFY(!e->ShowPrintButton);
        QVERIFY(!e->UseVirtualVolume);
        QCOMPARE(e->ScriptObject, qApp);
        QCOMPARE(e->HelpFolder, Globals::appHelpFolder);
        QCOMPARE(e->HomePage, QStringLiteral("Z6Util.htm"));
        QCOMPARE(e->HelpTitle, QStringLiteral("Z6Utility Help"));
        QVERIFY(!e->IconCategory.isNull() && !e->IconCategoryOpen.isNull() && !e->IconPage.isNull());
        // Child joins a bare page name to the Help folder. Run takes such a full path, while
        // RunPage takes the bare name.
        QCOMPARE(e->Child(QStringLiteral("Tcxo.htm")), QDir(helpDir()).filePath(QStringLiteral("Tcxo.htm")));
        QVERIFY(!viewer()); // nothing opens before the first Run
    }

    // The first RunPage is what creates the viewer. Size, position, title and font must then match
    // the values that settings read from the engine and from HelpGlobals.
    void firstWindow() {
        HelpEngine::RunPage(QStringLiteral("Z6Util.htm"));
        HelpViewer* v = viewer();
        QVERIFY(v);
        QVERIFY(v->isVisible());
        QCOMPARE(v->windowTitle(), QStringLiteral("Z6Utility Help"));
        QCOMPARE(v->size(), QSize(800, 400));
        QCOMPARE(v->pos(), QPoint(HelpGlobals::HelpLeft, HelpGlobals::HelpTop));
        QCOMPARE(v->CurrentFile(), canonical(QStringLiteral("Z6Util.htm")));
        QStringList tabs;
        // The order of the tabs matters to the later tests, which select them by number: 0 is
        // Contents, 1 is Index and 2 is Search.
        for (int i = 0; i < v->Tabs->count(); ++i)
            tabs << v->Tabs->tabText(i);
        QCOMPARE(tabs, (QStringList{"Contents", "Index", "Search"}));
        QCOMPARE(v->Browser->font().family(), QStringLiteral("Arial"));
        QCOMPARE(v->Browser->font().pointSize(), 11);
        // No print button anywhere in the window.
        for (QAbstractButton* b : v->findChildren<QAbstractButton*>())
            QVERIFY(!b->text().contains(QStringLiteral("Print"), Qt::CaseInsensitive));
    }

    void runOpensEveryProgramPage_data() {
        QTest::addColumn<QString>("page");
        // Each row bears its page's file name, so a failure report says which page did not open.
        for (const char* n :
             {"Z6Util.htm", "RFGainCal.htm", "Tcxo.htm", "TxGainCalibration.htm", "TerminalOptions.htm",
              "CommandTester.htm", "EditCWMemories.htm", "Configuration-Time.htm"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void runOpensEveryProgramPage() {
        QFETCH(QString, page);
        HelpEngine* e = HelpEngine::engine();
        // Kept to compare pointers after Run: a second viewer would have another address even if
        // it showed the right page.
        HelpViewer* before = viewer();
        e->Run(e->Child(page));
        QCOMPARE(viewer(), before); // still the one window
        QCOMPARE(viewer()->CurrentFile(), canonical(page));
        // The comparison above is not enough by itself. For a page missing from the folder
        // canonical() is empty, and so is CurrentFile() while the note is shown, so the two would
        // match; looking for the note's text tells the cases apart.
        QVERIFY(!viewer()->Browser->toPlainText().contains(QStringLiteral("Page not found")));
        QVERIFY(!viewer()->Browser->documentTitle().isEmpty());
    }

    // Two kinds of bad request end in the same note: a name that is not in the folder, and a path
    // that lies outside it. The note is not a page, so CurrentFile() is empty while it is up.
    void missingPageShowsNote() {
        HelpEngine* e = HelpEngine::engine();
        e->Run(e->Child(QStringLiteral("Gone.htm")));
        QVERIFY(viewer()->Browser->toPlainText().contains(QStringLiteral("Page not found")));
        QVERIFY(viewer()->CurrentFile().isEmpty());
        e->Run(QStringLiteral("/etc/hostname")); // a file outside the folder is not shown
        QVERIFY(viewer()->Browser->toPlainText().contains(QStringLiteral("Page not found")));
        // The page shown before the note comes back when asked for again.
        HelpEngine::RunPage(QStringLiteral("Configuration-Time.htm"));
        // This page was the last data row of runOpensEveryProgramPage, so it is the one the note
        // replaced. The viewer must load it anew and not take it as already shown.
        QCOMPARE(viewer()->CurrentFile(), canonical(QStringLiteral("Configuration-Time.htm")));
        // A word from the page's text proves that its content is back, not just its name.
        QVERIFY(viewer()->Browser->toPlainText().contains(QStringLiteral("clock")));
    }

    void contentsOpenPages() {
        HelpViewer* v = viewer();
        QTreeWidget* tree = v->ContentsTree;
        QVERIFY(tree->topLevelItemCount() >= 4);
        int pages = 0;
        // The iterator also visits the children of collapsed chapters, so every entry of the tree
        // is reached whatever is open at the moment.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            // An entry with children is a chapter; only the leaves are clicked and counted as
            // pages.
            if (item->childCount() > 0)
                continue;
            ++pages;
            // Scrolling to an item also expands its parents. Without this, an entry in a closed
            // chapter has no valid rectangle, and one below the visible part would be clicked
            // outside the viewport.
            tree->scrollToItem(item);
            const QRect r = tree->visualItemRect(item);
            QVERIFY(r.isValid());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
            QVERIFY2(!v->CurrentFile().isEmpty(), qPrintable(item->text(0)));
            // Whatever a leaf opens must be one of the files the viewer counts as its book.
            QVERIFY(v->Book().contains(v->CurrentFile()));
        }
        // Guards the loop itself, which would pass without checking anything if the tree had no
        // leaves.
        QVERIFY(pages >= 10);
        // Opening a chapter shows the open book.
        QTreeWidgetItem* chapter = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !chapter; ++i)
            if (tree->topLevelItem(i)->childCount() > 0)
                chapter = tree->topLevelItem(i);
        QVERIFY(chapter);
        // The clicks above may have left the chapter open. Closing it first makes the later
        // setExpanded(true) a real change, which the icon can follow.
        chapter->setExpanded(false);
        // QIcon has no comparison operator, so both states are drawn at 16 pixels and compared as
        // images.
        const QImage closed = chapter->icon(0).pixmap(16).toImage();
        chapter->setExpanded(true);
        QVERIFY(chapter->icon(0).pixmap(16).toImage() != closed);
    }

    void indexOpensPages() {
        HelpViewer* v = viewer();
        // The index pane has to be the visible one, as the mouse clicks below need item rectangles
        // from a list that is laid out.
        v->Tabs->setCurrentIndex(1);
        QVERIFY(v->IndexList->count() >= 20);
        // Typing a keyword picks the first entry that begins with it.
        v->IndexField->clear();
        // Letters are sent one at a time, as from a keyboard, so the selection has to follow the
        // field while it is being typed in. Return then opens the selected entry.
        QTest::keyClicks(v->IndexField, QStringLiteral("idle"));
        QVERIFY(v->IndexList->currentItem());
        QCOMPARE(v->IndexList->currentItem()->text().trimmed(), QStringLiteral("idle timeout"));
        QTest::keyClick(v->IndexField, Qt::Key_Return);
        QCOMPARE(v->CurrentFile(), canonical(QStringLiteral("TerminalOptions.htm")));
        for (int i = 0; i < v->IndexList->count(); ++i) {
            QListWidgetItem* item = v->IndexList->item(i);
            // An entry keeps its target under Qt::UserRole. An empty one marks a heading, which
            // opens nothing and so is not clicked.
            if (item->data(Qt::UserRole).toString().isEmpty())
                continue; // a heading over its sub-entries
            v->IndexList->scrollToItem(item);
            QTest::mouseClick(v->IndexList->viewport(), Qt::LeftButton, {},
                              v->IndexList->visualItemRect(item).center());
            QVERIFY2(!v->CurrentFile().isEmpty(), qPrintable(item->text()));
        }
    }

    // Goes from a search to its result, to the marks on the page, and to their removal. The first
    // search is started with the button and the second with Return, so both ways are covered.
    void searchHighlightsHits() {
        HelpViewer* v = viewer();
        v->Tabs->setCurrentIndex(2);
        v->SearchField->setText(QStringLiteral("dummy load"));
        QTest::mouseClick(v->SearchButton, Qt::LeftButton);
        QCOMPARE(v->SearchResults->count(), 1);
        QListWidgetItem* hit = v->SearchResults->item(0);
        // A result's text starts with the page title, followed by something in parentheses that is
        // left unchecked.
        QVERIFY(hit->text().startsWith(QStringLiteral("Transmitter Gain Calibration (")));
        QTest::mouseClick(v->SearchResults->viewport(), Qt::LeftButton, {},
                          v->SearchResults->visualItemRect(hit).center());
        QCOMPARE(v->CurrentFile(), canonical(QStringLiteral("TxGainCalibration.htm")));
        // Extra selections are drawn over the text without changing the document, so they can be
        // read back here with their cursors.
        const QList<QTextEdit::ExtraSelection> marks = v->Browser->extraSelections();
        QVERIFY(marks.size() >= 2);
        QSet<QString> words;
        for (const QTextEdit::ExtraSelection& m : marks)
            words << m.cursor.selectedText().toLower();
        // Each mark covers a single word: had the phrase been marked as a whole, the set would
        // hold "dummy load" instead. Lower case makes "Dummy" and "dummy" count as one.
        QCOMPARE(words, (QSet<QString>{"dummy", "load"}));

        // Going elsewhere drops the highlights.
        HelpEngine::RunPage(QStringLiteral("Tcxo.htm"));
        QVERIFY(v->Browser->extraSelections().isEmpty());

        // A word without hits must leave the list empty and say something in the status label.
        v->SearchField->setText(QStringLiteral("xyzzy"));
        QTest::keyClick(v->SearchField, Qt::Key_Return);
        QCOMPARE(v->SearchResults->count(), 0);
        QVERIFY(!v->StatusLabel->text().isEmpty());
    }

    void linksStayInTheFolder() {
        HelpViewer* v = viewer();
        HelpEngine::RunPage(QStringLiteral("Z6Util.htm"));
        const QString home = v->CurrentFile();
        // A link inside the folder is followed.
        emit v->Browser->anchorClicked(QUrl(QStringLiteral("Tcxo.htm")));
        QCOMPARE(v->CurrentFile(), canonical(QStringLiteral("Tcxo.htm")));
        // Going back uses the browser's own history, and CurrentFile() has to follow that too.
        v->Browser->backward();
        QCOMPARE(v->CurrentFile(), home);
        // Links out of the folder are not.
        for (const char* out : {"https://example.invalid/", "../CMakeCache.txt", "file:///etc/hostname",
                                "mailto:x@example.invalid"}) {
            emit v->Browser->anchorClicked(QUrl(QString::fromLatin1(out)));
            QCOMPARE(v->CurrentFile(), home);
            QVERIFY(v->StatusLabel->text().contains(QStringLiteral("outside the Help folder")));
        }
        // Nor does the page view load anything from outside, whoever asks.
        v->Browser->setSource(QUrl::fromLocalFile(QStringLiteral("/etc/hostname")));
        QCOMPARE(v->CurrentFile(), home);
        // A refused resource comes back as an invalid QVariant. The image inside the folder, asked
        // for next, shows that loading is not simply turned off.
        QVERIFY(
            !v->Browser->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("../CMakeCache.txt")))
                 .isValid());
        QVERIFY(v->Browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("icon-48.png")))
                    .isValid());
        // The home button comes back to the start page.
        emit v->Browser->anchorClicked(QUrl(QStringLiteral("CommandTester.htm")));
        v->HomeButton->click();
        QCOMPARE(v->CurrentFile(), home);
    }

    // A long page of a folder of its own: a search hit far down the page opens scrolled
    // into view, and the next search takes the old marks away.
    void searchHitIsScrolledIntoView() {
        QTemporaryDir dir;
        QByteArray page = "<html><head><title>Long</title></head><body>";
        // 200 paragraphs make the page far taller than the 400-pixel window, so the needle in the
        // last one cannot be seen without scrolling.
        for (int i = 0; i < 200; ++i)
            page += "<p>Line " + QByteArray::number(i) + " of filler text.</p>";
        page += "<p>The needle is here.</p></body></html>";
        QVERIFY(writeFile(dir.filePath("Long.htm"), page));
        // The smallest contents and index for a folder of its own: one page in the book and no
        // index entries.
        QVERIFY(writeFile(dir.filePath("uhtoc.xml"),
                          "<helpbook name='b'><page name='Long' source='Long.htm'/></helpbook>"));
        QVERIFY(writeFile(dir.filePath("uhindex.xml"), "<helpindex/>"));
        // A local engine leaves the shared one alone. Folder, engine and viewer are declared in
        // this order so that they are destroyed in reverse, the viewer before the engine it points
        // to and the folder last.
        HelpEngine engine;
        engine.HelpFolder = dir.path();
        HelpViewer v(&engine);
        v.resize(800, 400);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.ShowHome();
        v.SearchField->setText(QStringLiteral("needle"));
        QTest::keyClick(v.SearchField, Qt::Key_Return);
        QCOMPARE(v.SearchResults->count(), 1);
        emit v.SearchResults->itemClicked(v.SearchResults->item(0));
        // Lets work that was queued by opening the page finish before the scroll position is read.
        QCoreApplication::processEvents();
        const QList<QTextEdit::ExtraSelection> marks = v.Browser->extraSelections();
        QCOMPARE(marks.size(), 1);
        QVERIFY(v.Browser->verticalScrollBar()->value() > 0);
        QTextCursor at(v.Browser->document());
        at.setPosition(marks.first().cursor.selectionStart());
        // cursorRect is in viewport coordinates, so it lies inside the viewport's own rectangle
        // only if the marked word is really visible; a scroll bar off zero would not prove that.
        QVERIFY(v.Browser->viewport()->rect().contains(v.Browser->cursorRect(at)));
        // Only the search is run and no result is opened, so the old marks must go with the search
        // itself and not with a change of page.
        v.SearchField->setText(QStringLiteral("filler"));
        QTest::keyClick(v.SearchField, Qt::Key_Return);
        QVERIFY(v.Browser->extraSelections().isEmpty());
    }

    // A section's entry in the contents is the one selected when its section is shown,
    // whether picked there or reached otherwise.
    void contentsSelectTheSection() {
        HelpViewer* v = viewer();
        v->Tabs->setCurrentIndex(0);
        QTreeWidgetItem* menus = nullptr;
        for (QTreeWidgetItemIterator it(v->ContentsTree); *it; ++it)
            if ((*it)->text(0) == QLatin1String("Menus"))
                menus = *it;
        QVERIFY(menus);
        // Starts from another page, so that the click has to change both the page and the selected
        // entry. The same is done again before the link is tried.
        HelpEngine::RunPage(QStringLiteral("Tcxo.htm"));
        v->ContentsTree->scrollToItem(menus);
        QTest::mouseClick(v->ContentsTree->viewport(), Qt::LeftButton, {},
                          v->ContentsTree->visualItemRect(menus).center());
        QCOMPARE(v->Browser->source().fragment(), QStringLiteral("menus"));
        QCOMPARE(v->ContentsTree->currentItem(), menus);
        HelpEngine::RunPage(QStringLiteral("Tcxo.htm"));
        emit v->Browser->anchorClicked(QUrl(QStringLiteral("Z6Util.htm#menus")));
        QCOMPARE(v->ContentsTree->currentItem(), menus);
        // The same file without "#menus" must select the page's own entry and not stay on the
        // section.
        HelpEngine::RunPage(QStringLiteral("Z6Util.htm"));
        QCOMPARE(v->ContentsTree->currentItem()->text(0), QStringLiteral("Z6 Utility"));
    }

    // Every title can be read whole: from its tooltip, and by scrolling a narrow pane.
    void titlesShowWhole() {
        HelpViewer* v = viewer();
        for (QTreeWidgetItemIterator it(v->ContentsTree); *it; ++it)
            QCOMPARE((*it)->toolTip(0), (*it)->text(0));
        // Index texts may have blanks around them, while the tooltip shows the bare title, so only
        // the trimmed text is compared.
        for (int i = 0; i < v->IndexList->count(); ++i)
            QCOMPARE(v->IndexList->item(i)->toolTip(), v->IndexList->item(i)->text().trimmed());
        // A column as wide as its contents lets a narrow pane scroll sideways instead of cutting
        // titles short.
        QCOMPARE(v->ContentsTree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QVERIFY(v->Tabs->width() >= 240);
    }

    // Escape and Ctrl+W close the window from the index field and from the page.
    void keysClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onPage");
        QTest::newRow("Escape, index field") << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Escape, page") << int(Qt::Key_Escape) << 0 << true;
        QTest::newRow("Ctrl+W, index field") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
        QTest::newRow("Ctrl+W, page") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
    }
    void keysClose() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onPage);
        // The row before has closed the window, so each row opens it again first.
        HelpEngine::RunPage(QStringLiteral("Tcxo.htm"));
        HelpViewer* v = viewer();
        QVERIFY(v->isVisible());
        v->activateWindow();
        // QApplication::focusWidget() is null unless a window of the program is active, and the
        // key would then have no receiver.
        QVERIFY(QTest::qWaitForWindowActive(v));
        if (onPage)
            v->Browser->setFocus();
        else
            v->IndexField->setFocus();
        // The key goes to whichever widget has the focus, so the shortcut must work from inside
        // that widget and not only when sent to the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!v->isVisible());
        HelpEngine::RunPage(QStringLiteral("Tcxo.htm")); // and it opens again
        QVERIFY(viewer()->isVisible());
    }

    // Deleting a null pointer does nothing, so this also holds when a failure came before the
    // engine was made.
    void cleanupTestCase() { delete HelpGlobals::Engine; }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
