#include "app/MyMsgBoxWin.h"
#include "mainwindow/Window1.h"

#include <QMenuBar>

void Window1::EnlargeButtonsForLinux(QWidget* w, bool removeMenuBar) {
    if (!w)
        return;
    // Hidden, disabled and not-yet-shown buttons alike, subclasses included.
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        const QRect g = b->geometry();
        b->setGeometry(g.left(), g.top(), g.width(), 25);
        if (w == this)
            Layout.setDesignHeight(b, 25);
    }
    if (removeMenuBar) {
        if (auto* mw = qobject_cast<QMainWindow*>(w))
            mw->setMenuWidget(nullptr);
        for (QMenuBar* bar : w->findChildren<QMenuBar*>())
            bar->deleteLater();
    }
}

void Window1::MyMsgBox(const QString& text) { MyMsgBoxWin::instance()->ShowText(text); }
