#include "calibration/receiver/RFWizardEngine.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QElapsedTimer>

#include <functional>

namespace {

RadioLine& port() {
    return RadioGuard::HeldLine();
}

// Bytes of a usual reply on the line, for the shortest wait the line allows.
constexpr int ReplyBytes = 16;

QString elapsedMs(const QElapsedTimer& t) {
    return QString::number(qRound64(t.nsecsElapsed() / 1000000.0));
}

// A reply for a trace line: control and non-ASCII characters as \xNN.
QString printable(const QString& text) {
    QString out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 32 || u > 126)
            out += QStringLiteral("\\x") + QString::number(u, 16).toUpper();
        else
            out += c;
    }
    return out;
}

QString hexUpper(int v) {
    return QString::number(v & 0xff, 16).toUpper();
}

} // namespace

RxCalTiming& RxCalTiming::current() {
    static RxCalTiming t;
    return t;
}

const std::array<quint8, 128>& RFWizardEngine::FactoryDefault() {
    static const std::array<quint8, 128> table = {
        32, 0,  116, 1,  53, 1,  55, 2,  56, 2,  57,  1,  57,  3,  60, 3,   58, 2,  60, 3,  59, 3,
        61, 4,  62,  5,  62, 6,  61, 6,  60, 8,  63,  9,  60,  12, 60, 13,  62, 14, 61, 16, 63, 15,
        60, 15, 64,  14, 63, 15, 63, 16, 62, 20, 63,  26, 64,  31, 65, 34,  63, 39, 63, 45, 65, 51,
        63, 62, 64,  74, 65, 80, 64, 59, 63, 17, 62,  2,  68,  1,  62, 0,   63, 0,  65, 0,  63, 0,
        63, 1,  64,  0,  64, 0,  64, 1,  65, 3,  61,  6,  67,  19, 65, 32,  65, 36, 63, 24, 64, 11,
        65, 7,  66,  3,  60, 4,  66, 1,  65, 0,  238, 0,  116, 81, 35, 109, 83, 56};
    return table;
}

RFWizardEngine::RFWizardEngine() : timing(RxCalTiming::current()) {
    for (int i = 0; i < 128; ++i)
        s_rgbFactoryDefault[i] = FactoryDefault()[i];
}

std::optional<bool> RFWizardEngine::TxTestOn(StatusAnswer::IconAnswers& icon) {
    RFWizardEngine probe;
    probe.m_icon = icon;
    const std::optional<bool> on = probe.ReadKnown(Flag::TxTest);
    icon = probe.m_icon;
    return on;
}

// ---- Logs ---------------------------------------------------------------------------------

int RFWizardEngine::CurrentArea() const {
    const bool main = IsCalibratingMain();
    return main ? (m_calibrateHigh ? MainHigh : MainLow) : (m_calibrateHigh ? SubHigh : SubLow);
}

void RFWizardEngine::AppendText(const QString& text) {
    if (onAppend)
        onAppend(CurrentArea(), text);
}

void RFWizardEngine::AppendTrace(const QString& text) {
    if (Globals::m_TraceMode && m_fCalibrating)
        AppendText(text);
}

void RFWizardEngine::method(const char* name) {
    Globals::m_MethodName = QString::fromLatin1(name);
}

QString RFWizardEngine::sub(const char* main, const char* subForm) const {
    return QString::fromLatin1(IsCalibratingMain() ? main : subForm);
}

void RFWizardEngine::pause(int ms) {
    if (ms > 0)
        RadioGuard::HeldLine().ScaledPause(ms);
}

// ---- Command I/O ----------------------------------------------------------------------------

void RFWizardEngine::sendCommandnoResponse(const QString& command) {
    QElapsedTimer t;
    t.start();
    AppendTrace(Globals::m_MethodName + QStringLiteral("   Send \"") + command + QLatin1Char('"'));
    port().Write(command);
    port().XmitWait();
    pause(timing.writePauseMs);
    AppendTrace(Globals::m_MethodName + QStringLiteral("   Elapsed ") + elapsedMs(t) + QStringLiteral(" ms"));
}

