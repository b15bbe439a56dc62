#pragma once
// The Help folder as the help viewer sees it: the contents ("uhtoc.xml": helpbook,
// chapter and page elements), the index ("uhindex.xml": helpindex and topic
// elements), the pages' titles and text, and the full-text search over them. Every
// name from these files or from a link is resolved to a file inside the folder or to
// nothing, so the viewer never shows a file from elsewhere.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

struct HelpEntry {
    enum Kind { Chapter, Page, Topic };
    Kind kind = Page;
    QString name;
    QString source; // as written in the file, relative to the Help folder; may be empty
    QList<HelpEntry> children;
};

struct HelpSearchHit {
    QString file; // absolute path inside the Help folder
    QString title;
    int hits = 0; // occurrences of all the search words together
};

class HelpBook {
public:
    // Reads the contents and index of folder; problems are listed in errors().
    void load(const QString& folder);

    QString folder() const { return m_folder; }
    QString title() const { return m_title; } // the helpbook's name
    const QList<HelpEntry>& contents() const { return m_contents; }
    const QList<HelpEntry>& index() const { return m_index; }
    QStringList errors() const { return m_errors; }

    // The absolute path of the existing file that source names inside the folder, or
    // empty when it names nothing there (absolute paths, "..", other schemes, links
    // through symbolic links to outside). A "#fragment" is ignored here.
    QString resolve(const QString& source) const;
    // A link met on the page at base (a file URL inside the folder): the file URL it
    // leads to, fragment kept, or an empty URL when it leads outside the folder.
    QUrl resolveLink(const QUrl& link, const QUrl& base) const;
    // Whether path lies inside the folder (after resolving symbolic links).
    bool contains(const QString& path) const;

    // Every page (*.htm, *.html) of the folder, sorted by file name.
    QStringList pages() const;
    QString pageTitle(const QString& file) const;
    QString pageText(const QString& file) const;

    // The pages holding every word of query (case ignored), most hits first.
    QList<HelpSearchHit> search(const QString& query) const;
    static QStringList searchTerms(const QString& query);
    static QString htmlToText(const QString& html);

private:
    struct PageData {
        QString title;
        QString text;
    };
    const PageData& page(const QString& file) const;
    bool readXml(const QString& fileName, const QString& rootName, QList<HelpEntry>* out, QString* rootTitle);

    QString m_folder;
    QString m_canonicalFolder;
    QString m_title;
    QList<HelpEntry> m_contents;
    QList<HelpEntry> m_index;
    QStringList m_errors;
    mutable QHash<QString, PageData> m_pages;
};
