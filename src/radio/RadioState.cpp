#include "radio/RadioState.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QElapsedTimer>

namespace RadioState {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}

const QString kUnknown = QStringLiteral("Unknown");
const QString kUnreadable = QStringLiteral("99.99");

// Appends what arrives to `text` until done(text) holds or the protocol's msTimeout
// passes (the service's time-out rule); returns done(text).
template <class Done> bool collect(QByteArray& text, int msTimeout, Done done, int bytesOnWire = 0) {
    return port().ReadUntil(text, msTimeout, done, bytesOnWire);
}

bool isHexPairAt(const QString& s, int pos, quint8& value) {
    return SaveRestoreZ6Config::HexPairToBin(s.mid(pos, 2), value);
}
} // namespace

bool IsMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}
bool IsBootLoader() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("BootLoader"), Qt::CaseInsensitive) == 0;
}
bool IsUnknown() {
    return !IsMain() && !IsBootLoader();
}

bool ParseRevision(const QString& text, qint64& hundredths) {
    // Built from the digits themselves: a floating-point value times 100 loses a
    // hundredth (1.15 becomes 114), and a damaged digit must not pass as a revision.
    if (text.size() != 5 || text.at(2) != QLatin1Char('.'))
        return false;
    qint64 v = 0;
    for (int i : {0, 1, 3, 4}) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    hundredths = v;
    return true;
}

QString CleanReply(const QString& raw, const QString& command) {
    QString s = raw;
    while (s.startsWith(QLatin1Char(';'))) // late probe answers
        s.remove(0, 1);
    const int semi = s.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        s.truncate(semi);
    s = s.trimmed();
    const int cmdSemi = command.indexOf(QLatin1Char(';'));
    const int letters = cmdSemi >= 0 ? cmdSemi : command.size();
    // The radio repeats the command's letters before the value. A text that does not is
    // not this command's reply (a late answer to the one before, or a stray message) and
    // must not pass for its value.
    if (!s.startsWith(command.left(letters), Qt::CaseInsensitive))
        return QString();
    return s.size() > letters ? s.mid(letters) : QString();
}

bool setStatus(const QString& status) {
    Globals::m_FirmwareStatus = status;
    if (IsMain() || IsBootLoader())
        return true;
    Globals::m_dwMcuRevision = Globals::m_dwDspRevision = Globals::m_dwauxRevision = 0;
    Globals::m_dwDvrRevision = Globals::m_dwFpfRevision = 0;
    const QString none = QStringLiteral("--");
    Globals::m_strMcuRevision = Globals::m_strDspRevision = Globals::m_strauxRevision = none;
    Globals::m_strDvrRevision = Globals::m_strFpfRevision = none;
    Globals::m_dwBaudRate = 0;
    return false;
}

bool TestBaudRate(int, qint64 rate, bool& found) {
    RadioLine& p = port();
    p.Flush();
    if (rate == 38400 || rate == 19200 || rate == 9600 || rate == 4800)
        p.SetBaudRate(static_cast<int>(rate));
    p.Reset();
    p.Write(QByteArrayLiteral(";;"));
    QByteArray text;
    // The first arrival ends the wait, whatever it holds.
    collect(
        text, RadioLine::TicksToMs(30), [](const QByteArray& t) { return !t.isEmpty(); }, 3);
    // The radio answers each ";" of the probe: the second answer may still be on its way.
    if (text.isEmpty())
        p.Flush();
    else
        p.DrainUntilQuiet(10, 100);
    if (text.contains(';')) {
        Globals::m_dwBaudRate = rate;
        found = true;
        return true;
    }
    return false;
}

qint64 SenseBaudRate(int, int passes) {
    Globals::m_dwBaudRate = 0;
    RadioLine& p = port();
    const int before = p.BaudRate();
    bool found = false;
    for (int pass = 0; pass < qMax(1, passes) && !p.LineLost(); ++pass) {
        for (qint64 rate : {38400, 19200, 9600, 4800})
            if (TestBaudRate(0, rate, found))
                return Globals::m_dwBaudRate;
        if (pass + 1 < passes)
            RadioGuard::HeldLine().Pause(30);
    }
    // No rate answered: the port goes back to the rate it had, not the last one tried
    // (a line that comes back would otherwise talk to the radio at 4800 bit/s).
    p.SetBaudRate(before);
    p.Reset();
    return Globals::m_dwBaudRate;
}

