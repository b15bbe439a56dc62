#include "app/RepaintThrottle.h"

#include <QWidget>

RepaintThrottle::RepaintThrottle(QWidget* target) : QObject(target), m_target(target) {
    setObjectName(QStringLiteral("RepaintThrottle"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RepaintThrottle::paintNow);
}

RepaintThrottle* RepaintThrottle::of(QWidget* target) {
    if (auto* t = target->findChild<RepaintThrottle*>(QStringLiteral("RepaintThrottle"),
                                                      Qt::FindDirectChildrenOnly))
        return t;
    return new RepaintThrottle(target);
}

void RepaintThrottle::change(const std::function<void()>& apply) {
    // The change itself paints nothing (a progress bar would repaint at once): its paint is
    // the one below, now or at the end of the interval.
    if (m_target->updatesEnabled())
        m_target->setUpdatesEnabled(false);
    apply();
    if (m_timer.isActive())
        return;
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : IntervalMs;
    m_timer.start(int(qMax<qint64>(0, IntervalMs - since)));
    m_heldSince.start();
}

void RepaintThrottle::refresh() {
    if (m_timer.isActive() && m_heldSince.elapsed() >= 2 * IntervalMs)
        paintNow();
}

void RepaintThrottle::paintNow() {
    m_timer.stop();
    if (!m_target->updatesEnabled())
        m_target->setUpdatesEnabled(true);
    if (m_target->isVisible())
        m_target->repaint();
    m_sincePaint.restart();
}
