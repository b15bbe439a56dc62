/*
 * Tracks one run at a time from start through progress and a cancel request to its finish,
 * signalling each accepted change and ignoring calls that do not fit the current state.
 */
#include "app/ToolOperation.h"

ToolOperation::ToolOperation(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

bool ToolOperation::start() {
    if (m_running)
        return false;
    m_running = true;
    m_cancel = false;
    m_progressText.clear();
    m_fraction = -1;
    emit started();
    return true;
}

void ToolOperation::setProgress(const QString& text, double fraction) {
    if (!m_running)
        return;
    m_progressText = text;
    m_fraction = fraction < 0 ? -1 : qMin(fraction, 1.0);
    emit progressed(m_progressText, m_fraction);
}

bool ToolOperation::requestCancel() {
    if (!m_running || m_cancel)
        return false;
    m_cancel = true;
    emit cancelAsked();
    return true;
}

void ToolOperation::finish(Result result, const QString& text) {
    if (!m_running)
        return;
    // The state is settled before the signal, so a slot can read the result or start the next run.
    m_running = false;
    m_cancel = false;
    m_result = result;
    m_resultText = text;
    emit finished(result, text);
}

ToolOperation::Scope::~Scope() {
    if (!m_owner)
        return;
    // Asked before finish(), which clears the cancel flag.
    if (!m_set && m_op.cancelRequested())
        m_result = Result::Cancelled;
    m_op.finish(m_result, m_text);
}
