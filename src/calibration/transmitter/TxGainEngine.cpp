#include "calibration/transmitter/TxGainEngine.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "calibration/receiver/RFWizardEngine.h"
#include "radio/RadioGuard.h"

#include <QDateTime>

namespace TxGain {

bool IsOptionEnabled(const QString& omReply, int position) {
    if (omReply.size() < 9 || position < 1 || position > omReply.size())
        return false;
    return omReply.at(position - 1) != QLatin1Char('-');
}

QStringList CalibrationFrequencies() {
    static const qint64 hz[] = {1900000,  3750000,  5366000,  7150000,  10125000, 14200000,
                                18110000, 21200000, 24930000, 29000000, 52000000};
    QStringList list;
    for (qint64 f : hz)
        list << QStringLiteral("FA%1;").arg(f, 11, 10, QLatin1Char('0'));
    return list;
}

QStringList CalibrationPowers(qint64 mcuRevision) {
    return {QStringLiteral("PC005;"), QStringLiteral("PC050;"),
            mcuRevision < Revisions::MilliwattPC100 ? QStringLiteral("PC010;") : QStringLiteral("PC100;")};
}

QString CalibrationTypeText(int kind) {
    if (kind == Watts50)
        return QStringLiteral("HP");
    if (kind == Milliwatt)
        return QStringLiteral("MW");
    return QStringLiteral("LP");
}

QString FrequencyMHz(const QString& frequencyCommand) {
    const double hz = frequencyCommand.mid(2, 11).toDouble();
    return QString::number(hz / 1000000.0, 'f', 3);
}

QString ElapsedSecondsText(double seconds) {
    QString s = QString::number(seconds, 'f', 1);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    return s;
}

bool IsDisplayReply(const QByteArray& reply) {
    return reply.size() == DisplayReplySize && reply.startsWith("DS") &&
           reply.indexOf(';') == DisplayReplySize - 1;
}

qint64 ParseSwr(const QByteArray& reply) {
    if (!reply.contains('>') || !reply.startsWith("DS"))
        return 0;
    const QByteArray display = reply.mid(2, 8);
    qint64 v = 0;
    for (char ch : display) {
        const quint8 c = quint8(ch);
        if (c == '@')
            continue;
        if (c >= '0' && c <= '9') {
            v = 10 * v + (c - '0');
        } else if (c >= 0xB0 && c <= 0xB9) {
            v = 10 * v + (c - 0xB0);
            break;
        } else {
            break;
        }
    }
    return v;
}

SwrVerdict CheckSwr(const QByteArray& reply, qint64& tenths) {
    tenths = 0;
    if (!IsDisplayReply(reply))
        return SwrVerdict::NotADisplay;
    tenths = ParseSwr(reply);
    return tenths < SwrLimitTenths ? SwrVerdict::Passes : SwrVerdict::TooHigh;
}

QString SwrTooHighText(qint64 tenths) {
    const QString digits = QString::number(tenths);
    const QString a = digits.size() > 2 ? digits.left(2) : digits.left(1);
    return QStringLiteral("SWR ") + a + QLatin1Char('.') + digits.right(1) +
           QStringLiteral(":1 is too high for calibration");
}

bool IsGoodCalibrationPower(int kind, const QByteArray& sample) {
    static const char* const readings[3][3] = {{"  5.0 W", "  4.9 W", "  5.1 W"},
                                               {"  50 W", "  49 W", "  51 W"},
                                               {" 1.00 MW", " 0.99 MW", " 1.01 MW"}};
    if (kind < 0 || kind > 2)
        return false;
    const QByteArray upper = sample.toUpper();
    for (const char* r : readings[kind])
        if (upper.startsWith(QByteArray(r).toUpper()))
            return true;
    return false;
}

} // namespace TxGain

TxGainEngine::TxGainEngine(Sink* sink, QObject* parent) : QObject(parent), m_sink(sink) {
    IntervalTimer.setSingleShot(false);
    IntervalTimer.setInterval(1000);
    connect(&IntervalTimer, &QTimer::timeout, this, &TxGainEngine::IntervalTimer_Action);
    connect(&operation, &ToolOperation::cancelAsked, this, &TxGainEngine::StartCancel);
    c_apszCalibrationFrequencies = TxGain::CalibrationFrequencies();
    c_apszCalibrationPowers = TxGain::CalibrationPowers(Globals::m_dwMcuRevision);
    buildSequence();
}

// ---- Start, cancel and the pass loop ---------------------------------------------------