QString RFWizardEngine::sendCommandgetResponse(const QString& command) {
    QElapsedTimer t;
    t.start();
    AppendTrace(Globals::m_MethodName + QStringLiteral(" Send \"") + command + QLatin1Char('"'));
    port().Flush();
    port().Write(command);
    // Everything pending once it ends in ";" is the reply: it may hold more than one answer.
    // The display's status bytes may hold a ";" of their own: its read goes on to its 13 bytes.
    const bool display = command == QLatin1String("DS;");
    QByteArray got;
    QString reply;
    if (port().ReadUntil(
            got, timing.replyTimeoutMs,
            [display](const QByteArray& b) {
                return display ? StatusAnswer::DisplayReadDone(b) : b.endsWith(';');
            },
            int(command.size()) + ReplyBytes))
        reply = QString::fromLatin1(got);
    AppendTrace(Globals::m_MethodName + QStringLiteral(" Response \"") + printable(reply) +
                QStringLiteral("\" ") + elapsedMs(t) + QStringLiteral(" ms"));
    return reply;
}

QString RFWizardEngine::SendDSPCommandGetResponse(const QString& chunk) {
    QElapsedTimer t;
    t.start();
    AppendTrace(Globals::m_MethodName + QStringLiteral("   Send \"") + chunk + QLatin1Char('"'));
    port().Flush();
    port().ReadAll();
    port().Write(chunk);
    QByteArray got;
    if (!port().ReadUntil(
            got, timing.dspTimeoutMs, [](const QByteArray& b) { return b.endsWith(')'); },
            int(chunk.size()) + 4))
        return QString();
    const QString reply = QString::fromLatin1(got);
    AppendTrace(Globals::m_MethodName + QStringLiteral("   Response \"") + reply + QStringLiteral("\" ") +
                elapsedMs(t) + QStringLiteral(" ms"));
    return reply;
}

void RFWizardEngine::fail(const QString& message) {
    m_fCancelRequested = true;
    m_failError = true;
    m_failMessage = message;
}

void RFWizardEngine::DspCommand() {
    m_dwcRetry = 0;
    m_strDspResponse.clear();
    m_ixDspCommand = 0;
    m_phase = 0;
    m_dwcConsecutiveFlushedResponsesNeeded = 1;
    const QString command = m_strSetCommand;
    const qint64 length = command.size();
    if (!IsValidDspCommand(command)) {
        fail(QStringLiteral("Invalid DSP command ") + command);
        return;
    }
    const QString noAnswer = QStringLiteral("Z6 did not respond to DSP command ") + command +
                             QLatin1Char('\n') + QStringLiteral("Power cycle Z6 and try calibration again.");
    for (;;) {
        // Every start counts its own attempts and its own synchronisation replies.
        int attempts = 0;
        m_dwcConsecutiveFlushedResponsesReceived = 0;
        while (m_phase != 3) {
            if (attempts > 19 || port().LineLost()) {
                fail(noAnswer);
                return;
            }
            if (m_phase == 2) {
                m_strCommand = QStringLiteral(";");
                sendCommandnoResponse(m_strCommand);
                m_phase = 3;
                continue;
            }
            m_strCommand = m_phase == 0 ? command.left(1) + QStringLiteral("02") : QStringLiteral("02");
            m_strDspResponse = SendDSPCommandGetResponse(m_strCommand);
            if (m_strDspResponse.isEmpty()) {
                AppendTrace(Globals::m_MethodName + QStringLiteral("   Elapsed 500 ms"));
                ++attempts;
                m_phase = 0;
                continue;
            }
            if (m_phase == 0) {
                m_phase = 1;
                continue;
            }
            if (m_strDspResponse.compare(QLatin1String("(FD)"), Qt::CaseInsensitive) == 0) {
                ++m_dwcConsecutiveFlushedResponsesReceived;
            } else {
                m_dwcConsecutiveFlushedResponsesReceived = 0;
                ++attempts;
            }
            if (m_dwcConsecutiveFlushedResponsesReceived >= m_dwcConsecutiveFlushedResponsesNeeded)
                m_phase = 2;
        }

        m_strDspResponse.clear();
        m_ixDspCommand = 0;
        bool restart = false;
        while (m_ixDspCommand < length) {
            const qint64 left = length - m_ixDspCommand;
            const int chunkLength = (m_ixDspCommand == 0 && length > 2) ? 3 : (left >= 2 ? 2 : 1);
            QString chunk = command.mid(m_ixDspCommand, chunkLength);
            if (m_ixDspCommand == 0 && !m_tcDspPrefix.isEmpty())
                chunk[0] = m_tcDspPrefix.at(0);
            if (chunk == QLatin1String(";")) {
                sendCommandnoResponse(chunk);
            } else {
                m_strCurrentResponse = SendDSPCommandGetResponse(chunk);
                if (IsDspResponse()) {
                    m_strDspResponse += m_strCurrentResponse.mid(1, 2);
                } else if (m_dwcRetry < 10) {
                    restart = true;
                    break;
                }
            }
            m_ixDspCommand += chunkLength;
        }
        if (!restart) {
            if (VerifyResponse() == 0)
                return;
            if (m_dwcRetry >= 10) {
                fail(QStringLiteral("DSP response failed verification ") + command);
                return;
            }
        }
        ++m_dwcRetry;
        m_phase = 0;
        m_dwcConsecutiveFlushedResponsesNeeded = 1;
    }
}

