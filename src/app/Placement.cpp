/*
 * Computes each control's geometry from its stored design rectangle and the content area's growth,
 * never from its current position, so repeated resizing does not drift. Call setContent() first; a
 * new control is then placed at once, while a changed rectangle or height shows at the next
 * apply().
 */
#include "app/Placement.h"

void Placement::setContent(QWidget* content, QSize created) {
    m_content = content;
    m_created = created;
}

void Placement::place(QWidget* w, int left, int top, int width, int height, const char* locks) {
    int l = 0;
    for (const char* c = locks; c && *c; ++c) {
        switch (*c) {
        case 'L':
            l |= L;
            break;
        case 'T':
            l |= T;
            break;
        case 'R':
            l |= R;
            break;
        case 'B':
            l |= B;
            break;
        default:
            break;
        }
    }
    for (Item& it : m_items) {
        if (it.w == w) {
            it.r = QRect(left, top, width, height);
            it.locks = l;
            return;
        }
    }
    m_items.push_back({w, QRect(left, top, width, height), l});
    applyItem(m_items.last());
}

QRect Placement::designRect(const QWidget* w) const {
    for (const Item& it : m_items)
        if (it.w == w)
            return it.r;
    return {};
}

void Placement::setDesignHeight(QWidget* w, int height) {
    for (Item& it : m_items)
        if (it.w == w)
            it.r.setHeight(height);
}

void Placement::apply() {
    for (const Item& it : m_items)
        applyItem(it);
}

void Placement::applyItem(const Item& it) {
    if (!m_content || !it.w)
        return;
    // A content area smaller than its created size counts as no growth.
    const int dx = qMax(0, m_content->width() - m_created.width());
    const int dy = qMax(0, m_content->height() - m_created.height());
    {
        QRect r = it.r;
        // Created 400 wide and now 450, dx is 50: a control at 300, 80 wide, becomes 130 wide with
        // L and R, or moves to 350 with R alone.
        if ((it.locks & L) && (it.locks & R))
            r.setWidth(r.width() + dx);
        else if (it.locks & R)
            r.moveLeft(r.left() + dx);
        if ((it.locks & T) && (it.locks & B))
            r.setHeight(r.height() + dy);
        else if (it.locks & B)
            r.moveTop(r.top() + dy);
        QWidget* parent = it.w->parentWidget();
        // mapTo() reads the parent's current position, so a group box has to be registered before
        // the controls inside it.
        const QPoint origin =
            (parent && parent != m_content) ? parent->mapTo(m_content, QPoint(0, 0)) : QPoint();
        it.w->setGeometry(r.translated(-origin));
    }
}
