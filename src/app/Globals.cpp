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
        m_StatusMsg = msg;
        if (g_sink)
            g_sink->SetStatus();
    }
    if (g_sink)
        g_sink->ShowLogEnd();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

double Globals::WaitScale() {
    static const double scale = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("Z6_WAIT_SCALE").toDouble(&ok);
        return (ok && v >= 0.0 && v <= 1.0) ? v : 1.0;
    }();
    return scale;
}

int Globals::ScaledMs(int ms) {
    return static_cast<int>(ms * WaitScale());
}
