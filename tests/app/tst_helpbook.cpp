// The shipped Help folder as the help viewer reads it: every page the program opens is
// there, every contents and index entry (and its anchor) resolves inside the folder,
// the search finds what the pages say; names that lead outside resolve to nothing.

#include "app/HelpBook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The environment variable wins when set; otherwise the Help folder below the build directory is
// used, its path compiled in through Z6_BINARY_DIR.
QString helpDir() {
    const QString env = qEnvironmentVariable("Z6_HELP_DIR");
    return env.isEmpty() ? QStringLiteral(Z6_BINARY_DIR "/Help") : env;
}

// Flattens the tree depth first, each entry ahead of its children. The copies keep their own
// children lists, which the callers use to tell headings from leaves.
void collect(const QList<HelpEntry>& entries, QList<HelpEntry>* out) {
    for (const HelpEntry& e : entries) {
        out->append(e);
        collect(e.children, out);
    }
}

// Comparing the written count with the size turns a short write into false, so a test stops at its
// fixture and not at a puzzling later check.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// Reads two kinds of help folder. The shipped one is loaded once into m_book, which the tests then
// only query, following contents, index and links to real files and anchors. The others are small
// folders built in a temporary directory and loaded into a local HelpBook, to show what happens
// with broken, deeply nested, oversized or missing input. In both, a name that must not be opened
// comes back from resolve as an empty string.
class TestHelpBook : public QObject {
    Q_OBJECT
    HelpBook m_book;

    // Checks that source names an existing file inside the folder and, when it
    // carries "#anchor", that the page defines that anchor.
    void verifyResolves(const QString& what, const QString& source) {
        // The result is a plain file path: an anchor in the source, as in "Z6Util.htm#port",
        // selects a place on the page and is not part of the path.
        const QString path = m_book.resolve(source);
        QVERIFY2(!path.isEmpty(), qPrintable(what + QStringLiteral(": ") + source));
        // The returned path is expected in canonical form, so the folder is made canonical too.
        // The added slash matters, since without it a sibling folder such as "Help2" would pass
        // the prefix test.
        QVERIFY(path.startsWith(QFileInfo(helpDir()).canonicalFilePath() + QLatin1Char('/')));
        const qsizetype hash = source.indexOf(QLatin1Char('#'));
        if (hash < 0)
            return;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // Escaping keeps characters such as a dot in the anchor from acting as pattern syntax. For
        // "port" the page must hold name="port" or id="port", in double quotes.
        const QString anchor = QRegularExpression::escape(source.mid(hash + 1));
        const QRegularExpression defined(QStringLiteral("(name|id)=\"%1\"").arg(anchor));
        QVERIFY2(html.contains(defined), qPrintable(what + QStringLiteral(": no anchor in ") + source));
    }

private slots:
    void initTestCase() {
        m_book.load(helpDir());
        // When initTestCase fails, QtTest skips the remaining tests, so they never run on a book
        // that loaded with errors.
        QVERIFY2(m_book.errors().isEmpty(), qPrintable(m_book.errors().join(QLatin1Char('\n'))));
    }

