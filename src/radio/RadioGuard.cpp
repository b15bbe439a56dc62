#include "radio/RadioGuard.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "radio/SerialPortService.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// The progress window asks whether an operation runs before it lets a close through.
[[maybe_unused]] const bool s_toldProgress = [] {
    Progress::SetOperationRunningQuery(&RadioGuard::Busy);
    return true;
}();
bool s_held = false;
QString s_holder;
std::function<void()> s_releasedHook;
} // namespace

RadioGuard::RadioGuard(const QString& what, bool quiet) {
    if (Busy()) {
        if (!quiet)
            Globals::SetStatusText(RefusalText(what), false);
        return;
    }
    s_held = true;
    s_holder = what;
    m_held = true;
    // The line may have been cut since the last operation: this one finds it again.
    SerialPortService::instance().RecoverLostLine();
}

RadioGuard::~RadioGuard() {
    release();
}

void RadioGuard::release() {
    if (!m_held)
        return;
    m_held = false;
    s_held = false;
    s_holder.clear();
    if (s_releasedHook && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (s_releasedHook && !Busy())
                s_releasedHook();
        });
}

bool RadioGuard::LineHeld() {
    return s_held;
}

bool RadioGuard::WaitRunning() {
    return SerialPortService::InWait();
}

bool RadioGuard::RequestPending() {
    return SerialPortService::RequestPending();
}

bool RadioGuard::Busy() {
    return s_held || SerialPortService::InWait() || SerialPortService::RequestPending();
}

QString RadioGuard::Holder() {
    return s_holder;
}

QString RadioGuard::RefusalText(const QString& what) {
    return what + QStringLiteral(" not started: the radio is busy with another operation.");
}

void RadioGuard::setReleasedHook(std::function<void()> hook) {
    s_releasedHook = std::move(hook);
}
