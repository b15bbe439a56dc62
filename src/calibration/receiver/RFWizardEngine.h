#pragma once
// The work behind the receiver RF gain calibration wizard, without its window: the
// wizard's two command routines and the DSP byte-echo exchange, the opening exchange
// that records the radio's state, the set-up of a receiver for measuring and the restore
// of every setting it changed, the calibration run itself and the write of the 128-byte
// gain table to EEPROM bank 0x4D. Everything runs on the UI thread over the serial port
// service; every wait lets the event loop run, so the window's Cancel is seen between
// steps. The window shows what the engine reports through the callbacks below.
//
// TxTestOn is also what the transmitter gain calibration asks before it starts.
//
// The status answers ("IC;", "DS;") are read as StatusAnswer.h says: the newest answer, by
// the length the radio sends. A switch decides a press only once two answers in a row show
// it alike; a switch the set-up still cannot read stops the set-up before anything is
// measured, and the calibration measures only once it has read every switch as the
// measurement needs it.

#include "calibration/receiver/StatusAnswer.h"
#include "radio/EepromWriter.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

// Waits and time-outs of the wizard, in milliseconds: the radio's own. They follow the
// radio line's one rule: the answer time-outs through AnswerTimeoutMs (never below what
// the line needs), the pauses and the compute wait through RadioLine::ScaledMs, so the
// tests' wait scale shortens them all in one place.
struct RxCalTiming {
    int replyTimeoutMs = 2001;     // a reply ending in ";" (2001 polls of 1 ms)
    int dspTimeoutMs = 401;        // one DSP chunk's answer ending in ")"
    int writePauseMs = 15;         // after a write that awaits no reply
    int settleMs = 100;            // the event pauses of the run and the restore
    int delay100Ms = 200;          // "Delay 100 ms" (the radio's firmware needs 200)
    int computeWaitMs = 8000;      // the DSP computing its table
    int computeSliceMs = 5;        // how often that wait looks at Cancel (not a radio wait)
    static RxCalTiming& current(); // what new engines use
};

class RFWizardEngine {
public:
    // The outcome of one BeginCommon.
    enum class RunEnd {
        SetupDone, // calibrate false: the radio was set up
        Unread,    // a switch could not be read or set as needed: nothing was measured
        Stopped,   // a cancel check found the stop flag (Cancel or a failed exchange)
        Aborted,   // the user chose Abort at the low-signal question
        Success,   // "Ready"
        Error      // m_dwErrorCode is not 0 (the EEPROM write failed)
    };
    // The four log areas: main low, main high, sub low, sub high.
    enum Area { MainLow = 0, MainHigh = 1, SubLow = 2, SubHigh = 3 };

    static constexpr qint64 ErrorWriteFailed = 0xE2000003;
    static constexpr int Bank = 0x4D; // the RF gain calibration bank
    static const std::array<quint8, 128>& FactoryDefault();

    RFWizardEngine();
    // Asks the radio whether it is in TX TEST ("IC;"), without a wizard: the transmitter
    // gain calibration refuses to start then. `icon` is what the asking wizard has learned
    // of the radio's "IC" answers. Nothing when no read gave an answer that counts (the
    // state is not known). The caller holds the radio guard.
    static std::optional<bool> TxTestOn(StatusAnswer::IconAnswers& icon);

    // ---- What the window provides ----
    std::function<void(int area, const QString& line)> onAppend;
    // The low-signal question: 4 Ignore, 3 Retry, 2 Abort, 0 anything else.
    std::function<int()> onLowSignal;
    // The restore began: the window shows its wheel and "Restoring Z6...".
    std::function<void()> onRestoring;
    // The gain table of this receiver (0 main, 1 sub) is in EEPROM: its high-level
    // Calibrate button may be used.
    std::function<void(int receiver)> onHighLevelAllowed;
    RxCalTiming timing;

    // ---- Logs ----
    int CurrentArea() const;
    void AppendText(const QString& text);
    void AppendTrace(const QString& text); // only in trace mode inside a Calibrate run

