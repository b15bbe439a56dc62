#include "app/MyMsgBoxWin.h"
#include "mainwindow/Window1.h"

void Window1::EnlargeButtonsForLinux(QWidget* w, bool removeMenuBar) {
    WindowKit::EnlargeButtons(w, removeMenuBar);
    if (w == this) // the lock-flag layout keeps the new height when the window grows
        for (QPushButton* b : findChildren<QPushButton*>())
            Layout.setDesignHeight(b, WindowKit::ButtonHeight);
}

void Window1::MyMsgBox(const QString& text) {
    MyMsgBoxWin::instance()->ShowText(text);
}

void Window1::FitTextToWidth(QLabel* label, int width) {
    WindowKit::FitTextToWidth(label, width);
}