    void programFilesExist_data() {
        QTest::addColumn<QString>("name");
        // Every file the program opens by name in its Help folder.
        for (const char* n :
             {"Z6Util.htm", "RFGainCal.htm", "Tcxo.htm", "TxGainCalibration.htm", "TerminalOptions.htm",
              "CommandTester.htm", "EditCWMemories.htm", "Configuration-Time.htm", "License.rtf",
              "icon-48.png", "uhtoc.xml", "uhindex.xml"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void programFilesExist() {
        QFETCH(QString, name);
        QVERIFY(!m_book.resolve(name).isEmpty());
    }

    void contentsResolve() {
        QCOMPARE(m_book.title(), QStringLiteral("Z6Utility Help"));
        QList<HelpEntry> all;
        collect(m_book.contents(), &all);
        // A lower bound, because the loop below would pass without checking anything if the
        // contents came out empty.
        QVERIFY(all.size() >= 10);
        QSet<QString> listed;
        for (const HelpEntry& e : all) {
            QVERIFY2(!e.name.isEmpty(), qPrintable(e.source));
            // A chapter may be a mere heading without a page but must then hold something; any
            // other kind has to name a page.
            if (e.kind == HelpEntry::Chapter)
                QVERIFY2(!e.children.isEmpty(), qPrintable(e.name));
            else
                QVERIFY2(!e.source.isEmpty(), qPrintable(e.name));
            if (!e.source.isEmpty()) {
                verifyResolves(e.name, e.source);
                // The resolved path is stored, not the source, so entries that differ only in
                // their anchor count as one page and compare directly with the paths from pages().
                listed << m_book.resolve(e.source);
            }
        }
        // Every page in the folder can be reached from the contents.
        for (const QString& page : m_book.pages())
            QVERIFY2(listed.contains(page), qPrintable(page));
    }

    void indexResolves() {
        QList<HelpEntry> all;
        collect(m_book.index(), &all);
        QVERIFY(all.size() >= 20);
        for (const HelpEntry& e : all) {
            QCOMPARE(e.kind, HelpEntry::Topic);
            QVERIFY(!e.name.isEmpty());
            // An index entry with children may be a heading without a source, so only the leaves
            // have to resolve.
            if (e.children.isEmpty())
                verifyResolves(e.name, e.source);
        }
    }

    void pagesHaveTitles() {
        const QStringList pages = m_book.pages();
        QVERIFY(pages.size() >= 8);
        for (const QString& p : pages) {
            // A title equal to the file name without its extension is taken as a missing one. A
            // page Tcxo.htm titled just "Tcxo" would therefore fail here too.
            QVERIFY2(m_book.pageTitle(p) != QFileInfo(p).completeBaseName(),
                     qPrintable(p)); // a <title> of its own
            // No markup is left in the text; an escaped "<" of the page's own words may be.
            QVERIFY2(!m_book.pageText(p).contains(QRegularExpression(QStringLiteral("<[A-Za-z/!]"))),
                     qPrintable(p));
        }
        QCOMPARE(m_book.pageTitle(m_book.resolve(QStringLiteral("Z6Util.htm"))),
                 QStringLiteral("Z6 Utility"));
    }

    void resolveStaysInside_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("inside");
        QTest::newRow("page") << QStringLiteral("Tcxo.htm") << true;
        QTest::newRow("page with anchor") << QStringLiteral("Z6Util.htm#port") << true;
        QTest::newRow("dot slash") << QStringLiteral("./Tcxo.htm") << true;
        QTest::newRow("missing page") << QStringLiteral("Nowhere.htm") << false;
        // With the default folder this names a file that CMake puts in the build directory beside
        // Help, so the empty answer comes from leaving the folder and not from a missing file.
        QTest::newRow("parent folder") << QStringLiteral("../CMakeCache.txt") << false;
        // The path leaves the folder and comes back, and is judged by where it ends, not by
        // containing "..". The row relies on the folder being called Help.
        QTest::newRow("parent then back") << QStringLiteral("../Help/Tcxo.htm") << true;
        QTest::newRow("absolute path") << QStringLiteral("/etc/hostname") << false;
        QTest::newRow("file url") << QStringLiteral("file:///etc/hostname") << false;
        QTest::newRow("web address") << QStringLiteral("https://example.invalid/Tcxo.htm") << false;
        QTest::newRow("backslashes") << QStringLiteral("..\\CMakeCache.txt") << false;
        // The folder exists, but only a file inside it counts as a result.
        QTest::newRow("the folder itself") << QStringLiteral(".") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void resolveStaysInside() {
        QFETCH(QString, source);
        QFETCH(bool, inside);
        QCOMPARE(!m_book.resolve(source).isEmpty(), inside);
    }

    void linksStayInside_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected"); // file name and fragment, or empty
        QTest::newRow("relative page") << QStringLiteral("Tcxo.htm") << QStringLiteral("Tcxo.htm");
        // A bare fragment belongs to the page that holds the link, here the base page Z6Util.htm.
        QTest::newRow("anchor on the page") << QStringLiteral("#menus") << QStringLiteral("Z6Util.htm#menus");
        QTest::newRow("page and anchor")
            << QStringLiteral("Z6Util.htm#port") << QStringLiteral("Z6Util.htm#port");
        QTest::newRow("web") << QStringLiteral("http://example.invalid/") << QString();
        QTest::newRow("mail") << QStringLiteral("mailto:someone@example.invalid") << QString();
        QTest::newRow("up and out") << QStringLiteral("../CMakeCache.txt") << QString();
        QTest::newRow("absolute file") << QStringLiteral("file:///etc/hostname") << QString();
        QTest::newRow("missing") << QStringLiteral("Gone.htm") << QString();
    }
    void linksStayInside() {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        const QUrl base = QUrl::fromLocalFile(m_book.resolve(QStringLiteral("Z6Util.htm")));
        const QUrl out = m_book.resolveLink(QUrl(link), base);
        if (expected.isEmpty()) {
            // A refused link is an empty URL, so there is no file name to compare and the row ends
            // here.
            QVERIFY2(out.isEmpty(), qPrintable(out.toString()));
            return;
        }
        // Reducing the URL to file name and fragment keeps the expected column independent of
        // where the help folder lies.
        QString got = QFileInfo(out.toLocalFile()).fileName();
        if (out.hasFragment())
            got += QLatin1Char('#') + out.fragment();
        QCOMPARE(got, expected);
        // The comparison above would also accept a file of the same name elsewhere, so the full
        // path is checked against the folder.
        QVERIFY(m_book.contains(out.toLocalFile()));
    }

    void symbolicLinkOutIsRefused() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QDir(tmp.path()).mkdir(QStringLiteral("Help"));
        const QString folder = tmp.filePath(QStringLiteral("Help"));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("secret.htm")), "<p>outside</p>"));
        QVERIFY(writeFile(folder + QStringLiteral("/in.htm"), "<p>inside</p>"));
        QVERIFY(
            QFile::link(tmp.filePath(QStringLiteral("secret.htm")), folder + QStringLiteral("/link.htm")));
        // By its name link.htm lies in the folder, and only following the link shows that its
        // target is outside. The containment check therefore has to work on the resolved path.
        HelpBook book;
        book.load(folder);
        QVERIFY(!book.resolve(QStringLiteral("in.htm")).isEmpty());
        QVERIFY(book.resolve(QStringLiteral("link.htm")).isEmpty());
        QVERIFY(book.resolveLink(QUrl(QStringLiteral("link.htm")), QUrl::fromLocalFile(folder + "/in.htm"))
                    .isEmpty());
        // The link must be left out of the page list as well, or a search could show the outside
        // file's text although resolve refuses it.
        QCOMPARE(book.pages().size(), 1);
        QVERIFY(book.search(QStringLiteral("outside")).isEmpty());
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("pages"); // file names that must be among the hits
        QTest::addColumn<QStringList>("notPages");
        QTest::newRow("one word") << QStringLiteral("calibration")
                                  << QStringList{"RFGainCal.htm", "TxGainCalibration.htm", "Tcxo.htm"}
                                  << QStringList{"CommandTester.htm"};
        QTest::newRow("case ignored") << QStringLiteral("DUMMY LOAD") << QStringList{"TxGainCalibration.htm"}
                                      << QStringList{"RFGainCal.htm"};
        // A page counts only if it has all the words; the two pages on the right must stay out
        // even if they contain some of them.
        QTest::newRow("every word needed")
            << QStringLiteral("signal generator dBm") << QStringList{"RFGainCal.htm"}
            << QStringList{"TxGainCalibration.htm", "Z6Util.htm"};
        QTest::newRow("words across markup")
            << QStringLiteral("Display Tx Gain Summary") << QStringList{"TxGainCalibration.htm"}
            << QStringList{"Tcxo.htm"};
        // The word is expected nowhere, although it is common inside the tags of a page's head, so
        // the search has to run on the text with the markup removed.
        QTest::newRow("not in markup")
            << QStringLiteral("charset") << QStringList{} << QStringList{"Z6Util.htm"};
        QTest::newRow("nothing") << QStringLiteral("xyzzy") << QStringList{} << QStringList{"Z6Util.htm"};
        // This query holds no word at all. The rule that every word must occur would then be true
        // of every page, so the case needs its own answer, no hits.
        QTest::newRow("punctuation only")
            << QStringLiteral(" ;,. ") << QStringList{} << QStringList{"Z6Util.htm"};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, notPages);
        const QList<HelpSearchHit> hits = m_book.search(query);
        QStringList names;
        // Starts at the largest int so that the first hit passes the order check. Equal counts may
        // follow each other.
        int previous = INT_MAX;
        for (const HelpSearchHit& h : hits) {
            names << QFileInfo(h.file).fileName();
            QVERIFY(h.hits > 0);
            QVERIFY(h.hits <= previous); // most hits first
            previous = h.hits;
            QCOMPARE(h.title, m_book.pageTitle(h.file));
        }
        for (const QString& p : pages)
            QVERIFY2(names.contains(p), qPrintable(p + QStringLiteral(" not in ") + names.join(',')));
        for (const QString& p : notPages)
            QVERIFY2(!names.contains(p), qPrintable(p));
        // With no expected pages the whole result must be empty, which is stricter than the
        // absence of the pages in notPages.
        if (pages.isEmpty())
            QVERIFY(hits.isEmpty());
    }

    void htmlToText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("tags") << QStringLiteral("<p>a <b>b</b></p><p>c</p>") << QStringLiteral("a b c");
        QTest::newRow("head, script, style, comment")
            << QStringLiteral(
                   "<head><title>T</title></head><script>x<y</script><style>p{}</style><!-- c -->z")
            << QStringLiteral("z");
        // Decimal and hexadecimal references are both decoded, and an unknown name stays as
        // written. Tags have to be removed before decoding, because the decoded "<&>" would
        // otherwise look like a tag and vanish.
        QTest::newRow("entities") << QStringLiteral("&lt;&amp;&gt; &#233;&#x20AC;&nbsp;&deg; &bogus;")
                                  << QStringLiteral("<&> \u00e9\u20ac \u00b0 &bogus;");
        // A script or style element disappears with its content and leaves no blank, giving "ace",
        // whereas an ordinary tag separates the words around it, as in the first row.
        QTest::newRow("closing tags with blanks, any case")
            << QStringLiteral("a<SCRIPT type=x>b</Script >c<style>d</style\n>e") << QStringLiteral("ace");
        // "header" begins with "head" and "scripts" with "script", so the whole element name has
        // to match before any content is dropped.
        QTest::newRow("longer names are ordinary tags")
            << QStringLiteral("<header>a</header><scripts>b</scripts>") << QStringLiteral("a b");
        // Dropping everything up to a closing tag that never comes would lose the rest of the
        // page, so only the tag itself goes.
        QTest::newRow("unclosed head keeps its text")
            << QStringLiteral("<head>a <b>b") << QStringLiteral("a b");
        // Finding no end for the head must not stop the search for other elements: the closed
        // style is still removed with its "b".
        QTest::newRow("unclosed head, a later one closed")
            << QStringLiteral("<head>a<style>b</style>c") << QStringLiteral("ac");
        QTest::newRow("unclosed comment") << QStringLiteral("a <!-- b") << QStringLiteral("a <!-- b");
        // The ">" right after the opening does not end the comment. It runs on to the next "-->",
        // so the "b" goes with it.
        QTest::newRow("comment inside a tag pass") << QStringLiteral("a<!-->b-->c") << QStringLiteral("ac");
        QTest::newRow("tag without its end") << QStringLiteral("a <b c") << QStringLiteral("a <b c");
        // The tag reaches from the first "<" to the first ">", so "<<b>" is one tag and leaves one
        // blank.
        QTest::newRow("two openings, one end") << QStringLiteral("a<<b>c") << QStringLiteral("a c");
    }
    void htmlToText() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HelpBook::htmlToText(html), text);
    }

    // Each row gives the bytes of the contents file and the number of top-level entries that must
    // survive. What was read before the damage is kept: in the "cut short" row the unclosed
    // chapter still counts as one.
    void brokenFiles_data() {
        QTest::addColumn<QByteArray>("toc");
        QTest::addColumn<int>("entries");
        QTest::newRow("missing") << QByteArray() << 0;
        QTest::newRow("wrong root") << QByteArray("<helpindex><topic name='a' source='a.htm'/></helpindex>")
                                    << 0;
        QTest::newRow("cut short") << QByteArray(
                                          "<helpbook><chapter name='c'><page name='p' source='a.htm'/>")
                                   << 1;
        QTest::newRow("unknown element")
            << QByteArray("<helpbook><junk/><page name='p' source='a.htm'/></helpbook>") << 1;
        QTest::newRow("not xml") << QByteArray("\x01\x02 garbage <<<") << 0;
    }
    void brokenFiles() {
        QFETCH(QByteArray, toc);
        QFETCH(int, entries);
        QTemporaryDir tmp;
        // The "missing" row has no bytes, and then no contents file is written at all.
        if (!toc.isEmpty())
            QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhtoc.xml")), toc));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhindex.xml")), "<helpindex/>"));
        HelpBook book;
        book.load(tmp.path());
        QCOMPARE(book.contents().size(), entries);
        // Every row must report something, including "unknown element", where the page after the
        // unknown element is still read.
        QVERIFY(!book.errors().isEmpty());
        QVERIFY(book.index().isEmpty());
    }

    // Contents nested without bound (unclosed elements) must neither overflow the stack nor
    // keep what lies deeper than the limit.
    void deepContentsAreCut() {
        QTemporaryDir tmp;
        QByteArray toc = "<helpbook name='b'>";
        // None of these elements is closed, so each one is the child of the one before and the
        // nesting would reach 21000 levels.
        for (int i = 0; i < 21000; ++i)
            toc += "<page name='p' source='a.htm'>";
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhtoc.xml")), toc));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhindex.xml")), "<helpindex/>"));
        HelpBook book;
        book.load(tmp.path());
        QCOMPARE(book.contents().size(), 1);
        int depth = 0;
        // Follows the first child from level to level and counts until a list is empty. The
        // pointer refers to lists owned by book, which outlives the loop.
        for (const QList<HelpEntry>* level = &book.contents(); !level->isEmpty();
             level = &level->first().children)
            ++depth;
        QCOMPARE(depth, 16);
        // Of the 21000 elements 20984 lie below the limit, yet the message must appear exactly
        // once and not once for each of them.
        QVERIFY(book.errors().filter(QStringLiteral("nested deeper than 16 levels")).size() == 1);
    }

    // Pages at the size limit made of openings that are never closed are read in linear
    // time: a search over them answers at once.
    void unclosedElementsAreLinear_data() {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("head") << QByteArray("<head>x ");
        QTest::newRow("script") << QByteArray("<script>");
        QTest::newRow("style and comment") << QByteArray("<style><!--");
        QTest::newRow("title") << QByteArray("<title>t");
        QTest::newRow("tag start") << QByteArray("<");
    }
    void unclosedElementsAreLinear() {
        QFETCH(QByteArray, unit);
        QTemporaryDir tmp;
        QByteArray page = "<html><body>needle ";
        // With the one-byte unit this adds 1048557 openings after the 19 bytes at the start.
        // Scanning from each of them to the end of the page would take about 5.5 x 10^11 steps,
        // which the time limit below would expose.
        while (page.size() < 1024 * 1024)
            page += unit;
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("big.htm")), page));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhtoc.xml")), "<helpbook/>"));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("uhindex.xml")), "<helpindex/>"));
        HelpBook book;
        book.load(tmp.path());
        QElapsedTimer clock;
        // Started after the load, so the limit covers the search and not the writing of the files.
        clock.start();
        const QList<HelpSearchHit> hits = book.search(QStringLiteral("needle"));
        // The word stands before the first unclosed element and must still be found, so giving up
        // on the whole page would not pass.
        QCOMPARE(hits.size(), 1);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }

    void missingFolder() {
        HelpBook book;
        book.load(QStringLiteral("/nonexistent/Help"));
        // A folder that does not exist is reported through errors(), and each query after it must
        // still answer, with an empty result.
        QVERIFY(!book.errors().isEmpty());
        QVERIFY(book.pages().isEmpty());
        QVERIFY(book.resolve(QStringLiteral("Z6Util.htm")).isEmpty());
        QVERIFY(book.search(QStringLiteral("radio")).isEmpty());
    }
};

// Reading and searching the help needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHelpBook)
#include "tst_helpbook.moc"