void TxGainEngine::StartCalibrate(int kind, int antenna) {
    if (m_fRequestInProgress)
        return;
    m_calibrationType = kind;
    m_notPutBackText.clear();
    operation.start();
    static const char* const names[3] = {"5 watt", "50 watt", "1 milliwatt"};
    const QString name = QLatin1String(names[qBound(0, kind, 2)]);
    AppendText(QStringLiteral("Zelmora Z6 Utility for Linux Revision ") + Globals::AppVersion());
    AppendText(QStringLiteral("Z6 MCU revision ") + Globals::m_strMcuRevision +
               QStringLiteral(". RS-232 speed ") + QString::number(Globals::m_dwBaudRate) +
               QStringLiteral(" bps."));
    AppendText(QStringLiteral("Starting ") + name + QStringLiteral(" calibration."));
    if (!m_unrestored.empty()) {
        QStringList names;
        for (const auto& entry : m_unrestored)
            names << SettingName(Setting(entry.first));
        AppendText(QStringLiteral("The last run did not put back ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral("; this run puts them back as they were before it."));
    }
    if (RFWizardEngine::TxTestOn()) {
        AppendText(QStringLiteral("Z6 must be in  \"TX NORM\" for Tx Gain Calibration"));
        AppendText(name + QStringLiteral(" calibration failed."));
        m_sink->NotifyComplete();
        operation.finish(ToolOperation::Result::Failed, QStringLiteral("the radio is in TX TEST"));
        return;
    }
    // The command always names the connector the window shows, so what is set and what
    // the user connected cannot differ.
    m_strDummyLoadAntenna = antenna == 2 ? QStringLiteral("AN2;") : QStringLiteral("AN1;");
    m_fRequestInProgress = true;
    SetIntervalTimer(0, Globals::TimeIntervalMinimum);
    m_totalticks.start();
}

void TxGainEngine::StartCancel() {
    if (!m_fRequestInProgress)
        return;
    m_fErrorStop = true;
    AppendText(QStringLiteral("Cancelling..."));
}

void TxGainEngine::IntervalTimer_Action() {
    // A pass runs to its end before the next may start: a tick that arrives while one of
    // our exchanges still waits for its reply leaves the timer running and comes again.
    if (m_inPass || RadioGuard::WaitRunning() || RadioGuard::RequestPending())
        return;
    m_strCurrentResponse.clear();
    Action();
}

void TxGainEngine::Action() {
    // A pass is a step of the held operation: its first exchange opens a line cut before it
    // again, and a cut in this pass ends only this pass's exchanges.
    const RadioGuard::Step step;
    m_unwaitedMs = 0;
    m_inPass = true;
    KillIntervalTimer();
    if (!m_strReenter.isEmpty()) {
        // The try before found the line lost: the radio may have missed the menu command,
        // and a menu step taken on what it shows then would change the VFO instead.
        const QString menu = m_strReenter;
        m_strReenter.clear();
        SendCommand(menu, m_stateCurrent);
        m_strCurrentResponse.clear();
    }
    do {
        m_fRepeat = false;
        const auto it = m_steps.find(m_stateCurrent);
        if (it != m_steps.end())
            it->second();
    } while (m_fRepeat);
    m_inPass = false;
}

void TxGainEngine::NextState(int state) {
    m_stateCurrent = state;
    m_fRepeat = true;
}

void TxGainEngine::NextState2(int next, int onError) {
    NextState(m_fErrorStop ? onError : next);
}

void TxGainEngine::NextStateError(int state) {
    m_fErrorStop = true;
    m_stateCurrent = state;
    m_fRepeat = true;
}

void TxGainEngine::SetIntervalTimer(int state, int ms) {
    m_stateCurrent = state;
    IntervalTimer.setInterval(qMax(0, RadioLine::ScaledMs(ms)));
    IntervalTimer.start();
}

void TxGainEngine::AppendTrace(const QString& text) {
    if (m_debugmode)
        AppendText(text);
}

// ---- The exchange ----------------------------------------------------------------------

void TxGainEngine::SendCommand(const QString& command, int state) {
    m_strPendingCommand = command;
    AppendTrace(QStringLiteral("Send '") + command + QLatin1Char('\''));
    m_strCurrentResponse = LinuxSend(command);
    RadioGuard::HeldLine().Flush();
    NextState(state);
}

QString TxGainEngine::LinuxSend(const QString& command) {
    RadioLine& port = RadioGuard::HeldLine();
    QByteArray reply;
    if (port.IsOpen() && !port.LineLost()) {
        port.Flush();
        port.Write(command.toLatin1());
        port.XmitWait(1000);
        // Up to and including the first ";"; what follows stays for the flush after the read.
        port.ReadThrough(reply, ';', ReplyTimeoutMs, int(command.size()));
    }
    // Over a lost line the exchange took no time: the retry waits it out instead.
    if (port.LineLost())
        m_unwaitedMs += port.AnswerTimeoutMs(ReplyTimeoutMs, int(command.size()));
    // The display bytes are not text: one character a byte, 0xB0-0xB9 kept as they came.
    return QString::fromLatin1(reply);
}

bool TxGainEngine::StartsWith(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool TxGainEngine::Equals(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void TxGainEngine::UnexpectedResponse(const QString& name) {
    const QString text = name + QStringLiteral(": Unexpected response '") + m_strCurrentResponse +
                         QStringLiteral("' to '") + m_strPendingCommand + QStringLiteral("'.");
    AppendText(text);
    AppendSummaryText(text);
}

bool TxGainEngine::Retry(const QString& name, int again, int limit, int pauseMs, int exitState,
                         const QString& reenter) {
    if (m_nRetry < limit) {
        ++m_nRetry;
        SetIntervalTimer(again, pauseMs);
        IntervalTimer.setInterval(IntervalTimer.interval() + m_unwaitedMs);
        m_strReenter = m_unwaitedMs > 0 ? reenter : QString();
        m_unwaitedMs = 0;
        return true;
    }
    GiveUp(name, exitState);
    return false;
}

void TxGainEngine::GiveUp(const QString& name, int exitState) {
    UnexpectedResponse(name);
    if (m_restoring >= 0) {
        // Kept until a restore is confirmed: a later run puts back this value, not what
        // the radio shows then (the value this run set).
        const Setting setting = Setting(m_restoring);
        if (m_changed.test(setting) || m_unrestored.count(setting)) {
            const QString* kept = KeptValue(setting);
            m_unrestored[setting] = kept ? *kept : QString();
        }
        m_restoring = -1;
    }
    NextStateError(exitState);
}

void TxGainEngine::Confirmed(int next) {
    if (m_restoring >= 0) {
        m_unrestored.erase(m_restoring);
        m_restoring = -1;
    }
    NextState(next);
}

// ---- Step kinds ------------------------------------------------------------------------

void TxGainEngine::ActionGet(int s, const QString& name, const QString& query, const QString& prefix,
                             QString& kept) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        NextState(s + 1);
    } else if (StartsWith(m_strCurrentResponse, prefix)) {
        kept = m_strCurrentResponse;
        NextState(s + 3);
    } else if (m_fErrorStop) {
        NextState(s + 3);
    } else if (st == s + 1) {
        SendCommand(query, s + 2);
    } else {
        Retry(name, s + 1, s == 144 ? 30 : 5, Globals::TimeIntervalRetry, s + 3);
    }
}

void TxGainEngine::ActionSet(int s, const QString& name, const QString& set, const QString& query,
                             bool forced) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        NextState(s + 1);
    } else if (set.isEmpty()) {
        // Nothing to set can never be confirmed (an empty reply would "equal" it).
        m_strPendingCommand.clear();
        GiveUp(name, s + 4);
    } else if (Equals(m_strCurrentResponse, set)) {
        Confirmed(s + 4);
    } else if (m_fErrorStop && !forced) {
        NextState(s + 4);
    } else if (st == s + 1) {
        SendCommand(set, s + 2);
    } else if (st == s + 2) {
        SendCommand(query, s + 3);
    } else {
        Retry(name, s + 1, s == 148 ? 30 : 5, Globals::TimeIntervalRetry, s + 4);
    }
}

