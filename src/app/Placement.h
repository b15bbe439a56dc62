#pragma once
// Absolute layout with lock flags. Every control is given its rectangle in the
// coordinates of the window's content area (also when it lies on a tab page or in a
// group box) and the edges it is locked to; when the window grows by dx, dy a control
// locked left and right stretches, locked right only moves, and so on vertically.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

class Placement {
public:
    enum Lock { L = 1, T = 2, R = 4, B = 8 };

    // The content area and its created size, which is also its minimum.
    void setContent(QWidget* content, QSize created);
    // locks: a text of the letters "LTRB" (any order); "-" or "" for none.
    void place(QWidget* w, int left, int top, int width, int height, const char* locks = "-");
    // The rectangle the control was given, in content coordinates (before growing).
    QRect designRect(const QWidget* w) const;
    // Changes a control's design height (the window's button-height rule uses it).
    void setDesignHeight(QWidget* w, int height);
    // Applies the rules for the content area's current size.
    void apply();
    QSize created() const { return m_created; }

private:
    struct Item {
        QPointer<QWidget> w;
        QRect r;
        int locks;
    };
    void applyItem(const Item& it);
    QWidget* m_content = nullptr;
    QSize m_created;
    QVector<Item> m_items;
};
