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
int s_operationMark = -1; // LinesLost() when the held operation began
int s_stepMark = -1;      // ... when the running step began; -1: no step
int s_stepDepth = 0;      // Step scopes running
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
    s_operationMark = s_stepMark = SerialPortService::LinesLost();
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
    s_operationMark = -1;
    if (s_stepDepth == 0)
        s_stepMark = -1;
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

RadioGuard::Step::Step() {
    begin();
}

RadioGuard::Step::Step(const QString& what) {
    if (SerialPortService::InWait()) {
        Globals::SetStatusText(RefusalText(what), false);
        return;
    }
    begin();
}

void RadioGuard::Step::begin() {
    m_started = true;
    m_outerMark = s_stepMark;
    m_mark = SerialPortService::LinesLost();
    s_stepMark = m_mark;
    ++s_stepDepth;
}

RadioGuard::Step::~Step() {
    if (!m_started)
        return;
    --s_stepDepth;
    // A loss in this step is one of the enclosing step too: its mark is not moved past it.
    // Once the operation has ended no step runs.
    s_stepMark = !s_held && s_stepDepth == 0 ? -1 : m_outerMark;
}

bool RadioGuard::Step::lineLost() const {
    return SerialPortService::LinesLost() > m_mark;
}

int RadioGuard::LinesLost() {
    return SerialPortService::LinesLost();
}

bool RadioGuard::LineWasLost() {
    return s_operationMark >= 0 && SerialPortService::LinesLost() > s_operationMark;
}

QString RadioGuard::LineLostText(const QString& during, const QString& button) {
    return QStringLiteral("The serial line to the Z6 was lost during %1. Check the cable, then press %2 to "
                          "try again.")
        .arg(during, button);
}

int RadioGuard::StepMark() {
    return s_stepMark;
}

bool RadioGuard::InStep() {
    return s_stepDepth > 0;
}

void RadioGuard::BeginStep() {
    s_stepMark = SerialPortService::LinesLost();
}
