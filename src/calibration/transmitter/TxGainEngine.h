#pragma once
// The transmitter gain calibration's state machine. A run keys the radio in tune mode on
// 11 frequencies into a dummy load, samples the power until it settles, checks the SWR,
// reads the gain the radio shows in its menu 079 and puts back every setting it changed.
// Each state is one small step, mostly one command exchange; a pass loop runs steps one
// after the other until a step arms the interval timer (a retry or a wait) or the run
// ends. Everything runs on the UI thread; the window that owns the engine holds the radio
// guard for its whole life, so the engine only has to keep its own timer from starting a
// pass while one of its exchanges still waits.
//
// Each pass is a step of the held operation: a line cut in one pass stays cut for the rest
// of it, and the next pass (a retry, the key-up, a restore) opens it again. A key-up whose
// tries are spent is told at once (Sink::Warn) while the restore goes on; once the line is
// back its first commands are the key-up, and the items that gave up while it was away are
// tried once more before the run ends. A setting whose restore was not confirmed keeps the
// value noted before the run that changed it: a later run of the same engine takes that
// value as the original and puts it back, the transverter output before the run checks it.
//
// The engine writes what happens through Sink (the wizard's page logs) and knows nothing
// of widgets. A run is also its `operation`: started by StartCalibrate, finished after
// NotifyComplete, and a cancel asked of it is StartCancel.

#include "app/ToolOperation.h"
#include "calibration/receiver/StatusAnswer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <bitset>
#include <functional>
#include <map>

namespace TxGain {
enum CalibrationType { Watts5 = 0, Watts50 = 1, Milliwatt = 2 };

// The option tests on the reply to "OM;": false for a reply shorter than 9 characters,
// otherwise true when the character at `position` (counted from 1) is not "-".
bool IsOptionEnabled(const QString& omReply, int position);
// The 11 frequency commands and the three power commands (5 W, 50 W, 1 mW; the 1 mW
// command is "PC100;" from MCU revision 4.43, "PC010;" before).
QStringList CalibrationFrequencies();
QStringList CalibrationPowers(qint64 mcuRevision);

// "LP", "HP", "MW".
QString CalibrationTypeText(int kind);
// "Calibrating at 1.900 MHz": the 11 digits of a frequency command in MHz, three decimals.
QString FrequencyMHz(const QString& frequencyCommand);
// One decimal, no leading zero: 0.42 s is ".4", 73.46 s is "73.5".
QString ElapsedSecondsText(double seconds);
// The display reply as the radio sends it: 13 bytes, "DS", the eight display bytes, two
// status bytes (whatever they are, a ";" too) and ";" (StatusAnswer::Display).
constexpr int DisplayReplySize = 13;
bool IsDisplayReply(const QByteArray& reply);
// The SWR in tenths from a display reply ("DS" + display bytes + ... + ";"): 0 unless the
// reply starts with "DS" and holds a ">"; "@" is skipped, digits accumulate,
// a digit with bit 7 set is the last one. Only the eight display bytes are read, so the
// value has at most eight digits whatever the reply holds.
qint64 ParseSwr(const QByteArray& reply);
// An SWR of this many tenths or more is too high for calibration.
constexpr qint64 SwrLimitTenths = 20;
// The SWR check on a reply to "DS;": a reply that is not a display reply never passes.
enum class SwrVerdict { Passes, TooHigh, NotADisplay };
SwrVerdict CheckSwr(const QByteArray& reply, qint64& tenths);
// "SWR 2.0:1 is too high for calibration".
QString SwrTooHighText(qint64 tenths);
// True when the power reading starts with one of the kind's three accepted readings.
bool IsGoodCalibrationPower(int kind, const QByteArray& sample);
} // namespace TxGain