QString RFWizardEngine::FormDspCommand(const QString& prefix, const quint8* bytes, qint64 count) {
    QString out = prefix;
    for (qint64 i = 0; i < count; ++i)
        out += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return out + QLatin1Char(';');
}

bool RFWizardEngine::IsValidDspCommand(const QString& command) {
    if (command.isEmpty() || command.size() % 2 != 0)
        return false;
    if (command.front() != QLatin1Char('!') && command.front() != QLatin1Char('@'))
        return false;
    if (command.back() != QLatin1Char(';'))
        return false;
    return IsHex(command.mid(1, command.size() - 2));
}

bool RFWizardEngine::IsHexDigit(const QString& c) {
    return !c.isEmpty() && QStringLiteral("ABCDEFabcdef0123456789").contains(c);
}

bool RFWizardEngine::IsHex(const QString& text) {
    for (QChar c : text)
        if (!IsHexDigit(QString(c)))
            return false;
    return true;
}

bool RFWizardEngine::IsDspResponse() const {
    const QString& r = m_strCurrentResponse;
    return r.size() == 4 && r.at(0) == QLatin1Char('(') && IsHexDigit(QString(r.at(1))) &&
           IsHexDigit(QString(r.at(2))) && r.at(3) == QLatin1Char(')');
}

double RFWizardEngine::VerifyResponse() {
    const QString& cmd = m_strSetCommand;
    const QString& resp = m_strDspResponse;
    quint8 code = 0, complement = 0;
    if (cmd.size() < 4 || !SaveRestoreZ6Config::HexPairToBin(cmd.mid(1, 2), code))
        return 0xE2000091;
    if (resp.size() + 2 != cmd.size())
        return 0xE2000092;
    if (resp.size() < 4 || !SaveRestoreZ6Config::HexPairToBin(resp.mid(2, 2), complement))
        return 0xE2000094;
    if (((code + complement) & 0xff) != 0xff)
        return 0xE2000093;
    if (!IsHex(resp))
        return 0xE2000094;
    AppendTrace(Globals::m_MethodName + QStringLiteral("::VerifyResponse sent DSP command 0x") +
                hexUpper(code) + QStringLiteral(" and received expected response complement 0x") +
                hexUpper(complement));
    return 0;
}

bool RFWizardEngine::NibbleToBin(const QString& c, qint8& value) {
    quint8 v = 0;
    if (!NibbleToBin1(c, v))
        return false;
    value = qint8(v);
    return true;
}