bool SenseStatus(int passes) {
    // A cut line tells nothing about the radio: what is known of it stays.
    if (port().LineLost())
        return false;
    setStatus(kUnknown);
    const qint64 rate = SenseBaudRate(0, passes);
    if (rate == 0)
        return false;
    if (rate != 38400) {
        setStatus(QStringLiteral("Main"));
        return true;
    }
    // Only the boot loader echoes "."; the main firmware takes it as the start of a
    // command, which the ";" below ends. The second probe's ";" may still be on its way
    // after the flush: it is no answer to ".", so it is passed over.
    RadioLine& p = port();
    p.Flush();
    p.Write(QByteArrayLiteral("."));
    const int limit = RadioLine::TicksToMs(15);
    QElapsedTimer t;
    t.start();
    QByteArray c;
    do
        c = p.ReadByte(qMax(1, limit - static_cast<int>(t.elapsed())));
    while (c == ";" && t.elapsed() < limit);
    if (c == ".") {
        setStatus(QStringLiteral("BootLoader"));
    } else {
        setStatus(QStringLiteral("Main"));
        // The ";" ends the command the main firmware made of the "."; its answer comes
        // back and is dropped here, not left to lead the first revision reply.
        p.Write(QByteArrayLiteral(";"));
        QByteArray answer;
        collect(answer, limit, [](const QByteArray& t) { return t.contains(';'); });
        p.DrainUntilQuiet(10, 100);
    }
    return true;
}

bool Refresh(int) {
    // True only in main firmware with its revisions read; the boot loader gives false.
    if (!SenseStatus(1) || !IsMain())
        return false;
    return ReadFirmWareRevisions();
}

bool SendReadCommand(int minLength, const QString& command) {
    RadioLine& p = port();
    if (!IsMain()) {
        p.Flush();
        return false;
    }
    // A byte left over from an earlier exchange would otherwise lead the reply.
    p.Flush();
    p.Write(command);
    strResult.clear();
    QByteArray text;
    // A leading ";" is a late probe answer, not part of the reply: it does not count
    // towards the reply's length, or the reply's own last bytes would be left behind.
    collect(
        text, RadioLine::TicksToMs(120),
        [minLength](const QByteArray& t) {
            int lead = 0;
            while (lead < t.size() && t.at(lead) == ';')
                ++lead;
            return t.size() - lead >= minLength;
        },
        int(command.size()) + minLength);
    strResult = CleanReply(QString::fromLatin1(text), command);
    p.Flush();
    return true;
}

bool SendReadRevisionCommand(int, const QString& command) {
    const bool ok = SendReadCommand(9, command);
    qint64 v = 0;
    if (ok && ParseRevision(strResult, v)) {
        dwRevisionResult = v;
        strRevisionResult = Revisions::Format(v);
    } else {
        dwRevisionResult = Globals::RevisionUnreadable;
        strRevisionResult = kUnreadable;
    }
    return ok;
}

bool SendCommandReadAvailableResponse(const QString& command, QString& reply, int expectedLength) {
    if (!IsMain())
        return false;
    RadioLine& p = port();
    p.Flush(); // a stale byte would make the fixed-length reply one too long
    p.Write(command);
    QByteArray text = reply.toLatin1();
    const bool ok = collect(
        text, RadioLine::TicksToMs(60),
        [expectedLength](const QByteArray& t) { return t.size() == expectedLength; },
        int(command.size()) + expectedLength);
    reply = QString::fromLatin1(text);
    return ok && reply.size() == expectedLength;
}

bool SendReadDtblRevisionCommand(const QString& command, qint64& revision, QString& text) {
    text = kUnreadable;
    revision = Globals::RevisionUnreadable;
    QString reply;
    if (!SendCommandReadAvailableResponse(command, reply, 16))
        return false;
    quint8 high = 0, low = 0;
    if (reply.size() == 16 && isHexPairAt(reply, 13, high) && isHexPairAt(reply, 9, low)) {
        revision = qint64(high) * 100 + low;
        text = QStringLiteral("%1.%2").arg(high, 2, 10, QLatin1Char('0')).arg(low, 2, 10, QLatin1Char('0'));
    }
    return true;
}

namespace {
// Before a query is asked once more: a byte lost on the way may have left part of a
// command in the radio, which would swallow the next one. A lone ";" ends it; its answer
// (whatever it is) is awaited and dropped, so the line is clean again.
void resynchronise() {
    RadioLine& p = port();
    p.Flush();
    p.Write(QByteArrayLiteral(";"));
    QByteArray answer;
    collect(
        answer, RadioLine::TicksToMs(15), [](const QByteArray& t) { return t.contains(';'); }, 12);
    p.DrainUntilQuiet(10, 100);
}

// A revision reply that is not well formed is asked once more before it stands as
// unreadable (a silent radio or a cut line is not asked again).
bool askAgain() {
    return !port().LineLost() && port().IsOpen();
}

// One revision query into a pair of Globals members; "99.99" is shown as "N/A".
bool readRevision(const QString& command, qint64& number, QString& text) {
    bool ok = SendReadRevisionCommand(0, command);
    if (ok && strRevisionResult == kUnreadable && askAgain()) {
        resynchronise();
        ok = SendReadRevisionCommand(0, command);
    }
    if (ok) {
        number = dwRevisionResult;
        text = strRevisionResult == kUnreadable ? QStringLiteral("N/A") : strRevisionResult;
    }
    return ok;
}
// The same for a DSP data-table query.
void readDtbl(const QString& command, qint64& number, QString& text) {
    SendReadDtblRevisionCommand(command, number, text);
    if (text == kUnreadable && IsMain() && askAgain()) {
        resynchronise();
        SendReadDtblRevisionCommand(command, number, text);
    }
}
} // namespace