void TxGainEngine::ActionRestore(int s, const QString& name, Setting setting, const QString& query) {
    const QString& kept = *KeptValue(setting);
    if (kept.isEmpty()) {
        NextState(s + 4);
        return;
    }
    if (m_stateCurrent == s)
        Restoring(setting);
    ActionSet(s, name, kept, query, true);
}

void TxGainEngine::ActionGetMenuVfoA(int s, const QString& name, const QString& menu, QString& kept) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        SendCommand(menu, s + 1);
    } else if (st == s + 3) {
        SendCommand(QStringLiteral("MN255;"), s + 4);
    } else if (StartsWith(m_strCurrentResponse, QStringLiteral("DS"))) {
        kept = m_strCurrentResponse.left(10);
        NextState(s + 3);
    } else if (m_fErrorStop) {
        NextState(s + 3);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("DS;"), s + 2);
    } else {
        Retry(name, s + 1, 5, Globals::TimeIntervalRetry, s + 3, menu);
    }
}

void TxGainEngine::ActionSetMenuVfoA(int s, const QString& name, const QString& menu, const QString& step,
                                     const QString& target, bool forced) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        m_nMenuSteps = 0;
        SendCommand(menu, s + 1);
    } else if (st == s + 3) {
        SendCommand(QStringLiteral("MN255;"), s + 4);
    } else if (StartsWith(m_strCurrentResponse, target)) {
        Confirmed(s + 3);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("DS;"), s + 2);
    } else if (m_fErrorStop && !forced) {
        NextState(s + 3);
    } else if (StartsWith(m_strCurrentResponse, QStringLiteral("DS"))) {
        // A menu that never shows the wanted value must not be stepped for ever: past
        // the bound the display counts as an unexpected reply, and the menu is still left.
        if (m_nMenuSteps >= MaxMenuSteps) {
            GiveUp(name, s + 3);
            return;
        }
        ++m_nMenuSteps;
        SendCommand(step, s + 1);
    } else {
        Retry(name, s + 1, 5, Globals::TimeIntervalRetry, s + 3, menu);
    }
}

void TxGainEngine::ActionRestoreMenuVfoA(int s, const QString& name, const QString& menu, const QString& step,
                                         Setting setting) {
    const QString& kept = *KeptValue(setting);
    if (kept.isEmpty()) {
        NextState(s + 4);
        return;
    }
    if (m_stateCurrent == s)
        Restoring(setting);
    ActionSetMenuVfoA(s, name, menu, step, kept, true);
}

void TxGainEngine::ActionGetMenuParameter(int s, const QString& name, const QString& menu, QString& kept) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        SendCommand(menu, s + 1);
    } else if (st == s + 3) {
        SendCommand(QStringLiteral("MN255;"), s + 4);
    } else if (StartsWith(m_strCurrentResponse, QStringLiteral("MP"))) {
        kept = m_strCurrentResponse;
        NextState(s + 3);
    } else if (m_fErrorStop) {
        NextState(s + 3);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("MP;"), s + 2);
    } else {
        Retry(name, s + 1, 5, Globals::TimeIntervalRetry, s + 3, menu);
    }
}

void TxGainEngine::ActionSetMenuParameter(int s, const QString& name, const QString& menu,
                                          const QString& parameter, bool forced) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        SendCommand(menu, s + 1);
    } else if (st == s + 4) {
        SendCommand(QStringLiteral("MN255;"), s + 5);
    } else if (m_fErrorStop && !forced) {
        NextState(s + 4);
    } else if (st == s + 1) {
        SendCommand(parameter, s + 2);
    } else if (Equals(m_strCurrentResponse, parameter)) {
        Confirmed(s + 4);
    } else if (st == s + 2) {
        SendCommand(QStringLiteral("MP;"), s + 3);
    } else {
        Retry(name, s + 1, 5, Globals::TimeIntervalRetry, s + 4, menu);
    }
}

void TxGainEngine::ActionRestoreMenuParameter(int s, const QString& name, const QString& menu,
                                              Setting setting) {
    const QString& kept = *KeptValue(setting);
    if (kept.isEmpty()) {
        NextState(s + 5);
        return;
    }
    if (m_stateCurrent == s)
        Restoring(setting);
    ActionSetMenuParameter(s, name, menu, kept, true);
}