bool RFWizardEngine::NibbleToBin1(const QString& c, quint8& value) {
    if (c.isEmpty())
        return false;
    const ushort u = c.at(0).unicode();
    if (u >= '0' && u <= '9')
        value = quint8(u - '0');
    else if (u >= 'a' && u <= 'f')
        value = quint8(u - 'a' + 10);
    else if (u >= 'A' && u <= 'F')
        value = quint8(u - 'A' + 10);
    else
        return false;
    return true;
}

bool RFWizardEngine::mHexPairToBin1(const QString& text, quint8& value) {
    quint8 high = 0xCC, low = 0xCC;
    bool ok = NibbleToBin1(text.left(1), high);
    if (ok)
        ok = NibbleToBin1(text.right(1), low);
    value = quint8((16 * high + low) & 0xff);
    return ok;
}

bool RFWizardEngine::mHexPairToBin(const QString& text, qint8& value) {
    quint8 v = 0;
    const bool ok = mHexPairToBin1(text, v);
    value = qint8(v);
    return ok;
}

bool RFWizardEngine::DspResponseToByteArray(const QString& text, quint8* bytes, qint64 count) {
    if (text.size() != 2 * count)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        quint8 b = 0;
        const QString pair = text.mid(2 * i, 2);
        if (!IsHexDigit(pair.left(1)) || !IsHexDigit(pair.right(1)) || !mHexPairToBin1(pair, b))
            return false;
        bytes[i] = b;
    }
    return true;
}

QString RFWizardEngine::LastReply(const QString& text, const QString& letters) {
    // The newest answer runs to the read's last character, which must be its ";".
    if (!text.endsWith(QLatin1Char(';')))
        return QString();
    int start = int(text.size()) - 1;
    while (start > 0 && text.at(start - 1) != QLatin1Char(';'))
        --start;
    const QString answer = text.mid(start);
    return answer.size() > letters.size() && answer.startsWith(letters, Qt::CaseInsensitive) ? answer
                                                                                             : QString();
}

bool RFWizardEngine::IsSingleReply(const QString& reply, const QString& command) {
    const QString letters = command.left(command.size() - 1);
    if (!reply.startsWith(letters, Qt::CaseInsensitive) || !reply.endsWith(QLatin1Char(';')) ||
        reply.count(QLatin1Char(';')) != 1)
        return false;
    const QString value = reply.mid(letters.size(), reply.size() - letters.size() - 1);
    if (value.isEmpty())
        return false;
    for (QChar c : value)
        if (!c.isDigit())
            return false;
    return true;
}

// ---- The run ------------------------------------------------------------------------------

void RFWizardEngine::SetReceiver(int receiver) {
    m_tcDspPrefix = receiver == 0 ? QStringLiteral("!") : QStringLiteral("@");
}

void RFWizardEngine::BeginKnobs() {
    m_fCalibrating = false;
    SetTxTest();
}

void RFWizardEngine::Delay100ms() {
    AppendText(QStringLiteral("Delay 100 ms"));
    pause(timing.delay100Ms);
}

void RFWizardEngine::Delay8000ms() {
    AppendText(QStringLiteral("Wait 8 seconds for DSP to compute calibration table"));
    const int waitMs = RadioLine::ScaledMs(timing.computeWaitMs);
    QElapsedTimer t;
    t.start();
    for (;;) {
        RadioGuard::HeldLine().Pause(timing.computeSliceMs);
        if (m_fCancelRequested)
            return;
        if (qRound64(t.nsecsElapsed() / 1000000.0) > waitMs)
            return;
    }
}

void RFWizardEngine::BeginSendFactoryDefaultToDsp() {
    m_strDspResponse.clear();
    m_strSetCommand = FormDspCommand(m_tcDspPrefix + QStringLiteral("bc"), s_rgbFactoryDefault.data(), 128);
    method(IsCalibratingMain() ? "WriteFactoryMainDspTable" : "WriteFactorySubDspTable");
    m_fRestoreRequired = true;
    AppendText(QStringLiteral("Writing factory default calibration data"));
    AppendText(QStringLiteral("Writing calibration table to DSP"));
    DspCommand();
}