    // ---- Command I/O and the DSP exchange ----
    void sendCommandnoResponse(const QString& command);
    QString sendCommandgetResponse(const QString& command);
    QString SendDSPCommandGetResponse(const QString& chunk);
    void DspCommand();
    static QString FormDspCommand(const QString& prefix, const quint8* bytes, qint64 count);
    static bool IsValidDspCommand(const QString& command);
    static bool IsHexDigit(const QString& c);
    static bool IsHex(const QString& text);
    bool IsDspResponse() const;
    double VerifyResponse();
    static bool DspResponseToByteArray(const QString& text, quint8* bytes, qint64 count);
    // The signal level in dBm from the DSP's answer to the level read: its third hex pair
    // as a signed byte; false when the answer is shorter or that pair is no hex.
    static bool ParseSignalLevel(const QString& dspResponse, qint8& level);
    static bool NibbleToBin(const QString& c, qint8& value);
    static bool NibbleToBin1(const QString& c, quint8& value);
    static bool mHexPairToBin(const QString& text, qint8& value);
    static bool mHexPairToBin1(const QString& text, quint8& value);
    // The newest answer in `text`, from where it begins (the start of `text` or just after
    // a ";") through its own ";", when it begins with `letters`; empty otherwise (no
    // answer, one cut short, one damaged or another command's: an older answer in the same
    // read never stands in for it). For answers that hold no ";" but their last byte: the
    // status answers are StatusAnswer's.
    static QString LastReply(const QString& text, const QString& letters);
    // True when `reply` is exactly one answer to the read `command` ("MD;" -> "MD3;").
    static bool IsSingleReply(const QString& reply, const QString& command);

    // ---- Opening, status tests, set-up and restore ----
    // The switches the status replies show: "IC;" (the icon flags) and "DS;" (the display's
    // status byte).
    enum class Flag { Bset, TxTest, SubRx, SubRxAntennaMain, SubRxNr, CwTune, MainNr, Notch, RxAntenna, Atu };
    static constexpr int FlagCount = 10;
    // The switch as the status answer `answer` shows it, `answer` being what StatusAnswer
    // took from a read (Display, IconAnswers::Take); nothing for an empty answer or one of
    // the other command.
    static std::optional<bool> FlagIn(const QString& answer, Flag flag);
    // True when both answers show every switch of `flags` alike (and can show it at all).
    static bool Agree(const QString& a, const QString& b, const QList<Flag>& flags);
    // A switch counts as read once two answers in a row show it alike: one damaged answer
    // that still has the answer's shape then decides nothing. The reads a switch gets at
    // most before it counts as unreadable.
    static constexpr int StatusReads = 4;

