#include "app/OperationCloser.h"

#include "app/ToolOperation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

OperationCloser::OperationCloser(QWidget* window, ToolOperation* operation)
    : QObject(window), m_window(window), m_op(operation) {
    window->installEventFilter(this);
    if (operation)
        connect(operation, &ToolOperation::finished, this, &OperationCloser::runFinished);
}

void OperationCloser::SetOperation(ToolOperation* operation) {
    if (operation == m_op)
        return;
    if (m_op)
        disconnect(m_op, &ToolOperation::finished, this, &OperationCloser::runFinished);
    m_op = operation;
    if (m_op)
        connect(m_op, &ToolOperation::finished, this, &OperationCloser::runFinished);
    if (!Running() && (m_deleteWaiting || m_pending))
        runFinished(); // what waited for the operation left behind runs now
}

bool OperationCloser::Running() const {
    return m_op && m_op->running();
}

bool OperationCloser::Request(int result) {
    if (m_closing)
        return true;
    if (m_asking)
        return false; // a request while the window's own rule (its question) is still open
    const QPointer<OperationCloser> self(this);
    const auto asking = [&](auto&& rule) {
        m_asking = true;
        const bool r = rule();
        if (self)
            m_asking = false;
        return r;
    };
    if (Running()) {
        if (whileRunning) {
            if (m_pending)
                m_pendingResult = result;
            asking([&] {
                whileRunning();
                return false;
            });
        } else {
            CloseWhenFinished(result);
            m_op->requestCancel();
        }
        return false;
    }
    return !whenIdle || asking(whenIdle);
}

void OperationCloser::CloseWhenFinished(int result) {
    m_pending = true;
    m_pendingResult = result;
}

void OperationCloser::runFinished() {
    if (m_deleteWaiting && m_window) {
        // A delete that was asked for during the run; the close below, if any, is moot.
        m_deleteWaiting = false;
        m_pending = false;
        // Qt drops a second deferred delete of an object that still has events waiting (the
        // first one was held here); the window goes, so what waited for it goes first.
        QCoreApplication::removePostedEvents(m_window);
        m_window->deleteLater();
        return;
    }
    if (!m_pending || !m_window)
        return;
    m_pending = false;
    if (m_window->isHidden())
        return; // the flow closed it itself (OK after a write)
    const QPointer<OperationCloser> self(this);
    m_closing = true;
    if (closeAfterRun)
        closeAfterRun(m_pendingResult);
    else if (auto* d = qobject_cast<QDialog*>(m_window.data()))
        d->done(m_pendingResult);
    else
        m_window->close();
    if (self)
        m_closing = false;
}

void OperationCloser::closeBoxRequest() {
    if (!Request(QDialog::Rejected) || !m_window)
        return;
    m_closing = true;
    m_window->close();
    m_closing = false;
}

bool OperationCloser::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (m_closing)
            return false;
        if (closeBoxLater && !m_window->isHidden()) {
            // The window stays; its close request runs once the event loop turns.
            event->ignore();
            QTimer::singleShot(0, this, &OperationCloser::closeBoxRequest);
            return true;
        }
        if (m_window->isHidden())
            return false;
        if (!Request(QDialog::Rejected)) { // during work: handled there
            event->ignore();
            return true;
        }
        // Idle, and the window agreed: its own close handling runs now, without asking
        // again (a dialog's closeEvent calls reject(), which calls Request()).
        m_closing = true;
        {
            const QPointer<OperationCloser> self(this);
            QCoreApplication::sendEvent(watched, event);
            if (!self)
                return true;
        }
        m_closing = false;
        return true;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (!escapeCloses || k->key() != Qt::Key_Escape || k->modifiers() != Qt::NoModifier)
            return false;
        if (Running()) {
            k->accept();
            Request(QDialog::Rejected);
            return true;
        }
        return false; // a dialog's own Escape handling calls reject()
    }
    case QEvent::DeferredDelete:
        if (Running()) {
            m_deleteWaiting = true;
            return true;
        }
        return false;
    default:
        return false;
    }
}
