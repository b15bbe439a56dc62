#pragma once
// Shows a text its opener hands it, under the opener's title; the user may select,
// copy and even edit it on screen, but nothing is saved. One at a time:
//
//     TextFileDisplayWindow* w = TextFileDisplayWindow::instance();
//     w->setWindowTitle("Tx Gain Calibration Summary");
//     w->EditField1->setPlainText(text);
//     w->exec();            // the window deletes itself once closed

#include "app/WindowKit.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TextFileDisplayWindow : public QDialog, public OneWindow<TextFileDisplayWindow> {
    Q_OBJECT
    friend class OneWindow<TextFileDisplayWindow>;

public:
    QPlainTextEdit* EditField1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Close"

    // Control+A selects all; with a selection, Control+C copies and Control+X cuts.
    // Always false: the press is not marked as consumed.
    bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TextFileDisplayWindow();
    ~TextFileDisplayWindow() override;
    void Event_Open();
};