    void BeginWelcome();
    void OnGetInitialComplete();
    void getIconData();
    void GetVfoADisplay();
    // One status read (the opening's status tests): what this one answer shows, nothing when
    // it does not count. It decides no press. Where two answers in a row show a switch the
    // wizard has not pressed yet alike, that is its state before the wizard (the opening's,
    // or the set-up's when the opening got no such answers).
    std::optional<bool> ReadFlag(Flag flag);
    // The switch as two answers in a row show it, read afresh (StatusReads reads at most,
    // none more over a lost line); nothing when no two agreed. What decides a press.
    std::optional<bool> ReadKnown(Flag flag);
    bool IsBSetOn();
    std::optional<bool> IsTxTest();
    bool IsSubRxOn();
    bool IsSubRxAntennaMainOn();
    bool IsSubRxNoiseReductionOn();
    bool IsCWTuneOn();
    bool IsNoiseReductionOn();
    bool IsNotchOn();
    bool isRxAntennaOn();
    bool IsAtuOn();
    bool IsZSR6Enabled();
    // The set-up steps. A switch is toggled only when a valid status read shows it the other
    // way; SetBSetOff and SetBSetOn say whether BSET is now known to be so (the switches that
    // BSET redirects are pressed only then). A switch that stays unreadable stops the set-up:
    // m_unread names it, and every step after it does nothing.
    void SetVfoBDisplayNormal();
    bool SetBSetOff();
    bool SetBSetOn();
    void SetSubRxOff();
    void SetSubRxOn();
    void UnLinkVFO();
    void SetAntenna1();
    void SetAtuBypass();
    void SetRxAntennaOff();
    void SetMainSubModeCW();
    void SetMainSubSquelchOff();
    void SetMainSubPreampOff();
    void SetMainSubAttenuatorOff();
    void SetMainSubFilterWidth100();
    void SetMainSubRfGainMax();
    void SetMainNrOff();
    void SetNotchOff();
    void SetCWTuningOn();
    void SetCWTuningOff();
    void SetSubRxAntennaMain();
    void SetSubNrOff();
    // Before the first measurement: two answers in a row of each kind show every switch as
    // the measurement needs it, or m_unread names the first that is not (m_unreadShown: what
    // the radio shows; nothing when it could not be read).
    void CheckSwitchesForMeasuring();
    // What stopped the set-up, for the page and the box, with what the owner does next (the
    // set-up of a Calibrate run, else of Next); empty while nothing did.
    QString UnreadText(bool calibrate) const;
    std::optional<Flag> m_unread;
    bool m_unreadWanted = false;
    std::optional<bool> m_unreadShown;
    // Puts the radio into TX TEST and reads it back: m_txTest tells what the wizard
    // confirmed (true: a read shows TX TEST; false: a read still shows TX NORM after the
    // switch; nothing: no read gave an answer that counts).
    void SetTxTest();
    std::optional<bool> m_txTest;
    // Puts back every setting the wizard changed, each item in a step of its own: a line
    // cut before the restore or in an earlier item is opened again by the item's first
    // exchange, and a cut inside one item ends only that item. Then one status read checks
    // the switches. When the line was lost in an item and the radio answers again before
    // the restore ends, the whole restore runs once more. What is not back is in
    // m_notPutBack, what was never known in m_notKnown.
    void BeginRestore();
    // After the restore: which settings the radio may still hold as the wizard set them and
    // which it could not read before it changed them, in words for the radio's owner; empty
    // when everything the wizard changed is back.
    QString RestoreReport() const;
    QStringList m_notPutBack, m_notKnown;
    // The line was lost during the restore; it was still down when the restore ended.
    bool m_restoreLineLost = false, m_restoreLineDown = false;

    // ---- The run ----
    void SetReceiver(int receiver);
    void BeginKnobs();
    RunEnd BeginCommon(bool calibrate);
    bool IsCalibratingMain() const { return m_tcDspPrefix == QLatin1String("!"); }
    bool IsCalibratingSub() const { return m_tcDspPrefix == QLatin1String("@"); }
    qint64 GetCalibrationSource() const { return m_iCalibrationSource; }

    // ---- EEPROM write ----
    // The table goes through the EEPROM writer: what the bank holds is read first, the
    // table is written and read back, and a write that did not complete puts the earlier
    // table back where it can. A failure sets m_dwErrorCode to ErrorWriteFailed and
    // m_tableWrite tells what the radio now holds (TableWriteText in words).
    void WriteCalibrationToProm();
    void WriteFactoryDefaultToProm();
    void BeginWriteProm(const quint8* table);
    bool TableWriteFailed() const { return m_dwErrorCode == ErrorWriteFailed; }
    QString TableWriteText() const;
    EepromWriter::Result m_tableWrite;