void TxGainEngine::ActionSetReceive(int s, const QString& name) {
    const int st = m_stateCurrent;
    if (st == s) {
        m_nRetry = 0;
        m_keyUpRan = true;
        NextState(s + 1);
    } else if (Equals(m_strCurrentResponse, QStringLiteral("TQ0;"))) {
        m_keyUpUnconfirmed = false;
        NextState(s + 4);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("RX;"), s + 2);
    } else if (st == s + 2) {
        SendCommand(QStringLiteral("TQ;"), s + 3);
    } else if (!Retry(name, s + 1, 10, Globals::TimeIntervalMinimum, s + 4)) {
        // One more "RX;" for a radio that took the others and only its answer was lost;
        // the owner must hear at once that it may still be on the air (the run's last
        // message says it again, with what else was not put back).
        m_keyUpUnconfirmed = true;
        SendCommand(QStringLiteral("RX;"), s + 4);
        AppendText(MayStillTransmitText());
    }
}

void TxGainEngine::ActionStartTune() {
    const int st = m_stateCurrent;
    if (st == 136) {
        m_astrPowerSample = QStringList{QString(), QString(), QString(), QString()};
        m_nPowerSample = 0;
        m_ixPowerSample = 0;
        m_nRetry = 0;
        NextState(137);
    } else if (Equals(m_strCurrentResponse, QStringLiteral("TQ1;")) || m_fErrorStop) {
        NextState(141);
    } else if (st == 137) {
        SendCommand(QStringLiteral("SWH16;"), 138);
    } else if (st == 138) {
        SendCommand(QStringLiteral("TQ;"), 139);
    } else {
        Retry(QStringLiteral("StartTune"), 137, 5, Globals::TimeIntervalMinimum, 141);
    }
}

void TxGainEngine::ActionSamplePower() {
    const int st = m_stateCurrent;
    if (st == 212) {
        m_nRetry = 0;
        NextState(213);
    } else if (StartsWith(m_strCurrentResponse, QStringLiteral("DB"))) {
        m_astrPowerSample[int(m_ixPowerSample)] = m_strCurrentResponse.mid(2);
        m_ixPowerSample = (m_ixPowerSample + 1) % 4;
        NextState(215);
    } else if (m_fErrorStop) {
        NextState(215);
    } else if (st == 213) {
        SendCommand(QStringLiteral("DB;"), 214);
    } else {
        Retry(QStringLiteral("SamplePower"), 213, 5, Globals::TimeIntervalRetry, 215);
    }
}

void TxGainEngine::ActionCheckSwr() {
    const int st = m_stateCurrent;
    if (st == 216) {
        m_nRetry = 0;
        NextState(IsMilliwattCalibration() ? 219 : 217);
    } else if (StartsWith(m_strCurrentResponse, QStringLiteral("DS")) &&
               TxGain::IsDisplayReply(m_strCurrentResponse.toLatin1())) {
        // A damaged or foreign reply is no reading: it is retried as any unexpected reply
        // and, if it stays, ends the run with the radio put back in receive.
        qint64 v = 0;
        if (TxGain::CheckSwr(m_strCurrentResponse.toLatin1(), v) == TxGain::SwrVerdict::Passes) {
            NextState(219);
            return;
        }
        const QString text = TxGain::SwrTooHighText(v);
        AppendText(text);
        AppendSummaryText(text);
        AppendText(QStringLiteral("Verify that a dummy load is attached to ") + m_strDummyLoadAntenna);
        NextStateError(219);
    } else if (m_fErrorStop) {
        NextState(219);
    } else if (st == 217) {
        SendCommand(QStringLiteral("DS;"), 218);
    } else {
        Retry(QStringLiteral("CheckSwr"), 217, 5, Globals::TimeIntervalRetry, 219);
    }
}

bool TxGainEngine::IsSamplingComplete() {
    const QStringList& r = m_astrPowerSample;
    if (r.size() < 4)
        return false;
    const bool settled = Equals(r[0], r[1]) && Equals(r[1], r[2]) && Equals(r[2], r[3]);
    if (settled) {
        const QString line = QStringLiteral("Calibration power settled at '") + r[0] + QLatin1Char('\'');
        if (TxGain::IsGoodCalibrationPower(m_calibrationType, r[0].toLatin1())) {
            AppendTrace(line);
            return true;
        }
        UnexpectedResponse(QStringLiteral("IsSamplingComplete"));
        AppendText(line);
        m_fErrorStop = true;
        return true;
    }
    if (m_nPowerSample < 20)
        return false;
    AppendText(QStringLiteral("Power did not settle\nSample values:"));
    for (const QString& sample : r)
        AppendText(sample + QLatin1Char('\n'));
    m_fErrorStop = true;
    return true;
}

void TxGainEngine::EmptyPhase1OriginalValues() {
    m_strOriginalZAM6.clear();
    m_strOriginalZTV6.clear();
    for (Setting s : {AutoInfo, Frequency, Z4Mode, Z6Mode, Rit, TechMode, TunePower, Xit, TxAlc})
        ResetKept(s);
    EmptyPerBandOriginalValues();
}

void TxGainEngine::EmptyPerBandOriginalValues() {
    for (Setting s : {Antenna, Tuner, Power})
        ResetKept(s);
}

// ---- What a run could not put back -----------------------------------------------------

QString TxGainEngine::SettingName(Setting setting) {
    switch (setting) {
    case Antenna:
        return QStringLiteral("antenna connector");
    case Tuner:
        return QStringLiteral("antenna tuner (menu 023)");
    case Transverter:
        return QStringLiteral("transverter output (menu 051)");
    case Power:
        return QStringLiteral("power");
    case Frequency:
        return QStringLiteral("VFO A frequency");
    case Xit:
        return QStringLiteral("XIT");
    case Rit:
        return QStringLiteral("RIT");
    case TunePower:
        return QStringLiteral("tune power (menu 058)");
    case Z6Mode:
        return QStringLiteral("command mode Z6");
    case Z4Mode:
        return QStringLiteral("command mode Z4");
    case TechMode:
        return QStringLiteral("tech mode (menu 072)");
    case TxAlc:
        return QStringLiteral("TX ALC (menu 078)");
    case AutoInfo:
        return QStringLiteral("auto-information (AI)");
    case SettingCount:
        break;
    }
    return QString();
}

