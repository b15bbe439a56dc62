#include "app/MyMsgBoxWin.h"
#include "mainwindow/Window1.h"

#include <QFontMetrics>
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

void Window1::MyMsgBox(const QString& text) {
    MyMsgBoxWin::instance()->ShowText(text);
}

void Window1::FitTextToWidth(QLabel* label, int width) {
    QFont f = label->font();
    for (qreal size = f.pointSizeF(); size > 6; size -= 0.5) {
        f.setPointSizeF(size);
        if (QFontMetrics(f).horizontalAdvance(label->text()) <= width - 2)
            break;
    }
    label->setFont(f);
}
