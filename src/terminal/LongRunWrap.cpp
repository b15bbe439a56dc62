#include "terminal/LongRunWrap.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace LongRunWrap {
namespace {

// A run longer than LongRun touching [position, position + added): only the added text
// and LongRun characters either side of it are looked at.
bool holdsLongRun(QTextDocument* doc, int position, int added) {
    const int end = doc->characterCount() - 1;
    QTextCursor c(doc);
    c.setPosition(qBound(0, position - LongRun, end));
    c.setPosition(qBound(0, position + added + LongRun, end), QTextCursor::KeepAnchor);
    int run = 0;
    for (const QChar ch : c.selectedText()) {
        run = ch.isSpace() ? 0 : run + 1; // line ends are paragraph separators, a space
        if (run > LongRun)
            return true;
    }
    return false;
}

} // namespace

void Attach(QTextEdit* pane) {
    QObject::connect(pane->document(), &QTextDocument::contentsChange, pane,
                     [pane](int position, int, int added) {
                         QTextDocument* doc = pane->document();
                         if (pane->wordWrapMode() == QTextOption::WrapAnywhere) {
                             if (doc->isEmpty())
                                 pane->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                         } else if (added > 0 && holdsLongRun(doc, position, added)) {
                             pane->setWordWrapMode(QTextOption::WrapAnywhere);
                         }
                     });
}

} // namespace LongRunWrap
