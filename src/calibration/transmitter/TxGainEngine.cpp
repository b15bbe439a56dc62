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
    const QString text = QString::fromLatin1(reply);
    return reply.size() == DisplayReplySize && StatusAnswer::Display(text) == text;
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
    const RadioGuard::Step step; // the TX TEST question finds a line cut before it again
    // The receiver wizard's rule for the "IC;" answer. A run starts only on a TX NORM that
    // answer confirmed: in TX TEST it is refused, and when the answer told nothing it is
    // refused too, with what to do.
    const std::optional<bool> txTest = RFWizardEngine::TxTestOn(m_iconAnswers);
    if (txTest != false) {
        if (txTest == true)
            AppendText(QStringLiteral("Z6 must be in  \"TX NORM\" for Tx Gain Calibration"));
        else if (step.lineLost())
            AppendText(RadioGuard::LineLostText(QStringLiteral("the check that the Z6 is in TX NORM"),
                                                QStringLiteral("Calibrate")));
        else
            AppendText(QStringLiteral(
                "The Z6 gave no readable answer when asked whether it is in TX TEST, so the calibration did "
                "not start. Check that the Z6 is in TX NORM (TX TEST off), then press Calibrate to try "
                "again."));
        if (!m_unrestored.empty())
            AppendText(RefusedLeftText());
        AppendText(name + QStringLiteral(" calibration failed."));
        m_sink->NotifyComplete();
        operation.finish(ToolOperation::Result::Failed, txTest == true
                                                            ? QStringLiteral("the radio is in TX TEST")
                                                            : QStringLiteral("TX NORM not confirmed"));
        return;
    }
    if (!m_unrestored.empty())
        AppendText(QStringLiteral("The last run did not put back ") + NotPutBackList() +
                   QStringLiteral("; this run puts them back as they were before it."));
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
    ProbeKeyUp();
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

void TxGainEngine::ProbeKeyUp() {
    if (!m_fRequestInProgress || !m_keyUpUnconfirmed || !m_warnedKeyUp || m_keyUpProbeAnswered ||
        !LineLostDuringRun())
        return;
    const int state = m_stateCurrent;
    const QString pending = m_strPendingCommand;
    SendCommand(QStringLiteral("RX;"), state);
    SendCommand(QStringLiteral("TQ;"), state);
    if (!m_strCurrentResponse.isEmpty()) {
        // The line is back: the probes end here.
        m_keyUpProbeAnswered = true;
        if (Equals(m_strCurrentResponse, QStringLiteral("TQ0;"))) {
            KeyUpConfirmed();
        } else {
            // Back, but the radio does not say it is in receive: nothing is put back on a
            // radio that may be on the air before the key-up has had all its tries again.
            // The item this pass was in starts afresh after it (a menu step with its menu
            // command), with its own tries and no restore noted as running.
            m_resumeState = FirstStateOf(state);
            m_restoring = -1;
            m_strReenter.clear();
            m_stateCurrent = 248;
        }
    }
    // Over a line still away the probe costs no wait of its own: the step's tries keep
    // their time.
    m_unwaitedMs = 0;
    m_strCurrentResponse.clear();
    m_strPendingCommand = pending;
    m_fRepeat = false;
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
        // The display's status bytes may hold a ";" of their own: its read goes on to its
        // 13 bytes.
        if (command == QLatin1String("DS;"))
            port.ReadUntil(reply, ReplyTimeoutMs, StatusAnswer::DisplayReadDone, StatusAnswer::DisplaySize);
        else
            port.ReadThrough(reply, ';', ReplyTimeoutMs, int(command.size()));
    }
    // Over a lost line the exchange took no time: the retry waits it out instead.
    if (port.LineLost())
        m_unwaitedMs += port.AnswerTimeoutMs(ReplyTimeoutMs, int(command.size()));
    // The display bytes are not text: one character a byte, 0xB0-0xB9 kept as they came.
    return QString::fromLatin1(reply);
}

QString TxGainEngine::DisplayShown() const {
    return StatusAnswer::Display(m_strCurrentResponse);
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
    } else if (const QString shown = DisplayShown(); !shown.isEmpty()) {
        kept = shown.left(10);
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
    } else if (StartsWith(DisplayShown(), target)) {
        Confirmed(s + 3);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("DS;"), s + 2);
    } else if (m_fErrorStop && !forced) {
        NextState(s + 3);
    } else if (!DisplayShown().isEmpty()) {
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
        KeyUpConfirmed();
        NextState(s + 4);
    } else if (st == s + 1) {
        SendCommand(QStringLiteral("RX;"), s + 2);
    } else if (st == s + 2) {
        SendCommand(QStringLiteral("TQ;"), s + 3);
    } else if (!Retry(name, s + 1, 10, Globals::TimeIntervalMinimum, s + 4)) {
        // One more "RX;" for a radio that took the others and only its answer was lost;
        // the owner must hear at once that it may still be on the air, on screen and not
        // only in the log, while the restore goes on behind the warning (the run's last
        // message says it again, with what else was not put back).
        m_keyUpUnconfirmed = true;
        m_keyUpName = name;
        SendCommand(QStringLiteral("RX;"), s + 4);
        const QString warning = KeyUpWarningText();
        AppendText(warning);
        if (!m_warnedKeyUp) {
            m_warnedKeyUp = true;
            m_warningOnScreen = true;
            m_sink->Warn(warning);
        }
    }
}

void TxGainEngine::KeyUpConfirmed() {
    if (m_keyUpUnconfirmed && m_warnedKeyUp)
        AppendText(KeyUpConfirmedText());
    m_keyUpUnconfirmed = false;
    // Also a box an earlier run of this wizard left up: the radio has answered it now.
    if (m_warningOnScreen) {
        m_warningOnScreen = false;
        m_sink->WarningAnswered(KeyUpConfirmedText());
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
    } else if (const QString shown = DisplayShown(); !shown.isEmpty()) {
        // A damaged or foreign reply is no reading: it is retried as any unexpected reply
        // and, if it stays, ends the run with the radio put back in receive.
        qint64 v = 0;
        if (TxGain::CheckSwr(shown.toLatin1(), v) == TxGain::SwrVerdict::Passes) {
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
    } else if (m_fErrorStop && (m_keyUpRan || m_changed.any())) {
        // A failure says what the radio holds now, also when all of it was put back.
        QString back = PutBackText();
        const QString line = LineStateText(); // said also when the run needs the line no more
        if (!line.isEmpty())
            back += QLatin1Char(' ') + line;
        AppendText(back);
        AppendSummaryText(back);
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