bool RFWizardEngine::ParseSignalLevel(const QString& dspResponse, qint8& level) {
    if (dspResponse.size() < 6)
        return false;
    const QString pair = dspResponse.mid(4, 2);
    if (!IsHex(pair))
        return false;
    return mHexPairToBin(pair, level);
}

bool RFWizardEngine::ParseReadSignalLevelResponse() {
    return ParseSignalLevel(m_strDspResponse, m_bSignalLevel);
}

int RFWizardEngine::CheckSignalLevel() {
    AppendText(QStringLiteral("Received signal level is ") + QString::number(int(m_bSignalLevel)) +
               QStringLiteral(" dBm"));
    if (m_bSignalLevel > -100)
        return 1;
    AppendText(QStringLiteral("Input signal level is too low for RF Gain Calibration"));
    return onLowSignal ? onLowSignal() : 0;
}

bool RFWizardEngine::CheckMainSubSignalLevel() {
    AppendText(QStringLiteral("Reading signal level"));
    method("CheckMainSubSignalLevel");
    m_strSetCommand = m_tcDspPrefix + QStringLiteral("bd0000;");
    DspCommand();
    if (m_fCancelRequested)
        return false; // the failure ends the run at the next check
    if (!ParseReadSignalLevelResponse()) {
        AppendText(QStringLiteral("Unable to read signal level"));
        return true;
    }
    const int answer = CheckSignalLevel();
    if (answer == 2)
        m_Abort = true;
    else if (answer == 3)
        m_Retry = true;
    return true;
}

void RFWizardEngine::measure(const char* name, const QString& log, const char* code) {
    AppendText(log);
    method(name);
    m_strSetCommand = m_tcDspPrefix + QString::fromLatin1(code);
    DspCommand();
}

void RFWizardEngine::BeginReadDspTable() {
    AppendText(QStringLiteral("Reading calibration table from DSP"));
    m_strDspResponse.clear();
    m_rgbRFGainData.fill(0);
    m_strSetCommand = FormDspCommand(m_tcDspPrefix + QStringLiteral("bb00"), m_rgbRFGainData.data(), 128);
    method(IsCalibratingMain() ? "ReadMainDspTable" : "ReadSubDspTable");
    DspCommand();
}

bool RFWizardEngine::ParseReadDspTableResponse() {
    std::array<quint8, 128> table{};
    if (!DspResponseToByteArray(m_strDspResponse.mid(4), table.data(), 128))
        return false;
    std::copy(table.begin(), table.end(), m_rgbRFGainData.begin());
    return true;
}