bool ReadFirmWareRevisions() {
    readRevision(QStringLiteral("RVM;"), Globals::m_dwMcuRevision, Globals::m_strMcuRevision);
    readRevision(QStringLiteral("RVD;"), Globals::m_dwDspRevision, Globals::m_strDspRevision);
    readDtbl(QStringLiteral("!0f000000;"), Globals::m_dwDtbl1Revision, Globals::m_strDtbl1Revision);
    readDtbl(QStringLiteral("@0f000000;"), Globals::m_dwDtbl2Revision, Globals::m_strDtbl2Revision);
    if (Globals::m_dwDtbl2Revision > 20000) {
        Globals::m_dwDtbl2Revision = Globals::RevisionUnreadable;
        Globals::m_strDtbl2Revision = kUnreadable;
    }
    readRevision(QStringLiteral("RVA;"), Globals::m_dwauxRevision, Globals::m_strauxRevision);
    readRevision(QStringLiteral("RVR;"), Globals::m_dwDvrRevision, Globals::m_strDvrRevision);
    const bool fpf =
        readRevision(QStringLiteral("RVF;"), Globals::m_dwFpfRevision, Globals::m_strFpfRevision);
    Globals::m_strOptionModules = SaveRestoreZ6Config::SendCommandGetResponse(QStringLiteral("OM;"));
    // No answer at all: the radio stopped answering (or the line was cut) after the rate
    // probes. That is a radio not responding, not a device that is no Z6.
    if (Globals::m_strOptionModules.isEmpty()) {
        setStatus(kUnknown);
        return false;
    }
    if (IsZ6Device())
        return SaveRestoreZ6Config::GetSerialNumber();
    return fpf;
}

bool SetBaudRate(qint64 rate) {
    if (rate == Globals::m_dwBaudRate)
        return false;
    QString command;
    switch (rate) {
    case 38400:
        command = QStringLiteral("BR3;");
        break;
    case 19200:
        command = QStringLiteral("BR2;");
        break;
    case 9600:
        command = QStringLiteral("BR1;");
        break;
    case 4800:
        command = QStringLiteral("BR0;");
        break;
    default:
        return false;
    }
    if (!IsMain())
        return false;
    Globals::SetStatusText(QStringLiteral("Setting Baud Rate to %1").arg(rate), true);
    RadioLine& p = port();
    p.Write(command);
    p.XmitWait();
    // The radio switches once the whole command has reached it; the command's own line
    // time at the old rate is the least that must pass before the port follows.
    const int lineMs =
        Globals::m_dwBaudRate > 0 ? int(command.size() * 10 * 1000 / Globals::m_dwBaudRate) + 1 : 10;
    RadioGuard::HeldLine().Pause(qMax(RadioLine::ScaledMs(50), lineMs + 10));
    p.Flush();
    p.SetBaudRate(static_cast<int>(rate));
    p.Reset();
    Globals::m_dwBaudRate = rate;
    return true;
}

bool IsZ6Device() {
    bool result = false;
    if (IsMain()) {
        const QString& om = Globals::m_strOptionModules;
        result = om.size() >= 15 && om.at(14) == QLatin1Char('-');
    } else {
        if (Globals::m_TraceMode)
            Globals::SetStatusText(QStringLiteral("Send \"I;\""), false);
        RadioLine& p = port();
        p.Flush();
        p.Write(QByteArrayLiteral("I;"));
        QElapsedTimer t;
        t.start();
        QByteArray bytes;
        p.ReadUntil(
            bytes, RadioLine::TicksToMs(30), [](const QByteArray& b) { return b.endsWith(';'); }, 6);
        const QString reply = QString::fromLatin1(bytes);
        if (Globals::m_TraceMode)
            Globals::SetStatusText(QStringLiteral("Response \"%1\" %2 ms").arg(reply).arg(t.elapsed()),
                                   false);
        result = reply.compare(QLatin1String("I;"), Qt::CaseInsensitive) == 0 ||
                 reply.compare(QLatin1String("Z6A;"), Qt::CaseInsensitive) == 0 ||
                 reply.compare(QLatin1String("Z6B;"), Qt::CaseInsensitive) == 0;
    }
    Globals::m_isZ6 = result;
    return result;
}

} // namespace RadioState
