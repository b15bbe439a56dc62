/*
 * Stamps status messages with the time and hands them to the one registered sink.
 */
#include "app/Globals.h"

#include <QCoreApplication>
#include <QTime>

namespace {
StatusSink* g_sink = nullptr;
}

void Globals::setStatusSink(StatusSink* sink) {
    g_sink = sink;
}
StatusSink* Globals::statusSink() {
    return g_sink;
}

void Globals::UpdateTimeStamp() {
    mTIMESTAMP = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ');
}

void Globals::SetStatusText(const QString& msg, bool verboseOnly) {
    UpdateTimeStamp();
    if (!verboseOnly || m_Verbose) {
        // Stored before SetStatus(), which takes no argument.
        m_StatusMsg = msg;
        if (g_sink)
            g_sink->SetStatus();
    }
    if (g_sink)
        g_sink->ShowLogEnd();
    // Handlers run in here, so a caller can be re-entered.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
