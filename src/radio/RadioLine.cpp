/*
 * Gates the calls of a radio operation before handing them to the one SerialPortService. A gated
 * call first passes admit(), which checks that an operation holds the line and begins the exchange
 * on the port; only then does the port do the work. Two objects share that port: the ordinary
 * line, and one that turns down every gated call made through it. State queries, time conversions,
 * CancelRequest and a request that takes the line itself skip the gate.
 */
#include "radio/RadioLine.h"

#include "app/Globals.h"
#include "radio/RadioGuard.h"
#include "radio/SerialPortService.h"

RadioLine::RadioLine(bool refusing) : m_port(SerialPortService::instance()), m_refusing(refusing) {}

RadioLine& RadioLine::instance() {
    static RadioLine line;
    return line;
}

RadioLine& RadioLine::Refused() {
    static RadioLine line(true);
    return line;
}

bool RadioLine::Held() {
    return RadioGuard::LineHeld();
}

bool RadioLine::admit(const char* what) const {
    // The refusing line is shut even while another operation holds the port, and its reason wins
    // in the text: a read on it logs "Radio line: read refused, the operation was not started."
    if (m_refusing || !Held()) {
        Globals::SetStatusText(
            QStringLiteral("Radio line: %1 refused, %2.")
                .arg(QLatin1String(what), m_refusing ? QStringLiteral("the operation was not started")
                                                     : QStringLiteral("no operation holds the line")),
            true);
        return false;
    }
    // Reached only after the check, so a refused call leaves the port untouched; a flow of several
    // calls passes here once for each.
    m_port.beginExchange();
    return true;
}

int RadioLine::TicksToMs(int ticks) {
    return SerialPortService::ticksToMs(ticks);
}

int RadioLine::AnswerTimeoutMs(int nominalMs, int bytesOnWire) const {
    return m_port.AnswerTimeoutMs(nominalMs, bytesOnWire);
}

int RadioLine::ScaledMs(int nominalMs) {
    return SerialPortService::ScaledMs(nominalMs);
}

bool RadioLine::Write(const QByteArray& data) {
    if (!admit("write"))
        return false;
    // The port's state is asked after the write, so a cut noticed while writing already gives
    // false. True does not mean the bytes have left; XmitWait waits for that.
    m_port.Write(data);
    return m_port.IsOpen() && !m_port.LineLost(); // a cut line is open but takes nothing
}

bool RadioLine::XmitWait(int msTimeout) {
    return admit("transmit wait") && m_port.XmitWait(msTimeout);
}

bool RadioLine::Flush() {
    if (!admit("flush"))
        return false;
    m_port.Flush();
    return true;
}

bool RadioLine::DrainUntilQuiet(int quietMs, int maxMs) {
    if (!admit("drain"))
        return false;
    m_port.DrainUntilQuiet(quietMs, maxMs);
    return true;
}

bool RadioLine::ReadUntil(QByteArray& into, int nominalMs, const std::function<bool(const QByteArray&)>& done,
                          int bytesOnWire) {
    // On a refusal the port is not called, so `into` keeps what it held.
    return admit("read") && m_port.ReadUntil(into, nominalMs, done, bytesOnWire);
}

bool RadioLine::ReadThrough(QByteArray& into, char terminator, int nominalMs, int bytesOnWire) {
    return admit("read") && m_port.ReadThrough(into, terminator, nominalMs, bytesOnWire);
}

QByteArray RadioLine::ReadByte(int nominalMs) {
    // Empty stands for a refusal as well as for a time-out; the caller cannot tell them apart from
    // the result.
    return admit("read") ? m_port.ReadByte(nominalMs) : QByteArray();
}

QByteArray RadioLine::ReadByteWithin(int msTimeout) {
    return admit("read") ? m_port.ReadByteWithin(msTimeout) : QByteArray();
}

QByteArray RadioLine::LookAhead() {
    return admit("look-ahead") ? m_port.LookAhead() : QByteArray();
}

QByteArray RadioLine::Read(int count) {
    return admit("read") ? m_port.Read(count) : QByteArray();
}

QByteArray RadioLine::ReadAll() {
    return admit("read") ? m_port.ReadAll() : QByteArray();
}

qint64 RadioLine::BytesAvailable() {
    return admit("look-ahead") ? m_port.BytesAvailable() : 0;
}

bool RadioLine::WaitForData(int msTimeout) {
    return admit("wait") && m_port.WaitForData(msTimeout);
}

bool RadioLine::WaitForTerminator(char terminator, int msTimeout) {
    return admit("wait") && m_port.WaitForTerminator(terminator, msTimeout);
}

bool RadioLine::ReadUntilQuiet(QByteArray& into, int firstMs, int quietMs, int maxMs) {
    return admit("read") && m_port.ReadUntilQuiet(into, firstMs, quietMs, maxMs);
}

bool RadioLine::Pause(int ms) {
    if (!admit("pause"))
        return false;
    SerialPortService::Pause(ms);
    return true;
}

bool RadioLine::Request(const RadioRequest& request, QObject* context,
                        std::function<void(const RadioReply&)> done) {
    // A request takes the line itself; one that says it runs under its caller's operation
    // is admitted only while an operation holds the line.
    if (request.underHeldGuard && !instance().admit("request"))
        return false;
    // Without underHeldGuard nothing is checked here, and the service alone decides whether the
    // request starts.
    return SerialPortService::instance().Request(request, context, std::move(done));
}

void RadioLine::CancelRequest() {
    SerialPortService::instance().CancelRequest();
}

bool RadioLine::SetBaudRate(int baud) {
    if (!admit("rate change"))
        return false;
    // True tells only that the call was admitted; whether the port took the new rate shows in
    // Reset's result.
    m_port.SetBaudRate(baud);
    return true;
}

bool RadioLine::Reset() {
    return admit("rate change") && m_port.Reset();
}

bool RadioLine::IsOpen() const {
    return m_port.IsOpen();
}

bool RadioLine::LineLost() const {
    return m_port.LineLost();
}

int RadioLine::BaudRate() const {
    return m_port.BaudRate();
}
