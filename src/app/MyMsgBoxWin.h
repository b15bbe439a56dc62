#pragma once
// The program's own non-modal message window: the program icon, a bold message and
// an OK button. One instance; a new message replaces the text and raises it.

#include "app/WindowKit.h"

#include <QDialog>

class QLabel;

class MyMsgBoxWin : public QDialog, public OneWindow<MyMsgBoxWin> {
    Q_OBJECT
    friend class OneWindow<MyMsgBoxWin>;

public:
    void ShowText(const QString& text);
    QLabel* MyMsgBoxText = nullptr;

private:
    MyMsgBoxWin();
    ~MyMsgBoxWin() override;
};