QString TxGainEngine::MayStillTransmitText() {
    return QStringLiteral(
        "The Z6 did not confirm that it stopped transmitting: it may still be transmitting. "
        "Switch it to receive on the radio.");
}

QString* TxGainEngine::KeptValue(Setting setting) {
    switch (setting) {
    case Antenna:
        return &m_strOriginalAntenna;
    case Tuner:
        return &m_strOriginalZTU6;
    case Power:
        return &m_strOriginalPower;
    case Frequency:
        return &m_strOriginalFrequency;
    case Xit:
        return &m_strOriginalXit;
    case Rit:
        return &m_strOriginalRit;
    case TunePower:
        return &m_strOriginalTunePower;
    case Z6Mode:
        return &m_strOriginalZ6;
    case Z4Mode:
        return &m_strOriginalZ4;
    case TechMode:
        return &m_strOriginalTechMode;
    case TxAlc:
        return &m_strOriginalTxAlc;
    case AutoInfo:
        return &m_strOriginalAutoInfo;
    case Transverter:
    case SettingCount:
        break;
    }
    return nullptr;
}

void TxGainEngine::ResetKept(Setting setting) {
    const auto it = m_unrestored.find(setting);
    *KeptValue(setting) = it != m_unrestored.end() ? it->second : QString();
}

void TxGainEngine::Changing(Setting setting) {
    if (!m_fErrorStop)
        m_changed.set(setting);
}

void TxGainEngine::Keep(Setting setting, bool alreadyAsNeeded) {
    const auto it = m_unrestored.find(setting);
    if (it != m_unrestored.end())
        *KeptValue(setting) = it->second; // the radio shows what the earlier run set
    else if (alreadyAsNeeded)
        KeptValue(setting)->clear();
}

void TxGainEngine::Restoring(Setting setting) {
    m_restoring = setting;
}

bool TxGainEngine::AnyPerBandNotPutBack() const {
    for (Setting s : {Antenna, Tuner, Transverter, Power})
        if (m_unrestored.count(s))
            return true;
    return false;
}

QString TxGainEngine::ComposeNotPutBackText() const {
    QStringList parts;
    if (m_keyUpUnconfirmed)
        parts << MayStillTransmitText();
    if (!m_unrestored.empty()) {
        QStringList names;
        for (const auto& entry : m_unrestored)
            names << SettingName(Setting(entry.first));
        parts << QStringLiteral("These settings were not put back as they were before the calibration: ") +
                     names.join(QStringLiteral(", ")) + QLatin1Char('.');
        const QString again =
            QStringLiteral("press Calibrate again while this wizard is open to put them back, "
                           "or set them on the radio.");
        if (RadioGuard::LinesLost() != m_linesLostAtStart)
            parts << QStringLiteral("The serial line to the Z6 was lost during the calibration: check the "
                                    "cable, then ") +
                         again;
        else
            parts << QLatin1Char('P') + again.mid(1);
    }
    return parts.join(QLatin1Char(' '));
}

QString TxGainEngine::CurrentFrequency() const {
    return c_apszCalibrationFrequencies.value(m_ixCalibrationFrequency);
}

void TxGainEngine::Finish() {
    static const char* const names[3] = {"5 watt", "50 watt", "1 milliwatt"};
    // One message for what the radio was left doing, where the owner looks: the page, the
    // summary, and the wizard's message box.
    m_notPutBackText = ComposeNotPutBackText();
    if (!m_notPutBackText.isEmpty()) {
        AppendText(m_notPutBackText);
        AppendSummaryText(m_notPutBackText);
    }
    const QString text =
        QLatin1String(names[qBound(0, m_calibrationType, 2)]) +
        (m_fErrorStop ? QStringLiteral(" calibration failed.") : QStringLiteral(" calibration succeeded."));
    AppendText(text);
    AppendSummaryText(text);
    m_fRequestInProgress = false;
    AppendText(QStringLiteral("Elapsed time: ") +
               TxGain::ElapsedSecondsText(m_totalticks.nsecsElapsed() / 1e9) + QStringLiteral(" secs"));
    m_sink->NotifyComplete();
    operation.finish(operation.cancelRequested() ? ToolOperation::Result::Cancelled
                     : m_fErrorStop              ? ToolOperation::Result::Failed
                                                 : ToolOperation::Result::Done,
                     text);
}

// ---- The sequence ----------------------------------------------------------------------

void TxGainEngine::add(int first, int last, Step step) {
    for (int s = first; s <= last; ++s)
        m_steps[s] = step;
}

