#include "clock/GetZ6Time.h"

#include "app/Globals.h"
#include "clock/ClockLink.h"
#include "radio/SerialPortService.h"

GetZ6Time::GetZ6Time(SerialPortService& port, QObject* parent) : QObject(parent), m_port(port) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GetZ6Time::step);
}

void GetZ6Time::start() {
    if (isRunning())
        return;
    m_port.Flush();
    m_port.Write(QByteArrayLiteral("DS;"));
    m_waiting.start();
    enter(State::TimeReply, ClockLink::PollMs);
}

void GetZ6Time::cancel() {
    m_timer.stop();
    m_state = State::Idle;
}

void GetZ6Time::enter(State s, int delayMs) {
    m_state = s;
    m_timer.start(delayMs);
}

void GetZ6Time::step() {
    // Another exchange's wait is running the event loop: its reply is not ours to take,
    // and nothing may be written in the middle of it. Look again shortly.
    if (SerialPortService::InWait()) {
        m_timer.start(ClockLink::PollMs);
        return;
    }
    switch (m_state) {
    case State::Idle:
        return;
    case State::TimeReply:
        poll(false, &GetZ6Time::timeRead);
        return;
    case State::DateSettle:
        m_port.Write(QByteArrayLiteral("DS;"));
        m_waiting.start();
        enter(State::DateReply, ClockLink::PollMs);
        return;
    case State::DateReply:
        poll(true, &GetZ6Time::dateRead);
        return;
    case State::TimeMenuSettle:
        finish();
        return;
    }
}

// One poll of a reply wait: the time read takes 13 bytes or more, the date read exactly
// 13; after about a second the reply is empty.
void GetZ6Time::poll(bool exact13, void (GetZ6Time::*done)(const QByteArray&)) {
    const qint64 n = m_port.BytesAvailable();
    if (exact13 ? n == 13 : n >= 13) {
        (this->*done)(m_port.ReadAll());
        return;
    }
    if (m_waiting.elapsed() >= ClockLink::PollMs * ClockLink::Polls || !m_port.IsOpen() ||
        m_port.LineLost()) {
        (this->*done)(QByteArray());
        return;
    }
    m_timer.start(ClockLink::PollMs);
}

void GetZ6Time::timeRead(const QByteArray& reply) {
    ClockDisplay::Fields f;
    m_timeValid = ClockDisplay::decodeTime(reply, f);
    if (m_timeValid) {
        m_time = f;
        ++m_validTimes;
    }
    Globals::m_Z6Time = m_timeValid ? ClockDisplay::fieldsText(f, QLatin1Char(':')) : QString();
    const bool midnight = m_timeValid && f == ClockDisplay::Fields{};
    if (!midnight && !Globals::m_updateDate) {
        finish();
        return;
    }
    Globals::m_updateDate = false;
    m_port.Flush();
    m_inTimeEntry = false;
    m_port.Write(QByteArray(ClockLink::DateMenu));
    m_port.XmitWait();
    enter(State::DateSettle, Globals::ScaledMs(ClockLink::MenuSettleMs));
}

void GetZ6Time::dateRead(const QByteArray& reply) {
    m_port.Write(QByteArray(ClockLink::LeaveMenu));
    ClockDisplay::Fields f;
    m_dateValid = ClockDisplay::decodeDate(reply, Globals::m_DateMode, f);
    if (m_dateValid)
        m_date = f;
    m_dateText = m_dateValid ? ClockDisplay::fieldsText(f, QLatin1Char('/')) : QString();
    m_port.Flush();
    m_port.Write(QByteArray(ClockLink::TimeMenu));
    m_inTimeEntry = true;
    enter(State::TimeMenuSettle, Globals::ScaledMs(ClockLink::MenuSettleMs));
}

void GetZ6Time::finish() {
    if (m_state == State::TimeMenuSettle)
        Globals::m_Z6Date = m_dateText;
    m_state = State::Idle;
    emit finished();
}
