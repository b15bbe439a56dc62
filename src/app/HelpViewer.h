#pragma once
// The help window: contents, index and full-text search of the Help folder at the
// left, the page at the right. Pages come only from the Help folder: a link or entry
// that leads elsewhere is not followed, and the status line says so.

#include "app/HelpBook.h"

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

class HelpEngine;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A page view that loads nothing from outside the Help folder (pages, pictures,
// style sheets), whatever asks it to.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(const HelpBook* book, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void refused(const QUrl& url);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    const HelpBook* m_book;
};

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(const HelpEngine* engine);

    // Shows the page at path (inside the Help folder; "#fragment" allowed) and
    // highlights the words of terms when search highlights are on. Returns false,
    // showing a "not found" note instead, when the page is not in the folder.
    bool ShowPage(const QString& path, const QStringList& terms = {});
    void ShowHome();
    // Fills the search list with the pages holding every word of query.
    void Search(const QString& query);

    const HelpBook& Book() const { return m_book; }
    QString CurrentFile() const; // absolute path of the page shown, empty for a note

    QTabWidget* Tabs = nullptr;
    QTreeWidget* ContentsTree = nullptr;
    QLineEdit* IndexField = nullptr;
    QListWidget* IndexList = nullptr;
    QLineEdit* SearchField = nullptr;
    QPushButton* SearchButton = nullptr;
    QListWidget* SearchResults = nullptr;
    HelpBrowser* Browser = nullptr;
    QToolButton* BackButton = nullptr;
    QToolButton* ForwardButton = nullptr;
    QToolButton* HomeButton = nullptr;
    QLabel* StatusLabel = nullptr;

    static QIcon ClosedBookIcon();
    static QIcon OpenBookIcon();
    static QIcon PageIcon();

private:
    void FillContents();
    void FillIndex();
    void AddContents(QTreeWidgetItem* parent, const QList<HelpEntry>& entries);
    void AddIndex(const QList<HelpEntry>& entries, int depth);
    void OpenEntry(const QString& source);
    void FollowLink(const QUrl& url);
    void Highlight(const QStringList& terms);
    void SelectInContents(const QUrl& url);
    void IndexField_TextChange(const QString& text);

    const HelpEngine* m_engine;
    HelpBook m_book;
    QStringList m_searchTerms;
    bool m_noteShown = false; // a "not found" note replaces the page
};