class TxGainEngine : public QObject {
    Q_OBJECT
public:
    // What a run writes, and where it ends.
    struct Sink {
        virtual ~Sink() = default;
        // A line on the page of the running kind.
        virtual void AppendText(const QString& text) = 0;
        // A line on the summary page.
        virtual void AppendSummaryText(const QString& text) = 0;
        // A run ended or was refused: the buttons come back.
        virtual void NotifyComplete() = 0;
        // A warning the owner must see at once (the radio may still be transmitting). The
        // run goes on behind it, so it must not wait for an answer.
        virtual void Warn(const QString& text) { (void)text; }
        // The radio has since answered what the warnings so far warned of: a warning still on
        // screen says `text` in its place, so no false alarm is left standing.
        virtual void WarningAnswered(const QString& text) { (void)text; }
    };

    explicit TxGainEngine(Sink* sink, QObject* parent = nullptr);

    // Every wait of the engine follows the radio line's one rule: the interval timer runs
    // RadioLine::ScaledMs of its time, the reply wait is AnswerTimeoutMs of ReplyTimeoutMs.
    // A reply must end in ";" within this many milliseconds (a little over 30 ticks).
    static constexpr int ReplyTimeoutMs = 510;
    // Menu stepping gives up after this many steps without reaching its display.
    static constexpr int MaxMenuSteps = 32;

    // The option string the tests read (Globals::m_strOMCommandResponse at the start).
    QString m_strOptions;
    bool IsZTU6Enabled() const { return TxGain::IsOptionEnabled(m_strOptions, 4); }
    bool IsZAM6Enabled() const { return TxGain::IsOptionEnabled(m_strOptions, 5); }
    bool IsZTV6Enabled() const { return TxGain::IsOptionEnabled(m_strOptions, 6); }

    QStringList c_apszCalibrationFrequencies;
    QStringList c_apszCalibrationPowers;

    // Starts a run of `kind` with the dummy load on ANT1 or ANT2; ignored while one runs.
    void StartCalibrate(int kind, int antenna);
    // Turns a running run towards its restore steps.
    void StartCancel();
    bool Running() const { return m_fRequestInProgress; }
    int Kind() const { return m_calibrationType; }
    bool Failed() const { return m_fErrorStop; }

    // The settings a run changes and puts back, in the order the restore puts them back.
    enum Setting {
        Antenna,
        Tuner,
        Transverter,
        Power,
        Frequency,
        Xit,
        Rit,
        TunePower,
        Z6Mode,
        Z4Mode,
        TechMode,
        TxAlc,
        AutoInfo,
        SettingCount
    };
    // The setting as the owner knows it: "power", "TX ALC (menu 078)".
    static QString SettingName(Setting setting);
    // The same with its value before the calibration, where `kept` (the radio's reply as
    // the run noted it) gives one: in words where the answer's meaning is known ("power
    // (was 5 W)", "TX ALC (menu 078, was OFF)"), else as the radio answered ("Z4 mode (was
    // Z41)").
    static QString SettingWithValue(Setting setting, const QString& kept);
    // The serial command modes (extended command set, Z4 mode, auto-information): the
    // owner cannot set them on the radio's panel.
    static bool IsSerialMode(Setting setting);
    // What the last run left undone on the radio, in one message: that it may still be
    // transmitting, and the settings it changed and could not put back. Empty when the
    // radio was put back whole.
    QString NotPutBackText() const { return m_notPutBackText; }
    // The settings changed by a run and not put back since, with the values noted before
    // that run changed them (empty for the transverter output, which has one normal value).
    const std::map<int, QString>& NotPutBack() const { return m_unrestored; }
    // The run as a tool operation (for the window kit's close rule).
    ToolOperation operation{QStringLiteral("Transmitter gain calibration")};

    // The summary lines gathered so far, each ended by a line feed (bytes as the radio sent
    // them, held one character a byte).
    QString m_strTxGainSummary;
    bool m_debugmode = false;

    // ---- Engine operations (public for tests) -------------------------------------------
    void IntervalTimer_Action();
    void Action();
    int State() const { return m_stateCurrent; }
    QTimer IntervalTimer;