void TxGainEngine::buildSequence() {
    // A change step runs only while its kept value is not empty: the radio already had
    // the setting when the sequence forgot it.
    const auto whenKept = [this](const QString& kept, int exitState, const std::function<void()>& action) {
        if (kept.isEmpty())
            NextState(exitState);
        else
            action();
    };

    // Phase 1: keep and prepare.
    addSingle(0, [this] {
        m_fErrorStop = false;
        m_keyUpRan = false;
        m_perBandRestoreRan = false;
        m_strReenter.clear();
        m_restoring = -1;
        m_changed.reset();
        m_linesLostAtStart = RadioGuard::LinesLost();
        EmptyPhase1OriginalValues();
        NextState(142);
    });
    addSingle(142, [this] { SendCommand(QStringLiteral("TT0;"), 143); });
    addSingle(143, [this] { NextState2(144, 153); });
    add(144, 146, [this] {
        ActionGet(144, QStringLiteral("GetAutoInfo"), QStringLiteral("AI;"), QStringLiteral("AI"),
                  m_strOriginalAutoInfo);
    });
    addSingle(147, [this] {
        Keep(AutoInfo, Equals(m_strOriginalAutoInfo, QStringLiteral("AI0;")));
        NextState2(148, 153);
    });
    add(148, 151, [this, whenKept] {
        whenKept(m_strOriginalAutoInfo, 152, [this] {
            Changing(AutoInfo);
            ActionSet(148, QStringLiteral("SetAutoInfo"), QStringLiteral("AI0;"), QStringLiteral("AI;"),
                      false);
        });
    });
    addSingle(152, [this] { NextState2(189, 153); });
    add(189, 192, [this] { ActionSetReceive(189, QStringLiteral("SetRx")); });
    addSingle(193, [this] { NextState2(184, 153); });
    add(184, 187, [this] {
        ActionGetMenuVfoA(184, QStringLiteral("GetTechMode"), QStringLiteral("MN072;"),
                          m_strOriginalTechMode);
    });
    addSingle(188, [this] {
        Keep(TechMode, StartsWith(m_strOriginalTechMode, QStringLiteral("DS@@@@@ON")));
        NextState2(123, 153);
    });
    add(123, 125, [this] {
        ActionGet(123, QStringLiteral("GetZ4"), QStringLiteral("Z4;"), QStringLiteral("Z4"), m_strOriginalZ4);
    });
    addSingle(126, [this] {
        Keep(Z4Mode, Equals(m_strOriginalZ4, QStringLiteral("Z40;")));
        NextState2(127, 153);
    });
    add(127, 129, [this] {
        ActionGet(127, QStringLiteral("GetZ6"), QStringLiteral("Z6;"), QStringLiteral("Z6"), m_strOriginalZ6);
    });
    addSingle(130, [this] {
        Keep(Z6Mode, Equals(m_strOriginalZ6, QStringLiteral("Z61;")));
        NextState2(131, 153);
    });
    add(131, 134, [this] {
        ActionGetMenuParameter(131, QStringLiteral("GetTunePower"), QStringLiteral("MN058;"),
                               m_strOriginalTunePower);
    });
    addSingle(135, [this] {
        Keep(TunePower, Equals(m_strOriginalTunePower, QStringLiteral("MP000;")));
        NextState2(32, 153);
    });
    add(32, 35, [this] {
        if (Is50WattCalibration() && IsZAM6Enabled()) {
            ActionGetMenuVfoA(32, QStringLiteral("GetZAM6"), QStringLiteral("MN055;"), m_strOriginalZAM6);
        } else {
            m_strOriginalZAM6.clear();
            NextState(36);
        }
    });
    addSingle(36, [this] {
        if (!m_strOriginalZAM6.isEmpty() && !StartsWith(m_strOriginalZAM6, QStringLiteral("DSPA@@@NQR"))) {
            const QString text = QStringLiteral("Calibration requires that Z6 Config:ZAM6 be 'PA nor' ");
            AppendText(text);
            AppendSummaryText(text);
            m_fErrorStop = true;
        }
        NextState2(1, 153);
    });
    add(1, 4, [this] {
        if (IsZTV6Enabled()) {
            ActionGetMenuVfoA(1, QStringLiteral("CheckZTV6"), QStringLiteral("MN051;"), m_strOriginalZTV6);
        } else {
            m_strOriginalZTV6.clear();
            NextState(5);
        }
    });
    addSingle(5, [this] {
        if (!m_strOriginalZTV6.isEmpty() && !StartsWith(m_strOriginalZTV6, QStringLiteral("DS@@@@@NQR"))) {
            AppendText(QStringLiteral("Calibration requires that Z6 Config:ZTV6 be 'nor'"));
            m_fErrorStop = true;
        }
        NextState2(6, 153);
    });
    add(6, 8, [this] {
        ActionGet(6, QStringLiteral("GetFrequency"), QStringLiteral("FA;"), QStringLiteral("FA"),
                  m_strOriginalFrequency);
    });
    addSingle(9, [this] {
        Keep(Frequency, false);
        NextState2(10, 153);
    });
    add(10, 12, [this] {
        ActionGet(10, QStringLiteral("GetRit"), QStringLiteral("RT;"), QStringLiteral("RT"),
                  m_strOriginalRit);
    });
    addSingle(13, [this] {
        Keep(Rit, false);
        NextState2(14, 153);
    });
    add(14, 16, [this] {
        ActionGet(14, QStringLiteral("GetXit"), QStringLiteral("XT;"), QStringLiteral("XT"),
                  m_strOriginalXit);
    });
    addSingle(17, [this] {
        Keep(Xit, Equals(m_strOriginalXit, QStringLiteral("XT0;")));
        NextState2(18, 153);
    });
    addSingle(18, [this] { SendCommand(QStringLiteral("MN255;"), 19); });
    addSingle(19, [this] { SendCommand(QStringLiteral("DB00;"), 20); });
    addSingle(20, [this] { NextState2(21, 153); });
    addSingle(21, [this] { NextState(22); });
    add(22, 25, [this, whenKept] {
        whenKept(m_strOriginalZ4, 26, [this] {
            Changing(Z4Mode);
            ActionSet(22, QStringLiteral("SetZ4"), QStringLiteral("Z40;"), QStringLiteral("Z4;"), false);
        });
    });
    addSingle(26, [this] { NextState2(27, 153); });
    add(27, 30, [this, whenKept] {
        whenKept(m_strOriginalZ6, 31, [this] {
            Changing(Z6Mode);
            ActionSet(27, QStringLiteral("SetZ6"), QStringLiteral("Z61;"), QStringLiteral("Z6;"), false);
        });
    });
    addSingle(31, [this] { NextState2(179, 153); });
    add(179, 182, [this, whenKept] {
        whenKept(m_strOriginalTechMode, 183, [this] {
            Changing(TechMode);
            ActionSetMenuVfoA(179, QStringLiteral("SetTechMode"), QStringLiteral("MN072;"),
                              QStringLiteral("UP;"), QStringLiteral("DS@@@@@ON"), false);
        });
    });
    addSingle(183, [this] { NextState2(174, 153); });
    add(174, 177, [this] {
        ActionGetMenuVfoA(174, QStringLiteral("GetTxAlc"), QStringLiteral("MN078;"), m_strOriginalTxAlc);
    });
    addSingle(178, [this] {
        Keep(TxAlc, StartsWith(m_strOriginalTxAlc, QStringLiteral("DS@@@@@ON")));
        NextState2(37, 153);
    });
    add(37, 40, [this, whenKept] {
        whenKept(m_strOriginalTxAlc, 41, [this] {
            Changing(TxAlc);
            ActionSetMenuVfoA(37, QStringLiteral("SetTxAlc"), QStringLiteral("MN078;"), QStringLiteral("UP;"),
                              QStringLiteral("DS@@@@@ON"), false);
        });
    });
    addSingle(41, [this] { NextState2(194, 153); });
    add(194, 198, [this, whenKept] {
        whenKept(m_strOriginalTunePower, 199, [this] {
            Changing(TunePower);
            ActionSetMenuParameter(194, QStringLiteral("SetTunePower"), QStringLiteral("MN058;"),
                                   QStringLiteral("MP000;"), false);
        });
    });
    addSingle(199, [this] { NextState2(42, 153); });
    addSingle(42, [this] {
        EmptyPerBandOriginalValues();
        m_ixCalibrationFrequency = 0;
        m_perBandRestoreRan = true; // every frequency ends through them
        NextState(43);
    });

    // Phase 2: one frequency.
    addSingle(43, [this] { NextState2(44, 153); });
    add(44, 47, [this] {
        Changing(Frequency);
        ActionSet(44, QStringLiteral("SetFrequency"), CurrentFrequency(), QStringLiteral("FA;"), false);
    });
    addSingle(48, [this] {
        if (!m_fErrorStop)
            AppendText(QStringLiteral("Calibrating at ") + TxGain::FrequencyMHz(CurrentFrequency()) +
                       QStringLiteral(" MHz"));
        NextState2(200, 154);
    });
    add(200, 203, [this, whenKept] {
        whenKept(m_strOriginalXit, 204, [this] {
            Changing(Xit);
            ActionSet(200, QStringLiteral("SetXit"), QStringLiteral("XT0;"), QStringLiteral("XT;"), false);
        });
    });
    addSingle(204, [this] { NextState2(49, 154); });
    add(49, 51, [this] {
        ActionGet(49, QStringLiteral("GetPower"), QStringLiteral("PC;"), QStringLiteral("PC"),
                  m_strOriginalPower);
    });
    addSingle(52, [this] {
        Keep(Power, Equals(m_strOriginalPower, KindPower()));
        NextState2(160, 154);
    });
    add(160, 162, [this] {
        if (IsMilliwattCalibration() || !IsZTU6Enabled()) {
            ResetKept(Antenna);
            NextState(67);
        } else {
            ActionGet(160, QStringLiteral("GetAntenna"), QStringLiteral("AN;"), QStringLiteral("AN"),
                      m_strOriginalAntenna);
        }
    });
    addSingle(163, [this] {
        Keep(Antenna, Equals(m_strOriginalAntenna, m_strDummyLoadAntenna));
        NextState2(63, 154);
    });
    add(63, 66, [this, whenKept] {
        whenKept(m_strOriginalAntenna, 67, [this] {
            Changing(Antenna);
            ActionSet(63, QStringLiteral("SetAntenna"), m_strDummyLoadAntenna, QStringLiteral("AN;"), false);
        });
    });
    addSingle(67, [this] { NextState2(155, 154); });
    add(155, 158, [this] {
        if (IsMilliwattCalibration() || !IsZTU6Enabled()) {
            ResetKept(Tuner);
            NextState(159);
        } else {
            ActionGetMenuParameter(155, QStringLiteral("GetZTU6"), QStringLiteral("MN023;"),
                                   m_strOriginalZTU6);
        }
    });
    addSingle(159, [this] {
        Keep(Tuner, Equals(m_strOriginalZTU6, QStringLiteral("MP001;")));
        NextState2(205, 154);
    });
    add(205, 209, [this, whenKept] {
        whenKept(m_strOriginalZTU6, 210, [this] {
            Changing(Tuner);
            ActionSetMenuParameter(205, QStringLiteral("SetZTU6"), QStringLiteral("MN023;"),
                                   QStringLiteral("MP001;"), false);
        });
    });
    addSingle(210, [this] { NextState2(53, 154); });
    add(53, 56, [this] {
        if (IsMilliwattCalibration() && IsZTV6Enabled()) {
            Changing(Transverter);
            ActionSetMenuVfoA(53, QStringLiteral("SetZTV6"), QStringLiteral("MN051;"), QStringLiteral("UP;"),
                              QStringLiteral("DS@@@@TEST"), false);
        } else {
            NextState(57);
        }
    });
    addSingle(57, [this] { NextState2(58, 154); });
    add(58, 61, [this, whenKept] {
        whenKept(m_strOriginalPower, 62, [this] {
            Changing(Power);
            ActionSet(58, QStringLiteral("SetPower"), KindPower(), QStringLiteral("PC;"), false);
        });
    });
    addSingle(62, [this] { NextState2(136, 154); });
    add(136, 139, [this] { ActionStartTune(); });
    addSingle(141, [this] { NextState2(211, 74); });
    addSingle(211, [this] { SetIntervalTimer(212, Globals::TimeIntervalPowerSample); });
    add(212, 214, [this] { ActionSamplePower(); });
    addSingle(215, [this] {
        if (StartsWith(m_strCurrentResponse, QStringLiteral("DB  END"))) {
            AppendText(QStringLiteral("Calibration skipped for Out-of-Band frequency ") +
                       TxGain::FrequencyMHz(CurrentFrequency()) + QStringLiteral(" MHz"));
            NextState(74);
        } else {
            NextState2(216, 74);
        }
    });
    add(216, 218, [this] { ActionCheckSwr(); });
    addSingle(219, [this] { NextState2(220, 74); });
    addSingle(220, [this] {
        if (IsSamplingComplete()) {
            NextState(74);
        } else {
            ++m_nPowerSample;
            NextState(211);
        }
    });
    add(74, 77, [this] { ActionSetReceive(74, QStringLiteral("StopTune")); });
    addSingle(78, [this] {
        m_strTxGainVfoA.clear();
        NextState(238);
    });
    add(238, 241, [this] {
        ActionGetMenuVfoA(238, QStringLiteral("ReadTxGain"), QStringLiteral("MN079;"), m_strTxGainVfoA);
    });
    addSingle(242, [this] {
        if (!m_strTxGainVfoA.isEmpty()) {
            const QString line = CurrentFrequency().mid(5, 5) + QLatin1Char(' ') +
                                 TxGain::CalibrationTypeText(m_calibrationType) + QLatin1Char(' ') +
                                 m_strTxGainVfoA.mid(8);
            m_strTxGainSummary += line + QLatin1Char('\n');
        }
        NextState(154);
    });
    addSingle(154, [this] { NextState(79); });
    add(79, 82,
        [this] { ActionRestore(79, QStringLiteral("RestoreAntenna"), Antenna, QStringLiteral("AN;")); });
    addSingle(83, [this] { NextState(221); });
    add(221, 225, [this] {
        ActionRestoreMenuParameter(221, QStringLiteral("RestoreZTU6"), QStringLiteral("MN023;"), Tuner);
    });
    addSingle(226, [this] { NextState(233); });
    add(233, 236, [this] {
        // Also in a later run while an earlier one left the output on XVTR OUT.
        if ((IsMilliwattCalibration() && IsZTV6Enabled()) || m_unrestored.count(Transverter)) {
            if (m_stateCurrent == 233)
                Restoring(Transverter);
            ActionSetMenuVfoA(233, QStringLiteral("RestoreZTV6"), QStringLiteral("MN051;"),
                              QStringLiteral("DN;"), QStringLiteral("DS@@@@@NQR"), true);
        } else {
            NextState(237);
        }
    });
    addSingle(237, [this] { NextState(84); });
    add(84, 87, [this] { ActionRestore(84, QStringLiteral("RestorePower"), Power, QStringLiteral("PC;")); });
    addSingle(88, [this] { NextState(89); });
    addSingle(89, [this] {
        ++m_ixCalibrationFrequency;
        if (m_fErrorStop || m_ixCalibrationFrequency >= c_apszCalibrationFrequencies.size())
            NextState(153);
        else
            NextState(43);
    });

    // Phases 3 and 4: restore the run-wide settings and finish.
    addSingle(153, [this] {
        // A run that ended before its first key-up or frequency still switches to receive a
        // radio an earlier run left keyed, and puts back what that run left changed.
        if (m_keyUpUnconfirmed && !m_keyUpRan) {
            NextState(189); // back here after it
            return;
        }
        if (!m_perBandRestoreRan && AnyPerBandNotPutBack()) {
            m_perBandRestoreRan = true;
            EmptyPerBandOriginalValues();
            NextState(79);
            return;
        }
        NextState(90);
    });
    add(90, 93,
        [this] { ActionRestore(90, QStringLiteral("RestoreFrequency"), Frequency, QStringLiteral("FA;")); });
    addSingle(94, [this] { NextState(100); });
    add(100, 103, [this] { ActionRestore(100, QStringLiteral("RestoreXit"), Xit, QStringLiteral("XT;")); });
    addSingle(104, [this] { NextState(95); });
    add(95, 98, [this] { ActionRestore(95, QStringLiteral("RestoreRit"), Rit, QStringLiteral("RT;")); });
    addSingle(99, [this] { NextState(227); });
    add(227, 231, [this] {
        ActionRestoreMenuParameter(227, QStringLiteral("RestoreTunePower"), QStringLiteral("MN058;"),
                                   TunePower);
    });
    addSingle(232, [this] { NextState(116); });
    add(116, 119, [this] { ActionRestore(116, QStringLiteral("RestoreZ6"), Z6Mode, QStringLiteral("Z6;")); });
    addSingle(120, [this] { NextState(111); });
    add(111, 114, [this] { ActionRestore(111, QStringLiteral("RestoreZ4"), Z4Mode, QStringLiteral("Z4;")); });
    addSingle(115, [this] { NextState(169); });
    add(169, 172, [this] {
        ActionRestoreMenuVfoA(169, QStringLiteral("RestoreTechMode"), QStringLiteral("MN072;"),
                              QStringLiteral("DN;"), TechMode);
    });
    addSingle(173, [this] { NextState(68); });
    // TX ALC is put back like the tech mode: the run turned it on.
    add(68, 71, [this] {
        ActionRestoreMenuVfoA(68, QStringLiteral("RestoreTxAlc"), QStringLiteral("MN078;"),
                              QStringLiteral("DN;"), TxAlc);
    });
    addSingle(72, [this] { NextState(164); });
    add(164, 167,
        [this] { ActionRestore(164, QStringLiteral("RestoreAutoInfo"), AutoInfo, QStringLiteral("AI;")); });
    addSingle(168, [this] { NextState(121); });
    addSingle(121, [this] { Finish(); });
}
