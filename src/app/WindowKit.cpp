/*
 * Places windows relative to one registered main window and adjusts their fonts and buttons.
 * CentreOverMainWindow passes that window's frame and screen to CentredOver, which only computes a
 * position; CentreOnScreen needs just the screen. Both use the size w has at the call.
 */
#include "app/WindowKit.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
// Turns null by itself when the widget is destroyed, so nothing has to unregister it.
QPointer<QWidget> g_main;

QScreen* screenOf(QWidget* w) {
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}
} // namespace

namespace WindowKit {

void SetMainWindow(QWidget* w) {
    g_main = w;
}

QWidget* MainWindow() {
    return g_main.data();
}

QRect MainWindowFrame() {
    return g_main ? g_main->frameGeometry() : QRect();
}

QPoint CentredOver(const QRect& over, const QSize& size, const QRect& avail) {
    QRect r(QPoint(0, 0), size);
    r.moveCenter(over.center());
    if (avail.isValid()) {
        // right() is the last pixel inside, hence the + 1: with 0 to 1919 available, a 468-wide
        // window at 1600 moves to 1920 - 468 = 1452. The outer max wins when the window is too
        // wide, keeping its left edge visible.
        r.moveLeft(std::max(avail.left(), std::min(r.left(), avail.right() + 1 - r.width())));
        r.moveTop(std::max(avail.top(), std::min(r.top(), avail.bottom() + 1 - r.height())));
    }
    return r.topLeft();
}

void CentreOverMainWindow(QWidget* w) {
    if (!w || !g_main)
        return;
    QScreen* s = screenOf(g_main);
    w->move(CentredOver(g_main->frameGeometry(), w->size(), s ? s->availableGeometry() : QRect()));
}

void CentreOnScreen(QWidget* w) {
    if (!w)
        return;
    if (QScreen* s = screenOf(g_main))
        w->move(s->availableGeometry().center() - w->rect().center());
}

void EnlargeButtons(QWidget* w, bool removeMenuBar) {
    if (!w)
        return;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        const QRect g = b->geometry();
        b->setGeometry(g.left(), g.top(), g.width(), ButtonHeight);
    }
    if (removeMenuBar) {
        if (auto* mw = qobject_cast<QMainWindow*>(w))
            mw->setMenuWidget(nullptr);
        for (QMenuBar* bar : w->findChildren<QMenuBar*>())
            bar->deleteLater();
    }
}

void SetTextSize(QWidget* w, int designSize) {
    QFont f = w->font();
    f.setPixelSize(designSize + 1);
    w->setFont(f);
}

void SetPointSize(QWidget* w, qreal points) {
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

void FitTextToWidth(QLabel* label, int width) {
    QFont f = label->font();
    // Needs a font sized in points: one sized in pixels gives -1 and skips the loop. From 12 the
    // last try is 6.5, kept even if the text is still too wide.
    for (qreal size = f.pointSizeF(); size > 6; size -= 0.5) {
        f.setPointSizeF(size);
        if (QFontMetrics(f).horizontalAdvance(label->text()) <= width - 2)
            break;
    }
    label->setFont(f);
}

} // namespace WindowKit