RFWizardEngine::RunEnd RFWizardEngine::BeginCommon(bool calibrate) {
    m_fRestoreRequired = true;
    m_ix = 0;
    if (calibrate && !m_calibrateHigh) {
        AppendText(QStringLiteral("Zelmora Z6 Utility for Linux Revision ") + Globals::AppVersion());
        AppendText(QStringLiteral("Z6 MCU revision ") + Globals::m_strMcuRevision +
                   QStringLiteral(". RS-232 speed ") + QString::number(Globals::m_dwBaudRate) +
                   QStringLiteral(" bps."));
    }
    const qint64 source = GetCalibrationSource();
    auto result = [this]() {
        if (m_dwErrorCode != 0)
            return RunEnd::Error;
        AppendText(QStringLiteral("Ready"));
        if (!m_calibrateHigh)
            m_rgfLowLevelCalibrationComplete[IsCalibratingMain() ? 0 : 1] = true;
        return RunEnd::Success;
    };
    if (source == 1) {
        BeginSendFactoryDefaultToDsp();
        if (m_fCancelRequested)
            return RunEnd::Stopped;
        WriteFactoryDefaultToProm();
        return result();
    }
    if (source != 0)
        return result();

    m_unread.reset();
    m_unreadShown.reset();
    if (!m_calibrateHigh) {
        // A switch the set-up cannot read stops it where it is: the steps after it change
        // nothing more, and the run measures nothing.
        const std::function<void()> setup[] = {
            [this] { SetVfoBDisplayNormal(); },
            [this] { SetBSetOff(); },
            [this] {
                if (IsCalibratingMain())
                    SetSubRxOff();
            },
            [this] { UnLinkVFO(); },
            [this] { SetAntenna1(); },
            [this] { SetAtuBypass(); },
            [this] { SetRxAntennaOff(); },
            [this] { SetMainSubModeCW(); },
            [this] { SetMainSubSquelchOff(); },
            [this] { SetMainSubPreampOff(); },
            [this] { SetMainSubAttenuatorOff(); },
            [this] { SetMainSubFilterWidth100(); },
            [this] { SetMainSubRfGainMax(); },
            [this] { IsCalibratingMain() ? SetMainNrOff() : SetSubRxOn(); },
            [this] { IsCalibratingMain() ? SetNotchOff() : SetSubRxAntennaMain(); },
            [this] { IsCalibratingMain() ? SetCWTuningOn() : SetSubNrOff(); },
        };
        for (const auto& step : setup) {
            if (m_unread)
                break;
            step();
        }
        if (m_unread)
            return RunEnd::Unread;
        if (!calibrate)
            return RunEnd::SetupDone;
        if (m_fCancelRequested)
            return RunEnd::Stopped;
        SetCWTuningOff();
        if (IsCalibratingSub() && !m_unread)
            SetBSetOff();
        if (m_unread)
            return RunEnd::Unread;
        pause(timing.settleMs);
    }
    // Measured only on switches read as the measurement needs them, also when a high-level
    // run finds the radio as the low-level run left it.
    CheckSwitchesForMeasuring();
    if (m_unread)
        return RunEnd::Unread;
    if (!m_calibrateHigh) {
        BeginSendFactoryDefaultToDsp();
        Delay100ms();
        if (m_fCancelRequested)
            return RunEnd::Stopped;
    }

    do {
        m_Abort = false;
        m_Retry = false;
        CheckMainSubSignalLevel();
        if (m_fCancelRequested)
            return RunEnd::Stopped;
        if (m_Abort)
            return RunEnd::Aborted;
    } while (m_Retry);

    Delay100ms();
    if (m_fCancelRequested)
        return RunEnd::Stopped;
    if (!m_calibrateHigh) {
        measure("CalibrateMainSubBase", QStringLiteral("Measuring reference value"), "b800;");
        SetMainSubPreampOn();
        Delay100ms();
        measure("CalibrateMainSubPreamp", QStringLiteral("Measuring and recording Preamp gain"), "b801;");
        SetMainSubPreampOff();
        SetMainSubAttenuatorOn();
        Delay100ms();
        if (m_fCancelRequested)
            return RunEnd::Stopped;
        measure("CalibrateMainSubAttenuator", QStringLiteral("Measuring and recording Attenuator gain"),
                "b802;");
        SetMainSubPreampOn();
        Delay100ms();
        measure("CalibrateMainSubPreampAttenuator",
                QStringLiteral("Measuring and recording Preamp + Attenuator gain"), "b803;");
        SetMainSubAttenuatorOff();
        SetMainSubPreampOff();
        Delay100ms();
        if (m_fCancelRequested)
            return RunEnd::Stopped;
    }
    if (m_calibrateHigh)
        measure("CalibrateMainSubFirst40dB", QStringLiteral("Computing -33 dBm calibration data"), "b805;");
    else
        measure("CalibrateMainSubFirst40dB", QStringLiteral("Computing -73 dBm calibration data"), "b804;");
    Delay8000ms();
    if (m_fCancelRequested)
        return RunEnd::Stopped;
    SetMainSubRfGainMax();
    pause(timing.settleMs);

    BeginReadDspTable();
    if (!m_fCancelRequested) {
        // A table that did not convert whole is never written to the radio.
        if (ParseReadDspTableResponse())
            WriteCalibrationToProm();
        else
            fail(QStringLiteral(
                "Calibration table read from DSP is not valid; nothing was written to EEPROM"));
    }
    if (m_fCancelRequested)
        return RunEnd::Stopped;
    return result();
}

