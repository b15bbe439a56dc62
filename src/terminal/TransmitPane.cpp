#include "terminal/TransmitPane.h"

#include "terminal/BoundedBlocks.h"
#include "terminal/TextEditAids.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

TransmitPane::TransmitPane(QWidget* parent) : QTextEdit(parent) {
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}

void TransmitPane::keyPressEvent(QKeyEvent* e) {
    if (keyDown && keyDown(e)) {
        e->accept();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

// The middle button pastes the X selection on release: not here.
void TransmitPane::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QTextEdit::mousePressEvent(e);
}

void TransmitPane::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton) {
        e->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(e);
}

bool TransmitPane::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

QMimeData* TransmitPane::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    auto* data = new QMimeData;
    data->setText(BoundedBlocks::Text(document(), c.selectionStart(), c.selectionEnd() - c.selectionStart())
                      .replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    return data;
}

// Qt brings here every text it would put in the pane itself (Shift+Insert, its paste()):
// it goes in as the clipboard commands put it, kept out of the sent prefix and in
// paragraphs of bounded length.
void TransmitPane::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText())
        TextEditAids::Insert(this, source->text());
}
