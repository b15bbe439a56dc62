#include "clock/GetZ6Time.h"

#include "app/Globals.h"
#include "clock/ClockLink.h"
#include "radio/RadioGuard.h"

GetZ6Time::GetZ6Time(RadioLine& port, QObject* parent)
    : QObject(parent), m_port(port), m_linesLost(RadioGuard::LinesLost()) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GetZ6Time::step);
    // Stopping at once is safe at any point: a display request out is dropped.
    connect(&m_op, &ToolOperation::cancelAsked, this, &GetZ6Time::cancel);
}

GetZ6Time::~GetZ6Time() {
    cancel();
}

namespace {
// The display's answer in what arrived: 13 bytes from a "DS" to its ";" (ClockDisplay
// checks its form). The refusal of a command damaged on the line ("?;") may come late and
// lead it; it is no part of the reading.
QByteArray displayFrame(const QByteArray& bytes) {
    for (qsizetype at = bytes.indexOf("DS"); at >= 0; at = bytes.indexOf("DS", at + 1))
        if (bytes.size() >= at + 13 && bytes.at(at + 12) == ';')
            return bytes.mid(at, 13);
    return {};
}

// Openings of the time entry in one run: a line that comes back and is lost again at once
// is tried once more; after that the run ends without a reading and the next run, at the
// window's pace, tries again.
constexpr int kEntryOpensPerRun = 2;
} // namespace

void GetZ6Time::start() {
    if (isRunning())
        return;
    m_op.start();
    m_entryOpens = 0;
    // A run is a step of the window's operation: its first exchange finds a cut line again
    // (and opens the time entry first when the line was lost, see request).
    if (!RadioGuard::InStep())
        RadioGuard::BeginStep();
    m_state = State::TimeReply;
    step();
}

void GetZ6Time::openTimeEntry() {
    // The line was lost since the radio was last sent to its time entry (in a run or in a
    // setting): it may show any menu entry, so the entry is opened before a reading, and
    // the date is read again (a date read over the cut line read nothing).
    ++m_entryOpens;
    Globals::m_updateDate = true;
    // An exchange of its own, outside a press: it opens a line that an earlier one saw cut.
    if (!RadioGuard::InStep())
        RadioGuard::BeginStep();
    m_port.Flush();
    if (writeTimeEntry())
        m_linesLost = RadioGuard::LinesLost();
    enter(State::TimeReply, RadioLine::ScaledMs(ClockLink::MenuSettleMs));
}

bool GetZ6Time::writeTimeEntry() {
    m_port.Write(QByteArray(ClockLink::TimeMenu));
    const bool sent = m_port.XmitWait() && m_port.IsOpen() && !m_port.LineLost();
    if (sent)
        m_inTimeEntry = true;
    return sent;
}

void GetZ6Time::cancel() {
    m_timer.stop();
    if (m_requestOut)
        m_port.CancelRequest();
    m_requestOut = false;
    m_state = State::Idle;
    m_op.finish(ToolOperation::Result::Cancelled);
}

void GetZ6Time::enter(State s, int delayMs) {
    m_state = s;
    m_timer.start(delayMs);
}

// The display read: "DS;" and its 13-byte reply through the service's callback request;
// after about a second the reply is empty.
void GetZ6Time::request(bool exact13) {
    // A loss since the entry's command went out: the radio may not show that entry, and its
    // display would be taken for a reading of it (a date read as a time sets a wrong clock).
    if (!exact13 && RadioGuard::LinesLost() != m_linesLost) {
        if (m_entryOpens < kEntryOpensPerRun)
            openTimeEntry();
        else
            noReading();
        return;
    }
    if (exact13 && RadioGuard::LinesLost() != m_dateLinesLost) {
        dateRead(QByteArray());
        return;
    }
    RadioRequest r;
    r.what = QStringLiteral("Clock reading");
    r.command = "DS;";
    r.complete = [](const QByteArray& b) { return !displayFrame(b).isEmpty(); };
    r.timeoutMs = ClockLink::PollMs * ClockLink::Polls;
    r.replyBytes = 13;
    r.underHeldGuard = true; // the clock window runs under its launcher's guard
    // The handler may run before Request returns (a line lost while the command is written).
    m_requestOut = true;
    const bool started = m_port.Request(r, this, [this, exact13](const RadioReply& reply) {
        m_requestOut = false;
        const QByteArray bytes =
            reply.status == RadioReply::Answered ? displayFrame(reply.bytes) : QByteArray();
        if (exact13)
            dateRead(bytes);
        else
            timeRead(bytes);
    });
    if (started)
        return;
    m_requestOut = false;
    // One of the window's own waits runs (or the line is closed): nothing may be written
    // in the middle of it. Look again shortly.
    if (!m_port.IsOpen() || m_port.LineLost()) {
        if (exact13)
            dateRead(QByteArray());
        else
            timeRead(QByteArray());
        return;
    }
    m_timer.start(ClockLink::PollMs);
}

void GetZ6Time::step() {
    if (RadioGuard::WaitRunning()) {
        m_timer.start(ClockLink::PollMs);
        return;
    }
    switch (m_state) {
    case State::Idle:
        return;
    case State::TimeReply:
        request(false);
        return;
    case State::DateSettle:
        m_state = State::DateReply;
        request(true);
        return;
    case State::DateReply:
        request(true);
        return;
    case State::TimeMenuSettle:
        finish();
        return;
    }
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
    // Over a lost line the date waits for the next run, which opens the time entry first.
    if ((!midnight && !Globals::m_updateDate) || m_port.LineLost()) {
        finish();
        return;
    }
    Globals::m_updateDate = false;
    m_port.Flush();
    m_inTimeEntry = false;
    m_port.Write(QByteArray(ClockLink::DateMenu));
    const bool sent = m_port.XmitWait() && !m_port.LineLost();
    m_dateLinesLost = sent ? RadioGuard::LinesLost() : -1;
    enter(State::DateSettle, RadioLine::ScaledMs(ClockLink::MenuSettleMs));
}

void GetZ6Time::dateRead(const QByteArray& reply) {
    m_port.Write(QByteArray(ClockLink::LeaveMenu));
    ClockDisplay::Fields f;
    m_dateValid = ClockDisplay::decodeDate(reply, Globals::m_DateMode, f);
    if (m_dateValid)
        m_date = f;
    else
        Globals::m_updateDate = true; // no reading: ask again on the next poll, not only at midnight
    m_dateText = m_dateValid ? ClockDisplay::fieldsText(f, QLatin1Char('/')) : QString();
    m_port.Flush();
    writeTimeEntry();
    enter(State::TimeMenuSettle, RadioLine::ScaledMs(ClockLink::MenuSettleMs));
}

void GetZ6Time::noReading() {
    m_timeValid = false;
    Globals::m_Z6Time.clear();
    finish();
}

void GetZ6Time::finish() {
    if (m_state == State::TimeMenuSettle)
        Globals::m_Z6Date = m_dateText;
    m_state = State::Idle;
    m_op.finish(m_timeValid ? ToolOperation::Result::Done : ToolOperation::Result::Failed,
                m_timeValid ? QString() : QStringLiteral("The radio's clock could not be read."));
    emit finished();
}