    // ---- State (names as the window and the tests know them) ----
    QString m_tcDspPrefix = QStringLiteral("!");
    qint64 m_iCalibrationSource = 0;
    bool m_fCalibrating = false;
    bool m_calibrateHigh = false;
    bool m_fCancelRequested = false;
    bool m_failError = false;
    QString m_failMessage;
    bool m_fRestoreRequired = false;
    std::array<bool, 3> m_rgfLowLevelCalibrationComplete{};
    qint64 m_dwErrorCode = 0;
    quint8 m_bZSR6Option = 0xCC;
    QString m_optionModules, m_strIconDataResponse, m_strVfoADisplayResponse;
    QStringList m_pEntries;
    QString m_strAutoInfoRestore, m_strZ6Restore, m_strOriginalIconData;
    QString m_strOriginalSubRx, m_strOriginalLinkVfo, m_strOriginalAntenna;
    QString m_strOriginalMainAttenuator, m_strOriginalMainFilterWidth, m_strOriginalMainMode,
        m_strOriginalMainPreamp, m_strOriginalMainRFGain, m_strOriginalMainSquelch;
    QString m_strOriginalSubAttenuator, m_strOriginalSubFilterWidth, m_strOriginalSubMode,
        m_strOriginalSubPreamp, m_strOriginalSubRFGain, m_strOriginalSubSquelch;
    // Each switch's state before the wizard (nothing: never read), and whether the wizard
    // has pressed it.
    std::array<std::optional<bool>, FlagCount> m_originalFlag{};
    std::array<bool, FlagCount> m_flagToggled{};
    // The length of this radio's "IC" answers, as far as the wizard has learned it.
    StatusAnswer::IconAnswers m_icon;
    QString m_strSetCommand, m_strCommand, m_strDspResponse, m_strCurrentResponse;
    qint64 m_phase = 0, m_dwcConsecutiveFlushedResponsesReceived = 0,
           m_dwcConsecutiveFlushedResponsesNeeded = 0, m_ixDspCommand = 0, m_dwcRetry = 0;
    qint8 m_bSignalLevel = 0;
    bool m_Abort = false, m_Retry = false;
    std::array<quint8, 129> m_rgbRFGainData{};
    std::array<quint8, 129> s_rgbFactoryDefault{};
    quint8 m_bOffset = 0;
    qint64 m_ix = 0, m_ixLimit = 0;
    QString m_strGetCommand, m_strExpectedResponse;

private:
    void fail(const QString& message);
    void readRecordSet(const QString& log, const QString& read, const QString& target, const QString& set,
                       QString& field, bool always = false);
    // What a set-up read found for a restore text (m_strOriginal...): whether it came as one
    // clean answer (else the setting is unknown) and whether the wizard then set its own value.
    struct Recorded {
        bool known = false;
        bool changed = false;
    };
    QHash<const QString*, Recorded> m_recorded;
    bool m_restoring = false;
    bool setFlag(Flag flag, bool wanted, const QString& log, const QString& command);
    // A set-up read of `flag`, wanted `wanted` (ReadKnown); when it stays unknown the set-up
    // stops with m_unread.
    std::optional<bool> setupRead(Flag flag, bool wanted);
    // Reads the status answer afresh until two in a row agree on `flags`: that answer, or
    // empty when none did within StatusReads reads.
    QString agreedAnswer(bool icon, const QList<Flag>& flags);
    // Every counted answer is held against the one before it of its kind: a switch both show
    // alike, never pressed by the wizard, is recorded as it was before the wizard.
    void observe(bool icon, const QString& answer, const QString& before);
    QString m_lastIcon, m_lastDisplay; // the counted answers before, "" after a press
    QString m_iconLearnedFrom;         // the earlier answer that taught the "IC" length
    void toggleSwitch(Flag flag, const QString& command);
    // A set-up setting as the report names it: its name, the value the wizard sets (none
    // where a run leaves it either way) and its earlier value in words from the digits of
    // the radio's answer.
    struct SettingWords {
        const char* name;
        const char* wizards;
        QString (*earlier)(const QString& digits);
    };
    void restoreSetting(QString& field, const SettingWords& words);
    void putBack(const QString& text, const QString& read, const QString& what);
    // One pass of the restore, each item in a step of its own, the lists filled afresh;
    // true when the line was lost in an item.
    bool restorePass();
    // Sends `command` in a step of its own, up to `tries` times while the line is lost (a
    // try waits as long as a reply would have taken before the next): true when the newest
    // answer is `expected` ("Z61;"), or any clean answer to the read `expected` names ("Z6");
    // `lineDown` says whether the line was lost in the last try.
    bool radioAnswers(const QString& command, const QString& expected, bool& lineDown, int tries);
    // The command set the opening chose ("Z61;"), put back as it was (or named unknown).
    void putBackCommandSet();
    void restoreFlag(Flag flag, const char* command, const std::function<bool()>& ready = {});
    void checkSwitches();
    void pause(int ms);
    void method(const char* name);
    bool CheckMainSubSignalLevel();
    bool ParseReadSignalLevelResponse();
    int CheckSignalLevel();
    void measure(const char* name, const QString& log, const char* code);
    void SetMainSubPreampOn();
    void SetMainSubAttenuatorOn();
    void Delay100ms();
    void Delay8000ms();
    void BeginSendFactoryDefaultToDsp();
    void BeginReadDspTable();
    bool ParseReadDspTableResponse();
    void WriteProm(const quint8* table);
    QString sub(const char* main, const char* sub) const;
};