// ---- EEPROM write -------------------------------------------------------------------------

void RFWizardEngine::WriteCalibrationToProm() {
    AppendText(QStringLiteral("Writing calibration table to EEPROM"));
    BeginWriteProm(m_rgbRFGainData.data());
}

void RFWizardEngine::WriteFactoryDefaultToProm() {
    AppendText(QStringLiteral("Writing calibration table to EEPROM"));
    BeginWriteProm(s_rgbFactoryDefault.data());
}

void RFWizardEngine::BeginWriteProm(const quint8* table) {
    const bool main = IsCalibratingMain();
    m_bOffset = main ? 0 : 128;
    method(main ? "WriteMainProm" : "WriteSubProm");
    m_ix = 0;
    m_ixLimit = 128;
    m_dwErrorCode = 0;
    WriteProm(table);
    if (m_dwErrorCode == 0 && onHighLevelAllowed)
        onHighLevelAllowed(main ? 0 : 1);
}

void RFWizardEngine::WriteProm(const quint8* table) {
    const bool bytewise = Globals::m_dwMcuRevision < Revisions::EepromBlocks;
    const auto transport = bytewise ? EepromWriter::Transport::Bytes : EepromWriter::Transport::Blocks;
    const QByteArray wanted(reinterpret_cast<const char*>(table), 128);
    if (bytewise)
        EepromWriter::EnterHiddenMode();
    // What the bank holds now: the values a write that did not complete puts back, and
    // what "not written" promises.
    QByteArray old;
    EepromWriter::Result r;
    if (EepromWriter::Read(quint8(Bank), m_bOffset, 128, old, transport)) {
        EepromWriter::Options options;
        options.transport = transport;
        options.putBack = true;
        options.enterHiddenMode = false;
        r = EepromWriter::Write({{quint8(Bank), m_bOffset, wanted, old}}, options);
    } else {
        r.outcome = EepromWriter::Outcome::NotWritten;
        r.lineLost = port().LineLost();
        r.silent = !r.lineLost;
    }
    if (bytewise)
        r.hiddenModeLeft = EepromWriter::LeaveHiddenMode(QStringLiteral("Z61;"));
    m_tableWrite = r;
    m_ix = r.ok() ? 128 : 0;
    if (!r.ok()) {
        AppendText(QStringLiteral("EEPROM write failed.. Retry calibration.."));
        AppendText(TableWriteText());
        m_dwErrorCode = ErrorWriteFailed;
    }
}

QString RFWizardEngine::TableWriteText() const {
    const QString table = IsCalibratingMain() ? QStringLiteral("The main receiver's gain table")
                                              : QStringLiteral("The sub receiver's gain table");
    const QString why = EepromWriter::Reason(m_tableWrite);
    const QString because = why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')');
    const QString again = QStringLiteral(" Press Calibrate to run this calibration step again.");
    QString text;
    switch (m_tableWrite.outcome) {
    case EepromWriter::Outcome::Written:
        return table + QStringLiteral(" is stored in the Z6.");
    case EepromWriter::Outcome::NotWritten:
        text = table +
               QStringLiteral(" was not written: the Z6 still holds its earlier table%1.").arg(because) +
               again;
        break;
    case EepromWriter::Outcome::MayBePartial:
        text = table + QStringLiteral(" in the Z6 may now be part new, part old%1.").arg(because) + again;
        break;
    }
    if (!m_tableWrite.hiddenModeLeft && !m_tableWrite.lineLost)
        text += QStringLiteral(
            " The Z6 did not confirm leaving its hidden command mode; if it does not answer as "
            "usual, switch it off and on again.");
    return text;
}
