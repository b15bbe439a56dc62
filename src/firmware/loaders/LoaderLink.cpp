#include "firmware/loaders/LoaderLink.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "radio/SerialPortService.h"

namespace LoaderLink {

namespace {
SerialPortService& port() {
    return SerialPortService::instance();
}
} // namespace

void PauseMs(int ms) {
    SerialPortService::Pause(Globals::ScaledMs(ms));
}

int AnswerTimeoutMs(int ms, int bytesOnWire) {
    return port().AnswerTimeoutMs(ms, bytesOnWire);
}

QByteArray WaitByte(int msTimeout) {
    return port().ReadByteWithin(msTimeout);
}

QByteArray WaitForByte(char wanted, int msTimeout) {
    const char lower = QChar::fromLatin1(wanted).toLower().toLatin1();
    const char upper = QChar::fromLatin1(wanted).toUpper().toLatin1();
    QElapsedTimer t;
    t.start();
    QByteArray last;
    for (;;) {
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

QString FormatRevision(qint64 hundredths) {
    if (hundredths < 0)
        hundredths = 0;
    return QStringLiteral("%1.%2")
        .arg(hundredths / 100, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

qint64 LeadingValue(const QString& text) {
    qint64 whole = 0;
    int i = 0;
    bool any = false;
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        any = true;
        if (whole < (Q_INT64_C(1) << 40))
            whole = whole * 10 + (text.at(i).unicode() - u'0');
    }
    qint64 fraction = 0;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        qint64 scale = 100000;
        for (++i; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
            any = true;
            fraction += (text.at(i).unicode() - u'0') * scale;
            scale /= 10;
        }
    }
    return any ? whole * 1000000 + fraction : 0;
}

} // namespace LoaderLink
