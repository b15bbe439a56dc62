#pragma once
// The Terminal tab's transmit pane: a styled text area whose keys go to the terminal's
// key handler first. Its sent prefix must never change under the terminal, so Qt's own
// undo, drag-and-drop and middle-click paste are off; whatever Qt would paste goes
// through the terminal's clipboard commands, which keep out of the prefix and keep the
// pane's paragraphs bounded. What it gives other programs (its selection, a copy) reads
// its soft breaks as what they stand for.

#include <QTextEdit>

#include <functional>

class TransmitPane : public QTextEdit {
public:
    explicit TransmitPane(QWidget* parent = nullptr);
    // Returns true when it handled the key; false leaves it to the pane.
    std::function<bool(QKeyEvent*)> keyDown;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
};
