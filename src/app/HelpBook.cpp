/*
 * Loads a help folder's contents and index from two XML files and turns its HTML pages into titles
 * and plain text for searching. load() comes first: it sets the canonical folder path on which the
 * path checks and the page list depend, and until then they yield nothing. search() walks pages(),
 * and page() reads, strips and caches a file when it is first asked for. Names and links are
 * checked by comparing canonical paths, so a symbolic link is judged by where it leads.
 */
#include "app/HelpBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// Help pages are small; a larger file is not a page of ours and is not read whole.
constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

QString readSmallFile(const QString& path) {
    QFile f(path);
    if (f.size() > kMaxPageBytes || !f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Decodes in one pass over the input, so a replacement is not decoded again: "&amp;lt;" becomes
// "&lt;", not "<". Unknown names stay as written.
QString decodeEntities(const QString& s) {
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    static const QHash<QString, QString> named = {{QStringLiteral("amp"), QStringLiteral("&")},
                                                  {QStringLiteral("lt"), QStringLiteral("<")},
                                                  {QStringLiteral("gt"), QStringLiteral(">")},
                                                  {QStringLiteral("quot"), QStringLiteral("\"")},
                                                  {QStringLiteral("apos"), QStringLiteral("'")},
                                                  {QStringLiteral("nbsp"), QStringLiteral(" ")},
                                                  {QStringLiteral("copy"), QStringLiteral("\u00A9")},
                                                  {QStringLiteral("deg"), QStringLiteral("\u00B0")},
                                                  {QStringLiteral("ndash"), QStringLiteral("\u2013")},
                                                  {QStringLiteral("mdash"), QStringLiteral("\u2014")},
                                                  {QStringLiteral("hellip"), QStringLiteral("\u2026")}};
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString body = m.captured(1);
        QString rep = m.captured(0);
        if (body.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex =
                body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
            // For "&#xB0;" the body is "#xB0", and mid(2) gives "B0", read in base 16 as 176;
            // "&#176;" reaches the same number through mid(1) in base 10.
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            // Zero and numbers past the last Unicode code point keep the entity's own text.
            if (ok && code > 0 && code <= 0x10FFFF)
                rep = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (named.contains(body)) {
            rep = named.value(body);
        }
        out += rep;
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

// The contents nest chapters two or three deep; a deeper file is not ours, and reading it by
// recursion without a bound would run out of stack.
constexpr int kMaxNesting = 16;

// Reads the children of the element the reader stands in. The loop ends at that element's end tag,
// which leaves the reader in place for the caller's next sibling, or at an XML error, which
// readXml() reports afterwards.
void readEntries(QXmlStreamReader& xml, QList<HelpEntry>* out, QStringList* errors, const QString& file,
                 int depth = 0) {
    while (xml.readNextStartElement()) {
        // The root's children have depth 0, so depths 0 to 15 are kept and depth 16 is skipped.
        if (depth >= kMaxNesting) {
            *errors << QStringLiteral("%1, line %2: entries nested deeper than %3 levels skipped")
                           .arg(file)
                           .arg(xml.lineNumber())
                           .arg(kMaxNesting);
            xml.skipCurrentElement(); // a loop, not a recursion
            continue;
        }
        const QString tag = xml.name().toString().toLower();
        HelpEntry e;
        if (tag == QLatin1String("chapter"))
            e.kind = HelpEntry::Chapter;
        else if (tag == QLatin1String("page"))
            e.kind = HelpEntry::Page;
        else if (tag == QLatin1String("topic"))
            e.kind = HelpEntry::Topic;
        else {
            *errors << QStringLiteral("%1: unknown element <%2> skipped").arg(file, tag);
            // Without the skip the loop would go on into the unknown element's children and then
            // end at its end tag, losing the siblings after it.
            xml.skipCurrentElement();
            continue;
        }
        // Attributes belong to the current start tag, so they are read before the recursion moves
        // the reader on.
        e.name = xml.attributes().value(QLatin1String("name")).toString().trimmed();
        e.source = xml.attributes().value(QLatin1String("source")).toString().trimmed();
        readEntries(xml, &e.children, errors, file, depth + 1);
        out->append(e);
    }
}

// The text between the first "<title ...>" and the "</title>" after it. A later "<title"
// cannot have a closing tag when the first has none, so one search is enough.
QString titleOf(const QString& html) {
    const qsizetype open = html.indexOf(QLatin1String("<title"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return QString();
    const qsizetype start = html.indexOf(QLatin1Char('>'), open);
    if (start < 0)
        return QString();
    const qsizetype end = html.indexOf(QLatin1String("</title>"), start + 1, Qt::CaseInsensitive);
    return end < 0 ? QString() : html.mid(start + 1, end - start - 1);
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Removes each <head>, <script> and <style> element, its closing tag included; an element
// that is never closed loses nothing. Each closing tag is searched for once from where the
// last search for it ended, so any page takes linear time.
QString withoutHiddenElements(const QString& s) {
    static const QLatin1String names[] = {QLatin1String("head"), QLatin1String("script"),
                                          QLatin1String("style")};
    struct Found {
        qsizetype start = -1; // of the closing tag found last; -2: there is none further on
        qsizetype end = -1;   // just past it
    };
    Found found[3];
    // The first "</name" + blanks + ">" at or after from.
    auto closing = [&](int k, qsizetype from) -> Found {
        Found& f = found[k];
        // A closing tag found earlier serves again while it lies at or after from, and -2 stays
        // for good. That holds because lt, and with it from, only grows.
        if (f.start == -2 || f.start >= from)
            return f;
        const QString tag = QLatin1String("</") + names[k];
        for (qsizetype at = s.indexOf(tag, from, Qt::CaseInsensitive); at >= 0;
             at = s.indexOf(tag, at + 1, Qt::CaseInsensitive)) {
            qsizetype e = at + tag.size();
            while (e < s.size() && s.at(e).isSpace())
                ++e;
            // "</header>" also begins with "</head", but no ">" follows there, so the search goes
            // on.
            if (e < s.size() && s.at(e) == QLatin1Char('>'))
                return f = Found{at, e + 1};
        }
        return f = Found{-2, -2};
    };
    QString out;
    out.reserve(s.size());
    qsizetype copied = 0;
    for (qsizetype lt = s.indexOf(QLatin1Char('<')); lt >= 0; lt = s.indexOf(QLatin1Char('<'), lt + 1)) {
        for (int k = 0; k < 3; ++k) {
            const qsizetype after = lt + 1 + names[k].size();
            // The name must end here: "<header>" begins with "head" but is left alone because a
            // letter follows.
            if (QStringView(s).mid(lt + 1, names[k].size()).compare(names[k], Qt::CaseInsensitive) != 0 ||
                (after < s.size() && isWordChar(s.at(after))))
                continue;
            const Found f = closing(k, after);
            if (f.start < 0)
                break;
            // In "a<style>b</style>c", lt is 1 and the closing tag spans 9 to 16: "a" is copied,
            // copied becomes 17, and the result is "ac".
            out += QStringView(s).mid(copied, lt - copied);
            copied = f.end;
            // The loop searches on from lt + 1, just past the element, so a "<" inside a removed
            // script is not taken for a tag.
            lt = f.end - 1;
            break;
        }
    }
    out += QStringView(s).mid(copied);
    return out;
}

// Replaces each run from open to the first close after it by rep. When one open has no
// close after it, no later one has: the rest is kept as it stands.
QString replaceRuns(const QString& s, QLatin1String open, QLatin1String close, const QString& rep) {
    QString out;
    out.reserve(s.size());
    qsizetype copied = 0;
    // Searching on from copied passes over an open that lies within a run already replaced.
    for (qsizetype at = s.indexOf(open); at >= 0; at = s.indexOf(open, copied)) {
        const qsizetype end = s.indexOf(close, at + open.size());
        if (end < 0)
            break;
        out += QStringView(s).mid(copied, at - copied);
        out += rep;
        copied = end + close.size();
    }
    out += QStringView(s).mid(copied);
    return out;
}

} // namespace

void HelpBook::load(const QString& folder) {
    m_folder = QDir(folder).absolutePath();
    // Empty when the folder does not exist; otherwise free of symbolic links, as contains() needs
    // for its comparison.
    m_canonicalFolder = QFileInfo(m_folder).canonicalFilePath();
    m_title.clear();
    m_contents.clear();
    m_index.clear();
    m_errors.clear();
    // Cached pages may come from the folder loaded before.
    m_pages.clear();
    if (m_canonicalFolder.isEmpty()) {
        m_errors << QStringLiteral("The Help folder %1 does not exist").arg(m_folder);
        return;
    }
    readXml(QStringLiteral("uhtoc.xml"), QStringLiteral("helpbook"), &m_contents, &m_title);
    QString unused;
    readXml(QStringLiteral("uhindex.xml"), QStringLiteral("helpindex"), &m_index, &unused);
}

// Appends the file's entries to out. After an XML error in mid-file, the entries read so far stay,
// so a damaged contents file still shows its beginning.
bool HelpBook::readXml(const QString& fileName, const QString& rootName, QList<HelpEntry>* out,
                       QString* rootTitle) {
    QFile f(QDir(m_folder).filePath(fileName));
    if (!f.open(QIODevice::ReadOnly)) {
        m_errors << QStringLiteral("%1 cannot be read: %2").arg(fileName, f.errorString());
        return false;
    }
    QXmlStreamReader xml(&f);
    // Only the element's name is put in lower case, so rootName must be passed in lower case.
    if (!xml.readNextStartElement() || xml.name().toString().toLower() != rootName) {
        m_errors << QStringLiteral("%1: the root element is not <%2>").arg(fileName, rootName);
        return false;
    }
    *rootTitle = xml.attributes().value(QLatin1String("name")).toString().trimmed();
    readEntries(xml, out, &m_errors, fileName);
    if (xml.hasError()) {
        m_errors
            << QStringLiteral("%1, line %2: %3").arg(fileName).arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

bool HelpBook::contains(const QString& path) const {
    if (m_canonicalFolder.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The added slash keeps out a sibling folder with a longer name: "/a/Help2/x.htm" does not
    // start with "/a/Help/". A path that does not exist has no canonical form and counts as
    // outside.
    return !canonical.isEmpty() && canonical.startsWith(m_canonicalFolder + QLatin1Char('/'));
}

QString HelpBook::resolve(const QString& source) const {
    QString s = source.trimmed();
    const qsizetype hash = s.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        s.truncate(hash);
    // A source that is just a fragment, such as "#top", names no file.
    if (s.isEmpty() || m_canonicalFolder.isEmpty())
        return QString();
    // Only plain relative names: no scheme ("http:", "file:"), no absolute path.
    if (QDir::isAbsolutePath(s) || s.contains(QLatin1Char(':')) || s.contains(QLatin1Char('\\')))
        return QString();
    // ".." is folded here, so "sub/../a.htm" is accepted while "../a.htm" ends up beside the
    // folder and fails contains().
    const QString path = QDir::cleanPath(QDir(m_canonicalFolder).filePath(s));
    const QFileInfo info(path);
    if (!info.isFile() || !contains(path))
        return QString();
    return info.canonicalFilePath();
}

QUrl HelpBook::resolveLink(const QUrl& link, const QUrl& base) const {
    if (m_canonicalFolder.isEmpty())
        return QUrl();
    // A relative link counts from the page it stands on: "b.htm#s" on "sub/a.htm" leads to
    // "sub/b.htm#s". Without a valid base it counts from the Help folder, further down.
    const QUrl target = base.isValid() ? base.resolved(link) : link;
    if (target.scheme() != QLatin1String("file") && !target.scheme().isEmpty())
        return QUrl();
    QString local = target.isLocalFile() ? target.toLocalFile() : target.path();
    if (!QDir::isAbsolutePath(local))
        local = QDir(m_canonicalFolder).filePath(local);
    const QFileInfo info(QDir::cleanPath(local));
    if (!info.isFile() || !contains(info.filePath()))
        return QUrl();
    // Built anew from the canonical path, so that one page has one spelling; the fragment is lost
    // by this and has to be put back.
    QUrl out = QUrl::fromLocalFile(info.canonicalFilePath());
    if (target.hasFragment())
        out.setFragment(target.fragment());
    return out;
}

QStringList HelpBook::pages() const {
    if (m_canonicalFolder.isEmpty())
        return {};
    QDir dir(m_canonicalFolder);
    // Lists the folder itself without its subfolders, so search() does not cover pages further
    // down, although resolve() accepts them.
    const QStringList names =
        dir.entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    QStringList out;
    for (const QString& n : names) {
        const QString p = resolve(n);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

// The reference points into m_pages and can become invalid with the next insertion or load(), so
// callers copy what they need at once. A file outside the folder is cached too, with no text and
// its base name as title.
const HelpBook::PageData& HelpBook::page(const QString& file) const {
    auto it = m_pages.find(file);
    if (it != m_pages.end())
        return it.value();
    PageData d;
    if (contains(file)) {
        const QString html = readSmallFile(file);
        d.title = decodeEntities(titleOf(html)).simplified();
        d.text = htmlToText(html);
    }
    if (d.title.isEmpty())
        d.title = QFileInfo(file).completeBaseName();
    return m_pages.insert(file, d).value();
}

QString HelpBook::pageTitle(const QString& file) const {
    return page(file).title;
}
QString HelpBook::pageText(const QString& file) const {
    return page(file).text;
}

QString HelpBook::htmlToText(const QString& html) {
    // Hand-written scans in place of regular expressions: a lazy match over an element that
    // is never closed rescans the rest of the page from every opening, which is quadratic.
    QString s = withoutHiddenElements(html);
    // Comments go before tags: in "<!-- a > b -->" the tag run would end at the first ">" and
    // leave " b -->" as text.
    s = replaceRuns(s, QLatin1String("<!--"), QLatin1String("-->"), QString());
    // A blank in place of the tag keeps words apart: "<td>RF</td><td>Gain</td>" must not become
    // "RFGain".
    s = replaceRuns(s, QLatin1String("<"), QLatin1String(">"), QStringLiteral(" "));
    // Decoded last, so that a "<" written as "&lt;" is not taken for a tag; simplified() then
    // folds the extra blanks.
    return decodeEntities(s).simplified();
}

QStringList HelpBook::searchTerms(const QString& query) {
    // Splits at everything but letters, digits and underscores, accented letters included:
    // "RF-gain, rf" gives "rf" and "gain".
    static const QRegularExpression splitter(QStringLiteral("[^\\w]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    QStringList terms;
    for (const QString& t : query.toLower().split(splitter, Qt::SkipEmptyParts))
        if (!terms.contains(t))
            terms << t;
    return terms;
}

QList<HelpSearchHit> HelpBook::search(const QString& query) const {
    const QStringList terms = searchTerms(query);
    QList<HelpSearchHit> hits;
    if (terms.isEmpty())
        return hits;
    for (const QString& file : pages()) {
        const QString text = pageText(file);
        int total = 0;
        bool all = true;
        for (const QString& t : terms) {
            // Counts parts of words too, so "tune" is also found in "tuner".
            const int n = static_cast<int>(text.count(t, Qt::CaseInsensitive));
            if (n == 0) {
                all = false;
                break;
            }
            total += n;
        }
        if (all)
            hits << HelpSearchHit{file, pageTitle(file), total};
    }
    // Pages equal in both hits and title keep the file name order of pages().
    std::stable_sort(hits.begin(), hits.end(), [](const HelpSearchHit& a, const HelpSearchHit& b) {
        if (a.hits != b.hits)
            return a.hits > b.hits;
        return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
    });
    return hits;
}