    // The kept values: the radio's settings before the run changed them.
    QString m_strOriginalAutoInfo, m_strOriginalTechMode, m_strOriginalZ4, m_strOriginalZ6,
        m_strOriginalTunePower, m_strOriginalZAM6, m_strOriginalZTV6, m_strOriginalFrequency,
        m_strOriginalRit, m_strOriginalXit, m_strOriginalTxAlc, m_strOriginalPower, m_strOriginalAntenna,
        m_strOriginalZTU6;
    QString m_strTxGainVfoA;
    QString m_strDummyLoadAntenna;
    QStringList m_astrPowerSample;
    qint64 m_ixPowerSample = 0;
    qint64 m_nPowerSample = 0;
    bool IsSamplingComplete();

private:
    using Step = std::function<void()>;
    void add(int first, int last, Step step);
    void addSingle(int state, Step step) { add(state, state, std::move(step)); }
    void buildSequence();

    void AppendText(const QString& text) { m_sink->AppendText(text); }
    void AppendSummaryText(const QString& text) { m_sink->AppendSummaryText(text); }
    void AppendTrace(const QString& text);

    // Transitions.
    void NextState(int state);
    void NextState2(int next, int onError);
    void NextStateError(int state);
    void SetIntervalTimer(int state, int ms);
    void KillIntervalTimer() { IntervalTimer.stop(); }
    void SendCommand(const QString& command, int state);
    QString LinuxSend(const QString& command);
    // The display answer that ends the latest reply (StatusAnswer::Display), or empty: the
    // only form in which a "DS;" reading counts.
    QString DisplayShown() const;
    void UnexpectedResponse(const QString& name);
    // The one retry rule of every step kind: while tries are left the step runs again from
    // `again` after `pauseMs`; a try that found the line lost waits, on top, what its
    // replies would have been waited for, so the tries cover the same time over a cut line
    // as over a radio that does not answer. Once they are spent the reply counts as
    // unexpected and the run takes its error path at `exitState` (GiveUp). False then.
    // A menu step names its menu command (`reenter`): after a lost line it is sent again
    // before the next try, which begins inside the menu.
    bool Retry(const QString& name, int again, int limit, int pauseMs, int exitState,
               const QString& reenter = QString());
    void GiveUp(const QString& name, int exitState);
    // A change or restore the radio confirmed: a restore's setting is back.
    void Confirmed(int next);
    static bool StartsWith(const QString& text, const QString& prefix);
    static bool Equals(const QString& a, const QString& b);

    // The step kinds.
    void ActionGet(int s, const QString& name, const QString& query, const QString& prefix, QString& kept);
    void ActionSet(int s, const QString& name, const QString& set, const QString& query, bool forced);
    void ActionRestore(int s, const QString& name, Setting setting, const QString& query);
    void ActionGetMenuVfoA(int s, const QString& name, const QString& menu, QString& kept);
    void ActionSetMenuVfoA(int s, const QString& name, const QString& menu, const QString& step,
                           const QString& target, bool forced);
    void ActionRestoreMenuVfoA(int s, const QString& name, const QString& menu, const QString& step,
                               Setting setting);
    void ActionGetMenuParameter(int s, const QString& name, const QString& menu, QString& kept);
    void ActionSetMenuParameter(int s, const QString& name, const QString& menu, const QString& parameter,
                                bool forced);
    void ActionRestoreMenuParameter(int s, const QString& name, const QString& menu, Setting setting);
    void ActionSetReceive(int s, const QString& name);
    void ActionStartTune();
    void ActionSamplePower();
    void ActionCheckSwr();
    void EmptyPhase1OriginalValues();
    void EmptyPerBandOriginalValues();
    void Finish();

