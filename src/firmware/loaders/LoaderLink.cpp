/*
 * Passes waits and reads to the line RadioGuard holds, fetched anew on each call, and log text to
 * the progress window, so no state is kept here. WaitForByte builds on WaitByte, and both trace
 * functions end in Log.
 */
#include "firmware/loaders/LoaderLink.h"

#include "app/LeadingNumber.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "radio/RadioGuard.h"

#include <QCoreApplication>

namespace LoaderLink {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}
} // namespace

void PauseMs(int ms) {
    RadioGuard::HeldLine().ScaledPause(ms);
}

void RunEventsWhileSending() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int AnswerTimeoutMs(int ms, int bytesOnWire) {
    return port().AnswerTimeoutMs(ms, bytesOnWire);
}

QByteArray WaitByte(int msTimeout) {
    return port().ReadByteWithin(msTimeout);
}

// Callers must compare the result, since after a time-out it can be a different byte.
QByteArray WaitForByte(char wanted, int msTimeout) {
    const char lower = QChar::fromLatin1(wanted).toLower().toLatin1();
    const char upper = QChar::fromLatin1(wanted).toUpper().toLatin1();
    QElapsedTimer t;
    t.start();
    QByteArray last;
    for (;;) {
        // All reads share one time limit: with 2000 ms allowed and a wrong byte after 1500, 500
        // remain. Once it is used up, the wait is held at 0 instead of going negative.
        const int left = msTimeout - static_cast<int>(t.elapsed());
        const QByteArray b = WaitByte(qMax(0, left));
        if (b.isEmpty())
            return last;
        last = b;
        if (b.at(0) == lower || b.at(0) == upper)
            return last;
    }
}

void Log(const QString& line) {
    ProgressSink& w = Progress::Win();
    w.SetActivityLog(line);
    w.RefreshLog();
}

void TraceSend(const QString& command) {
    Log(QStringLiteral("Send \"%1\"").arg(command));
}

void TraceResponse(const QByteArray& reply, qint64 ms) {
    Log(QStringLiteral("Response \"%1\" %2 ms").arg(QString::fromLatin1(reply)).arg(ms));
}

QString HexDump(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

qint64 LeadingValue(const QString& text) {
    return LeadingNumber::Fixed(text, 6);
}

} // namespace LoaderLink