    // The member holding a setting's kept value; nullptr for the transverter output.
    QString* KeptValue(Setting setting);
    // A change step of `setting` runs: from here its restore must be confirmed.
    void Changing(Setting setting);
    // After a read: a setting an earlier run left changed keeps the value noted before that
    // run; otherwise one already as the calibration needs it is forgotten (neither changed
    // nor put back).
    void Keep(Setting setting, bool alreadyAsNeeded);
    // The kept value at the start of a run or frequency: what an earlier run left changed
    // keeps the value noted before it, everything else starts empty.
    void ResetKept(Setting setting);
    static QString MayStillTransmitText();
    // Said once a key-up that was warned of is confirmed after all.
    static QString KeyUpConfirmedText();
    // The warning shown the moment a key-up's tries are spent.
    QString KeyUpWarningText() const;
    // What the owner is told about the line: still down, or lost and back; empty when the
    // line held for the whole run.
    QString LineStateText() const;
    bool LineLostDuringRun() const;
    // The settings not put back, with their values before the calibration.
    QString NotPutBackList() const;
    // At the start of a pass, while a key-up that gave up over a lost line is unconfirmed:
    // "RX;" and "TQ;" first, so the first command a line that came back carries is the
    // key-up, before any setting is put back on a radio that may be transmitting. A radio
    // back that does not confirm receive gets the whole key-up again before the item the
    // pass was in, which then starts afresh.
    void ProbeKeyUp();
    // A key-up the radio confirmed with "TQ0;": a warning of it is taken back.
    void KeyUpConfirmed();
    // The first state of the step that `state` belongs to.
    int FirstStateOf(int state) const;
    // A restore step of `setting` starts (its kept value is not empty).
    void Restoring(Setting setting);
    bool AnyPerBandNotPutBack() const;
    QString ComposeNotPutBackText() const;
    // What a failed run that put back all it changed says the radio holds.
    QString PutBackText() const;
    // A run refused at its start: it changed nothing, and what the last run left is still
    // left. Empty when the last run left nothing.
    QString RefusedLeftText() const;

    bool IsMilliwattCalibration() const { return m_calibrationType == TxGain::Milliwatt; }
    bool Is50WattCalibration() const { return m_calibrationType == TxGain::Watts50; }
    QString CurrentFrequency() const;
    QString KindPower() const { return c_apszCalibrationPowers.value(m_calibrationType); }

    Sink* m_sink;
    std::map<int, Step> m_steps;
    std::map<int, int> m_firstStates; // each state's step's first state
    int m_stateCurrent = 0;
    bool m_fRepeat = false;
    bool m_fErrorStop = false;
    qint64 m_nRetry = 0;
    int m_nMenuSteps = 0;
    QString m_strCurrentResponse;
    QString m_strPendingCommand;
    // What this wizard has learned of the radio's "IC" answers (the TX TEST question).
    StatusAnswer::IconAnswers m_iconAnswers;
    int m_calibrationType = TxGain::Watts5;
    bool m_fRequestInProgress = false;
    bool m_inPass = false;
    int m_ixCalibrationFrequency = 0;
    QElapsedTimer m_totalticks;

    // The lost-line and restore bookkeeping of a run.
    int m_unwaitedMs = 0; // reply waits this pass's exchanges skipped over a lost line
    QString m_strReenter; // the menu command the next try sends first
    int m_linesLostAtStart = 0;
    bool m_keyUpUnconfirmed = false; // a key-up gave up, none confirmed since: it may transmit
    bool m_keyUpRan = false;         // this run has sent a key-up
    bool m_perBandRestoreRan = false;
    bool m_warnedKeyUp = false;          // this run has shown the key-up warning
    bool m_keyUpProbeAnswered = false;   // a ProbeKeyUp got an answer: no more of them
    bool m_warningOnScreen = false;      // a key-up warning (of any run) not taken back yet
    QString m_keyUpName;                 // the key-up step that gave up, for its second go
    int m_resumeState = 0;               // where the run goes on after that second go
    bool m_restoreAgain = false;         // the restore runs once more after the line came back
    bool m_perBandAgainRan = false;      // ... and its per-frequency items have run
    int m_restoring = -1;                // the setting whose restore runs, -1 none
    std::bitset<SettingCount> m_changed; // settings this run's change steps reached
    bool m_setupReached = false;         // this run began to set the radio up for calibrating
    std::map<int, QString> m_unrestored;
    QString m_notPutBackText;
};
