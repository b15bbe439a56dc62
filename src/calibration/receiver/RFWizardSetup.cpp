// The receiver wizard's opening, its status tests, the set-up of a receiver for measuring
// and the restore of every setting it changed. A switch decides a toggle only when two
// status answers in a row that count (StatusAnswer.h) show it alike; one the set-up cannot
// read so stops the set-up (RFWizardEngine.h); a set-up read without a clean answer leaves
// its setting unknown (never a restore text); the restore runs each item in a step of its
// own, so a line cut before it or in an earlier item is opened again and every item gets
// its chance, and when the line comes back before the restore ends the whole restore runs
// once more; what is not back is said in words, as the radio's owner knows the settings.

#include "calibration/receiver/RFWizardEngine.h"

#include "radio/PromIO.h"
#include "radio/RadioGuard.h"

namespace {

RadioLine& port() {
    return RadioGuard::HeldLine();
}

using Flag = RFWizardEngine::Flag;

// Where a switch shows in the status replies, and its name in the restore's report as the
// radio's owner knows it (none: the restore does not put it back by a toggle), with the
// state the wizard leaves it in (none where a run leaves it either way) and the words for
// its two states.
struct FlagPlace {
    bool icon;    // "IC;", else "DS;"
    int position; // character of the reply, from 1
    int mask;
    bool any; // any bit of the mask, else all
    const char* name;
    const char* wizards;
    const char* on;
    const char* off;
};

const FlagPlace& place(Flag flag) {
    static const FlagPlace places[RFWizardEngine::FlagCount] = {
        {true, 3, 0x40, false, "BSET", nullptr, "on", "off"},
        {true, 3, 0x20, false, nullptr, nullptr, nullptr, nullptr}, // TX TEST: the user turns it off
        {true, 4, 0x01, false, nullptr, nullptr, nullptr, nullptr}, // sub receiver: its "SB" text
        {true, 4, 0x08, false, "sub receiver on the main antenna", "on", "on", "off"},
        {true, 7, 0x04, false, "sub receiver noise reduction", "off", "on", "off"},
        {false, 12, 0x08, false, "CW tune, CWT on the CWT/Text Dec key", nullptr, "on", "off"},
        {false, 12, 0x04, false, "main receiver noise reduction", "off", "on", "off"},
        {false, 12, 0x03, true, "notch", "off", "on", "off"},
        {false, 12, 0x20, false, "RX antenna", "off", "on", "off"},
        {false, 12, 0x10, false, "antenna tuner", "bypassed", "in line", "bypassed"},
    };
    return places[int(flag)];
}

// A switch as a stopped set-up names it to the radio's owner, with its two states.
struct SetupWords {
    const char* name;
    const char* on;
    const char* off;
};

const SetupWords& setupWords(Flag flag) {
    static const SetupWords words[RFWizardEngine::FlagCount] = {
        {"BSET", "on", "off"},
        {"TX TEST", "on", "off"},
        {"the sub receiver", "on", "off"},
        {"the sub receiver", "on the main antenna", "on its own antenna"},
        {"the sub receiver noise reduction", "on", "off"},
        {"CW tune (CWT on the CWT/Text Dec key)", "on", "off"},
        {"the main receiver noise reduction", "on", "off"},
        {"the notch", "on", "off"},
        {"the RX antenna", "on", "off"},
        {"the antenna tuner", "in line", "bypassed"},
    };
    return words[int(flag)];
}

// What the owner does to bring a switch to `state` ("switch the notch off").
QString setTo(const SetupWords& w, const QString& state) {
    const QString name = QString::fromLatin1(w.name);
    if (state == QLatin1String("on") || state == QLatin1String("off"))
        return QStringLiteral("switch ") + name + QLatin1Char(' ') + state;
    if (state.startsWith(QLatin1String("on ")))
        return QStringLiteral("put ") + name + QLatin1Char(' ') + state;
    return QStringLiteral("set ") + name + QStringLiteral(" to ") + state;
}

// The switches each status answer shows.
const QList<Flag> IconFlags = {Flag::Bset, Flag::TxTest, Flag::SubRx, Flag::SubRxAntennaMain, Flag::SubRxNr};
const QList<Flag> DisplayFlags = {Flag::CwTune, Flag::MainNr, Flag::Notch, Flag::RxAntenna, Flag::Atu};

// The switches in the order the report names them.
constexpr Flag ReportOrder[] = {
    Flag::Atu,  Flag::CwTune,           Flag::Notch,    Flag::SubRxNr, Flag::MainNr,
    Flag::Bset, Flag::SubRxAntennaMain, Flag::RxAntenna};

// An entry of the restore's report: the setting's name, then what the wizard set and what
// it was before, where the wizard knows them ("main receiver mode (set to CW; it was MD2)").
QString item(const QString& name, const QString& wizards, const QString& earlier) {
    QStringList parts;
    if (!wizards.isEmpty())
        parts << QStringLiteral("set to ") + wizards;
    if (!earlier.isEmpty())
        parts << QStringLiteral("it was ") + earlier;
    return parts.isEmpty()
               ? name
               : name + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// A switch's report entry; `earlier` its state before the wizard when known.
QString switchItem(Flag flag, std::optional<bool> earlier) {
    const FlagPlace& p = place(flag);
    return item(QString::fromLatin1(p.name), QString::fromLatin1(p.wizards),
                earlier ? QString::fromLatin1(*earlier ? p.on : p.off) : QString());
}

// The earlier value of a setting in words, from the digits of the radio's answer.
QString onOff(const QString& digits) {
    bool ok = false;
    const int v = digits.toInt(&ok);
    return !ok ? digits : v == 0 ? QStringLiteral("off") : v == 1 ? QStringLiteral("on") : QString::number(v);
}
QString number(const QString& digits) {
    bool ok = false;
    const int v = digits.toInt(&ok);
    return ok ? QString::number(v) : digits;
}
QString width(const QString& digits) {
    bool ok = false;
    const int v = digits.toInt(&ok); // tens of hertz: "FW0010;" is 100 Hz
    return ok ? QString::number(v * 10) + QStringLiteral(" Hz") : digits;
}
QString mode(const QString& digits) {
    return digits == QLatin1String("3") ? QStringLiteral("CW") : QStringLiteral("MD") + digits;
}
// "AI0;" is automatic information off; any other mode sends it, in the radio's mode of
// that number.
QString autoInfo(const QString& digits) {
    return digits == QLatin1String("0") ? QStringLiteral("off") : QStringLiteral("on, AI") + digits;
}
QString antenna(const QString& digits) {
    return QStringLiteral("ANT") + digits;
}
QString link(const QString& digits) {
    return digits == QLatin1String("1")   ? QStringLiteral("linked")
           : digits == QLatin1String("0") ? QStringLiteral("unlinked")
                                          : QStringLiteral("LN") + digits;
}

} // namespace

// ---- Opening and status tests -------------------------------------------------------------

void RFWizardEngine::BeginWelcome() {
    m_fCalibrating = false;
    m_pEntries = {QStringLiteral("MN255;"), QStringLiteral("TT0;"), QStringLiteral("AI;"),
                  QStringLiteral("Z6;"),    QStringLiteral("Z61;"), QStringLiteral("IC;"),
                  QStringLiteral("OM;"),    QStringLiteral("DS;")};
    method("BeginWelcome");
    bool z6Read = false;
    for (m_ix = 0; m_ix < m_pEntries.size(); ++m_ix) {
        const QString& entry = m_pEntries.at(m_ix);
        switch (m_ix) {
        case 0:
        case 1:
            sendCommandnoResponse(entry);
            break;
        case 4:
            sendCommandnoResponse(entry);
            // The command set the wizard works in; without a clean answer to "Z6;" the one
            // before it is not known.
            if (!z6Read && !port().LineLost())
                m_recorded[&m_strZ6Restore] = Recorded{false, true};
            break;
        case 2:
            m_strAutoInfoRestore = LastReply(sendCommandgetResponse(entry), QStringLiteral("AI"));
            if (!IsSingleReply(m_strAutoInfoRestore, entry))
                m_strAutoInfoRestore.clear();
            break;
        case 3:
            m_strZ6Restore = LastReply(sendCommandgetResponse(entry), QStringLiteral("Z6"));
            z6Read = IsSingleReply(m_strZ6Restore, entry);
            if (!z6Read)
                m_strZ6Restore.clear();
            break;
        case 5:
            getIconData();
            m_strOriginalIconData = m_strIconDataResponse;
            ReadFlag(Flag::Bset);
            ReadFlag(Flag::SubRxNr);
            ReadFlag(Flag::SubRxAntennaMain);
            break;
        case 6:
            m_optionModules = LastReply(sendCommandgetResponse(entry), QStringLiteral("OM"));
            break;
        case 7:
            GetVfoADisplay();
            ReadFlag(Flag::Notch);
            ReadFlag(Flag::CwTune);
            ReadFlag(Flag::MainNr);
            ReadFlag(Flag::RxAntenna);
            break;
        }
    }
    OnGetInitialComplete();
}

void RFWizardEngine::OnGetInitialComplete() {
    if (m_strAutoInfoRestore.compare(QLatin1String("AI0;"), Qt::CaseInsensitive) == 0)
        m_strAutoInfoRestore.clear();
    if (m_strZ6Restore.compare(QLatin1String("Z61;"), Qt::CaseInsensitive) == 0)
        m_strZ6Restore.clear();
}

void RFWizardEngine::getIconData() {
    QString learnedFrom;
    m_strIconDataResponse = m_icon.Take(sendCommandgetResponse(QStringLiteral("IC;")), &learnedFrom);
    // An answer that taught the wizard the radio's length is a counted answer too.
    m_iconLearnedFrom = learnedFrom;
    observe(true, m_strIconDataResponse, learnedFrom.isEmpty() ? m_lastIcon : learnedFrom);
    m_lastIcon = m_strIconDataResponse;
}

void RFWizardEngine::GetVfoADisplay() {
    m_strVfoADisplayResponse = StatusAnswer::Display(sendCommandgetResponse(QStringLiteral("DS;")));
    observe(false, m_strVfoADisplayResponse, m_lastDisplay);
    m_lastDisplay = m_strVfoADisplayResponse;
}

std::optional<bool> RFWizardEngine::FlagIn(const QString& answer, Flag flag) {
    const FlagPlace& p = place(flag);
    const bool shape =
        p.icon ? answer.size() >= StatusAnswer::IconMinSize && answer.startsWith(QLatin1String("IC"))
               : answer.size() == StatusAnswer::DisplaySize && answer.startsWith(QLatin1String("DS"));
    if (!shape || !answer.endsWith(QLatin1Char(';')))
        return std::nullopt;
    const int code = answer.at(p.position - 1).unicode();
    return p.any ? (code & p.mask) != 0 : (code & p.mask) == p.mask;
}

bool RFWizardEngine::Agree(const QString& a, const QString& b, const QList<Flag>& flags) {
    for (Flag flag : flags) {
        const std::optional<bool> x = FlagIn(a, flag);
        if (!x || x != FlagIn(b, flag))
            return false;
    }
    return !flags.isEmpty();
}

void RFWizardEngine::observe(bool icon, const QString& answer, const QString& before) {
    if (m_restoring || answer.isEmpty() || before.isEmpty())
        return;
    for (Flag flag : icon ? IconFlags : DisplayFlags) {
        const int i = int(flag);
        if (!m_flagToggled[i] && !m_originalFlag[i] && Agree(answer, before, {flag}))
            m_originalFlag[i] = FlagIn(answer, flag);
    }
}

QString RFWizardEngine::agreedAnswer(bool icon, const QList<Flag>& flags) {
    QString previous;
    for (int i = 0; i < StatusReads; ++i) {
        if (icon)
            getIconData();
        else
            GetVfoADisplay();
        const QString answer = icon ? m_strIconDataResponse : m_strVfoADisplayResponse;
        if (icon && !m_iconLearnedFrom.isEmpty())
            previous = m_iconLearnedFrom;
        if (Agree(answer, previous, flags))
            return answer;
        if (port().LineLost())
            break;
        previous = answer;
    }
    return QString();
}

std::optional<bool> RFWizardEngine::ReadFlag(Flag flag) {
    if (place(flag).icon)
        getIconData();
    else
        GetVfoADisplay();
    return FlagIn(place(flag).icon ? m_strIconDataResponse : m_strVfoADisplayResponse, flag);
}

std::optional<bool> RFWizardEngine::ReadKnown(Flag flag) {
    return FlagIn(agreedAnswer(place(flag).icon, {flag}), flag);
}

bool RFWizardEngine::IsBSetOn() {
    return ReadFlag(Flag::Bset).value_or(false);
}
std::optional<bool> RFWizardEngine::IsTxTest() {
    return ReadFlag(Flag::TxTest);
}
bool RFWizardEngine::IsSubRxOn() {
    return ReadFlag(Flag::SubRx).value_or(false);
}
bool RFWizardEngine::IsSubRxAntennaMainOn() {
    return ReadFlag(Flag::SubRxAntennaMain).value_or(false);
}
bool RFWizardEngine::IsSubRxNoiseReductionOn() {
    return ReadFlag(Flag::SubRxNr).value_or(false);
}
bool RFWizardEngine::IsCWTuneOn() {
    return ReadFlag(Flag::CwTune).value_or(false);
}
bool RFWizardEngine::IsNoiseReductionOn() {
    return ReadFlag(Flag::MainNr).value_or(false);
}
bool RFWizardEngine::IsNotchOn() {
    return ReadFlag(Flag::Notch).value_or(false);
}
bool RFWizardEngine::isRxAntennaOn() {
    return ReadFlag(Flag::RxAntenna).value_or(false);
}
bool RFWizardEngine::IsAtuOn() {
    return ReadFlag(Flag::Atu).value_or(false);
}

bool RFWizardEngine::IsZSR6Enabled() {
    if (m_bZSR6Option == 0xCC) {
        if (!m_optionModules.isEmpty()) {
            m_bZSR6Option =
                m_optionModules.size() >= 7 && m_optionModules.at(6).toUpper() == QLatin1Char('S') ? 1 : 0;
        } else {
            bool enabled = false;
            if (PromIO::ReadZsr6OptionEnable(enabled)) {
                m_bZSR6Option = enabled ? 1 : 0;
                // Leaving the hidden mode put back the saved command set: the wizard
                // works with the extended one.
                sendCommandnoResponse(QStringLiteral("Z61;"));
            }
        }
    }
    return m_bZSR6Option == 1;
}

// ---- Set-up steps -------------------------------------------------------------------------

void RFWizardEngine::readRecordSet(const QString& log, const QString& read, const QString& target,
                                   const QString& set, QString& field, bool always) {
    if (m_fCalibrating)
        AppendText(log);
    const QString reply = sendCommandgetResponse(read);
    // A line cut in this step: nothing was read and nothing is set; the next press reads it.
    if (port().LineLost())
        return;
    // Only one clean answer to the first read may become the text that restores the setting;
    // without one the setting before the wizard is unknown, and a later read (of the value
    // the wizard set) does not stand in for it.
    auto recorded = m_recorded.find(&field);
    if (recorded == m_recorded.end()) {
        const bool clean = IsSingleReply(reply, read);
        if (clean)
            field = reply + read;
        recorded = m_recorded.insert(&field, Recorded{clean, false});
    }
    if (always || reply.compare(target, Qt::CaseInsensitive) != 0) {
        recorded->changed = true;
        sendCommandgetResponse(set);
    }
}

void RFWizardEngine::toggleSwitch(Flag flag, const QString& command) {
    m_flagToggled[int(flag)] = true;
    sendCommandnoResponse(command);
    // What the radio showed before the switch agrees with nothing after it.
    m_lastIcon.clear();
    m_lastDisplay.clear();
}

std::optional<bool> RFWizardEngine::setupRead(Flag flag, bool wanted) {
    const std::optional<bool> now = ReadKnown(flag);
    // A lost line is the step's own failure (the page says so); a radio that answers but
    // not readably stops the set-up here, before anything is measured on the switch.
    if (!now && !m_unread && !m_restoring && !port().LineLost()) {
        m_unread = flag;
        m_unreadWanted = wanted;
        m_unreadShown.reset();
    }
    return now;
}

bool RFWizardEngine::setFlag(Flag flag, bool wanted, const QString& log, const QString& command) {
    const std::optional<bool> now = setupRead(flag, wanted);
    if (!now)
        return false; // no valid answer: the switch stays as it is
    if (*now == wanted)
        return true;
    if (m_fCalibrating && !log.isEmpty())
        AppendText(log);
    toggleSwitch(flag, command);
    return !port().LineLost();
}

void RFWizardEngine::SetVfoBDisplayNormal() {
    method("SetVfoBDisplayNormal");
    sendCommandnoResponse(QStringLiteral("DB00;"));
}
bool RFWizardEngine::SetBSetOff() {
    method("SetBSetOff");
    return setFlag(Flag::Bset, false, QString(), QStringLiteral("SWH11;"));
}
bool RFWizardEngine::SetBSetOn() {
    method("SetBSetOn");
    return setFlag(Flag::Bset, true, QString(), QStringLiteral("SWH11;"));
}
void RFWizardEngine::SetSubRxOff() {
    method("SetSubRxOff");
    readRecordSet(QStringLiteral("Turning sub receiver off"), QStringLiteral("SB;"), QStringLiteral("SB0;"),
                  QStringLiteral("SB0;SB;"), m_strOriginalSubRx);
}
void RFWizardEngine::SetSubRxOn() {
    method("SetSubRxOn");
    readRecordSet(QStringLiteral("Turning sub receiver on"), QStringLiteral("SB;"), QStringLiteral("SB1;"),
                  QStringLiteral("SB1;SB;"), m_strOriginalSubRx);
}
void RFWizardEngine::UnLinkVFO() {
    method("UnLinkVFO");
    readRecordSet(QStringLiteral("Unlinking VFOs"), QStringLiteral("LN;"), QStringLiteral("LN0;"),
                  QStringLiteral("LN0;LN;"), m_strOriginalLinkVfo);
}
void RFWizardEngine::SetAntenna1() {
    method("SetAntenna1");
    readRecordSet(QStringLiteral("Selecting Antenna 1"), QStringLiteral("AN;"), QStringLiteral("AN1;"),
                  QStringLiteral("AN1;AN;"), m_strOriginalAntenna);
}
void RFWizardEngine::SetAtuBypass() {
    method("SetAtuBypass");
    setFlag(Flag::Atu, false, QStringLiteral("Setting ATU to bypass"), QStringLiteral("SWH19;"));
}
void RFWizardEngine::SetRxAntennaOff() {
    method("SetRxAntennaOff");
    setFlag(Flag::RxAntenna, false, QStringLiteral("Turning Rx Antenna off"), QStringLiteral("SWT25;"));
}
void RFWizardEngine::SetMainSubModeCW() {
    method("SetMainSubModeCW");
    readRecordSet(QStringLiteral("Setting mode to CW"), sub("MD;", "MD$;"), sub("MD3;", "MD$3;"),
                  sub("MD3;MD;", "MD$3;MD$;"),
                  IsCalibratingMain() ? m_strOriginalMainMode : m_strOriginalSubMode);
}
void RFWizardEngine::SetMainSubSquelchOff() {
    method("SetMainSubSquelchOff");
    readRecordSet(QStringLiteral("Turning squelch off"), sub("SQ;", "SQ$;"), sub("SQ000;", "SQ$000;"),
                  sub("SQ000;SQ;", "SQ$000;SQ$;"),
                  IsCalibratingMain() ? m_strOriginalMainSquelch : m_strOriginalSubSquelch);
}
void RFWizardEngine::SetMainSubPreampOff() {
    method("SetMainSubPreampOff");
    readRecordSet(QStringLiteral("Turning Preamplifier off"), sub("PA;", "PA$;"), sub("PA0;", "PA$0;"),
                  sub("PA0;PA;", "PA$0;PA$;"),
                  IsCalibratingMain() ? m_strOriginalMainPreamp : m_strOriginalSubPreamp);
}
void RFWizardEngine::SetMainSubAttenuatorOff() {
    method("SetMainSubAttenuatorOff");
    readRecordSet(QStringLiteral("Turning Attenuator off"), sub("RA;", "RA$;"), sub("RA00;", "RA$00;"),
                  sub("RA00;RA;", "RA$00;RA$;"),
                  IsCalibratingMain() ? m_strOriginalMainAttenuator : m_strOriginalSubAttenuator);
}
void RFWizardEngine::SetMainSubFilterWidth100() {
    method("SetMainSubFilterWidth100");
    readRecordSet(QStringLiteral("Setting Filter Width to 100 Hertz"), sub("FW;", "FW$;"),
                  sub("FW0010;", "FW$0010;"), sub("FW0010;FW;", "FW$0010;FW$;"),
                  IsCalibratingMain() ? m_strOriginalMainFilterWidth : m_strOriginalSubFilterWidth);
}
void RFWizardEngine::SetMainSubRfGainMax() {
    method("SetMainSubRfGainMax");
    readRecordSet(QStringLiteral("Setting RF Gain to maximum"), sub("RG;", "RG$;"), QString(),
                  sub("RG250;RG;", "RG$250;RG$;"),
                  IsCalibratingMain() ? m_strOriginalMainRFGain : m_strOriginalSubRFGain, true);
}
void RFWizardEngine::SetMainSubPreampOn() {
    method("SetMainSubPreampOn");
    readRecordSet(QStringLiteral("Turning Preamplifier on"), sub("PA;", "PA$;"), sub("PA1;", "PA$1;"),
                  sub("PA1;PA;", "PA$1;PA$;"),
                  IsCalibratingMain() ? m_strOriginalMainPreamp : m_strOriginalSubPreamp);
}
void RFWizardEngine::SetMainSubAttenuatorOn() {
    method("SetMainSubAttenuatorOn");
    readRecordSet(QStringLiteral("Turning Attenuator on"), sub("RA;", "RA$;"), sub("RA01;", "RA$01;"),
                  sub("RA01;RA;", "RA$01;RA$;"),
                  IsCalibratingMain() ? m_strOriginalMainAttenuator : m_strOriginalSubAttenuator);
}
void RFWizardEngine::SetMainNrOff() {
    method("SetMainNrOff");
    // "SWT34;" switches the noise reduction of the receiver BSET names.
    if (SetBSetOff()) {
        method("SetMainNrOff");
        setFlag(Flag::MainNr, false, QStringLiteral("Turning Noise Reduction off"), QStringLiteral("SWT34;"));
    }
}
void RFWizardEngine::SetNotchOff() {
    method("SetNotchOff");
    setFlag(Flag::Notch, false, QStringLiteral("Turning Notch off"), QStringLiteral("SWT32;"));
}
void RFWizardEngine::SetCWTuningOn() {
    method("SetCWTuningOn");
    setFlag(Flag::CwTune, true, QStringLiteral("Turning CW Tune on"), QStringLiteral("SWT40;"));
}
void RFWizardEngine::SetCWTuningOff() {
    method("SetCWTuningOff");
    setFlag(Flag::CwTune, false, QStringLiteral("Turning CW Tune off"), QStringLiteral("SWT40;"));
}
void RFWizardEngine::SetSubRxAntennaMain() {
    method("SetSubRxAntennaMain");
    if (setupRead(Flag::SubRxAntennaMain, true) != false)
        return; // on already, or not known
    if (ReadKnown(Flag::SubRx) != true)
        SetSubRxOn();
    // Without BSET the same switch would change the main receiver's antenna.
    if (!SetBSetOn())
        return;
    method("SetSubRxAntennaMain");
    toggleSwitch(Flag::SubRxAntennaMain, QStringLiteral("SWT26;"));
}
void RFWizardEngine::SetSubNrOff() {
    method("SetSubNrOff");
    if (setupRead(Flag::SubRxNr, false) != true)
        return;
    if (!SetBSetOn())
        return;
    method("SetSubNrOff");
    toggleSwitch(Flag::SubRxNr, QStringLiteral("SWT34;"));
}
void RFWizardEngine::SetTxTest() {
    method("SetTxTest");
    m_txTest = ReadKnown(Flag::TxTest);
    if (m_txTest != false)
        return; // on already, or not known: nothing is pressed on a read that tells nothing
    sendCommandnoResponse(QStringLiteral("SWH18;"));
    // Confirmed only by a read that shows it; the radio is given a moment to switch.
    for (int attempt = 0; attempt < 3 && m_txTest != true && !port().LineLost(); ++attempt) {
        pause(timing.settleMs);
        m_txTest = ReadKnown(Flag::TxTest);
    }
    if (port().LineLost())
        m_txTest.reset();
}

void RFWizardEngine::CheckSwitchesForMeasuring() {
    method("CheckSwitchesForMeasuring");
    const bool main = IsCalibratingMain();
    const std::pair<Flag, bool> needed[] = {
        {Flag::Bset, false},    {Flag::SubRx, !main}, {Flag::SubRxAntennaMain, true},
        {Flag::SubRxNr, false}, {Flag::Atu, false},   {Flag::RxAntenna, false},
        {Flag::MainNr, false},  {Flag::Notch, false}, {Flag::CwTune, false}};
    const QString icon = agreedAnswer(true, IconFlags);
    const QString display = agreedAnswer(false, DisplayFlags);
    if (port().LineLost())
        return; // the run's own failure: the line, not a switch
    for (const auto& [flag, wanted] : needed) {
        const bool mainOnly = flag == Flag::MainNr || flag == Flag::Notch;
        const bool subOnly = flag == Flag::SubRxAntennaMain || flag == Flag::SubRxNr;
        if ((mainOnly && !main) || (subOnly && main))
            continue;
        const std::optional<bool> shown = FlagIn(place(flag).icon ? icon : display, flag);
        if (shown != wanted) {
            m_unread = flag;
            m_unreadWanted = wanted;
            m_unreadShown = shown;
            return;
        }
    }
}

QString RFWizardEngine::UnreadText(bool calibrate) const {
    if (!m_unread)
        return QString();
    const QString again = calibrate ? QStringLiteral("Calibrate") : QStringLiteral("Next");
    const QString stopped = calibrate ? QStringLiteral("so it measured nothing")
                                      : QStringLiteral("so it stopped setting up the Z6 for the calibration");
    const SetupWords& w = setupWords(*m_unread);
    const QString name = QString::fromLatin1(w.name);
    const QString wanted = QString::fromLatin1(m_unreadWanted ? w.on : w.off);
    QString todo = setTo(w, wanted);
    todo[0] = todo.at(0).toUpper();
    todo +=
        QStringLiteral(" on the Z6 as this step needs it, then click ") + again + QStringLiteral(" again.");
    if (!m_unreadShown)
        return QStringLiteral("RF Gain Calibration could not read ") + name +
               QStringLiteral(" from the Z6 (its status answer came damaged or not at all), ") + stopped +
               QStringLiteral(". ") + todo;
    return QStringLiteral("RF Gain Calibration found that the Z6 shows ") + name + QLatin1Char(' ') +
           QString::fromLatin1(*m_unreadShown ? w.on : w.off) +
           QStringLiteral(", but the calibration needs ") +
           (name.startsWith(QLatin1String("the ")) ? QStringLiteral("it") : name) + QLatin1Char(' ') +
           wanted + QStringLiteral(", ") + stopped + QStringLiteral(". ") + todo;
}

// ---- Restore ------------------------------------------------------------------------------

// A setting the set-up read: sent back as recorded ("MD$1;MD$;"), and back when the radio
// answers the read with the value sent. `words` names it for the report.
void RFWizardEngine::restoreSetting(QString& field, const SettingWords& words) {
    const auto recorded = m_recorded.constFind(&field);
    if (recorded == m_recorded.constEnd())
        return; // never read: the wizard did not set it
    const QString name = QString::fromLatin1(words.name), wizards = QString::fromLatin1(words.wizards);
    if (!recorded->known) {
        if (recorded->changed)
            m_notKnown << item(name, wizards, QString());
        return;
    }
    const int end = field.indexOf(QLatin1Char(';'));
    const QString text = field.left(end + 1), read = field.mid(end + 1);
    const QString digits = text.mid(read.size() - 1, text.size() - read.size());
    putBack(text, read, recorded->changed ? item(name, wizards, words.earlier(digits)) : QString());
}

// Sends `text` and then `read`; a reply other than `text` leaves `what` (when it names
// something the wizard changed) among the settings not back.
void RFWizardEngine::putBack(const QString& text, const QString& read, const QString& what) {
    const QString reply = LastReply(sendCommandgetResponse(text + read), read.chopped(1));
    if (!what.isEmpty() && reply.compare(text, Qt::CaseInsensitive) != 0)
        m_notPutBack << what;
}

void RFWizardEngine::restoreFlag(Flag flag, const char* command, const std::function<bool()>& ready) {
    const std::optional<bool> original = m_originalFlag[int(flag)];
    if (!original)
        return; // never read: the wizard never pressed it
    const std::optional<bool> now = ReadKnown(flag);
    if (!now || *now == *original)
        return;
    if (ready && !ready())
        return;
    toggleSwitch(flag, QString::fromLatin1(command));
    pause(timing.settleMs);
}

void RFWizardEngine::checkSwitches() {
    m_strIconDataResponse = agreedAnswer(true, IconFlags);
    m_strVfoADisplayResponse = agreedAnswer(false, DisplayFlags);
    for (Flag flag : ReportOrder) {
        const int i = int(flag);
        if (!m_flagToggled[i])
            continue;
        if (!m_originalFlag[i])
            m_notKnown << switchItem(flag, std::nullopt);
        else if (FlagIn(place(flag).icon ? m_strIconDataResponse : m_strVfoADisplayResponse, flag) !=
                 m_originalFlag[i])
            m_notPutBack << switchItem(flag, m_originalFlag[i]);
    }
}

bool RFWizardEngine::restorePass() {
    m_notPutBack.clear();
    m_notKnown.clear();
    bool lost = false;
    // Each item is a step of its own: its first exchange opens a line cut before it again.
    auto step = [&lost](const std::function<void()>& work) {
        const RadioGuard::Step itemStep;
        work();
        lost |= itemStep.lineLost();
    };
    if (!m_fRestoreRequired) {
        // Closed before any set-up: the opening changed only the command set.
        step([this] { putBackCommandSet(); });
        return lost;
    }
    method("BeginRestore");
    // BSET brought where a switch it redirects needs it; false when its state is not known.
    auto bsetTo = [this](bool on) {
        return [this, on] {
            const std::optional<bool> bset = ReadKnown(Flag::Bset);
            if (!bset)
                return false;
            if (*bset != on) {
                toggleSwitch(Flag::Bset, QStringLiteral("SWH11;"));
                pause(timing.settleMs);
            }
            return true;
        };
    };
    auto setting = [&](QString& field, SettingWords words) {
        step([this, &field, words] { restoreSetting(field, words); });
    };
    auto flag = [&](Flag f, const char* command, std::function<bool()> ready = {}) {
        step([this, f, command, ready] { restoreFlag(f, command, ready); });
    };
    flag(Flag::Atu, "SWH19;");
    setting(m_strOriginalMainAttenuator, {"main receiver attenuator", nullptr, onOff});
    setting(m_strOriginalSubAttenuator, {"sub receiver attenuator", nullptr, onOff});
    flag(Flag::CwTune, "SWT40;");
    setting(m_strOriginalMainFilterWidth, {"main receiver filter width", "100 Hz", width});
    setting(m_strOriginalSubFilterWidth, {"sub receiver filter width", "100 Hz", width});
    setting(m_strOriginalMainMode, {"main receiver mode", "CW", mode});
    setting(m_strOriginalSubMode, {"sub receiver mode", "CW", mode});
    setting(m_strOriginalMainPreamp, {"main receiver preamplifier", nullptr, onOff});
    setting(m_strOriginalSubPreamp, {"sub receiver preamplifier", nullptr, onOff});
    setting(m_strOriginalMainRFGain, {"main receiver RF gain", "maximum", number});
    setting(m_strOriginalSubRFGain, {"sub receiver RF gain", "maximum", number});
    setting(m_strOriginalMainSquelch, {"main receiver squelch", "open", number});
    setting(m_strOriginalSubSquelch, {"sub receiver squelch", "open", number});
    flag(Flag::Notch, "SWT32;");
    flag(Flag::SubRxNr, "SWT34;", bsetTo(true));
    step([this] { SetBSetOff(); });
    method("BeginRestore");
    flag(Flag::MainNr, "SWT34;", bsetTo(false));
    flag(Flag::SubRxAntennaMain, "SWT26;", [this, bsetOn = bsetTo(true)] {
        const std::optional<bool> sub = ReadKnown(Flag::SubRx);
        if (!sub)
            return false;
        if (!*sub) {
            toggleSwitch(Flag::SubRx, QStringLiteral("SWT48;"));
            pause(timing.settleMs);
        }
        return bsetOn();
    });
    setting(m_strOriginalSubRx, {"sub receiver", nullptr, onOff});
    setting(m_strOriginalLinkVfo, {"VFO link", "unlinked", link});
    flag(Flag::Bset, "SWH11;");
    setting(m_strOriginalAntenna, {"antenna", "ANT1", antenna});
    flag(Flag::RxAntenna, "SWT25;");
    // The status reads of the check are the extended command set's: before it is left.
    step([this] { checkSwitches(); });
    if (!m_strAutoInfoRestore.isEmpty())
        step([this] {
            putBack(m_strAutoInfoRestore, QStringLiteral("AI;"),
                    item(QStringLiteral("automatic information to the serial line"), QString(),
                         autoInfo(m_strAutoInfoRestore.mid(2, m_strAutoInfoRestore.size() - 3))));
        });
    step([this] { putBackCommandSet(); });
    return lost;
}

bool RFWizardEngine::radioAnswers(const QString& command, const QString& expected, bool& lineDown,
                                  int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0)
            pause(timing.replyTimeoutMs); // what the reply would have taken: the cable's time to come back
        const RadioGuard::Step step;
        const QString reply = LastReply(sendCommandgetResponse(command), expected.left(2));
        lineDown = step.lineLost();
        if (!lineDown)
            return expected.size() > 2 ? reply.compare(expected, Qt::CaseInsensitive) == 0
                                       : IsSingleReply(reply, expected + QLatin1Char(';'));
    }
    return false;
}

void RFWizardEngine::BeginRestore() {
    if (onRestoring)
        onRestoring();
    m_restoreLineLost = m_restoreLineDown = false;
    const RadioGuard::Step restore;
    m_restoring = true;
    if (restorePass()) {
        m_restoreLineLost = true;
        // The line may come back before the restore's end (a cable plugged in again gets a
        // few tries' time): once the radio answers again, the whole restore runs once more,
        // in the extended command set its reads need. Every item reads before it changes
        // anything, so what already went back stays back, and a switch or BSET that an item
        // cut short left half way is brought where it belongs.
        bool down = false;
        if (radioAnswers(QStringLiteral("Z61;Z6;"), QStringLiteral("Z61;"), down, 3) && restorePass())
            radioAnswers(QStringLiteral("Z6;"), QStringLiteral("Z6"), down, 1);
        m_restoreLineDown = down;
    }
    m_restoring = false;
}

void RFWizardEngine::putBackCommandSet() {
    if (!m_strZ6Restore.isEmpty()) {
        const QString digits = m_strZ6Restore.mid(2, m_strZ6Restore.size() - 3);
        putBack(
            m_strZ6Restore, QStringLiteral("Z6;"),
            item(QStringLiteral("command set for programs on the serial line"), QStringLiteral("extended"),
                 digits == QLatin1String("0") ? QStringLiteral("normal") : QStringLiteral("Z6") + digits));
    } else if (m_recorded.contains(&m_strZ6Restore)) {
        m_notKnown << item(QStringLiteral("command set for programs on the serial line"),
                           QStringLiteral("extended"), QString());
    }
}

QString RFWizardEngine::RestoreReport() const {
    if (m_notPutBack.isEmpty() && m_notKnown.isEmpty())
        return QString();
    QString text = QStringLiteral("RF Gain Calibration could not put every setting of the Z6 back.");
    if (m_restoreLineDown)
        text += QStringLiteral(" The serial line to the Z6 was lost while the wizard put the settings back, "
                               "and it is still down: check the cable.");
    else if (m_restoreLineLost)
        text += QStringLiteral(" The serial line to the Z6 was lost while the wizard put the settings back; "
                               "it is back now.");
    auto list = [](const QStringList& items) {
        return QStringLiteral("\n- ") + items.join(QStringLiteral("\n- "));
    };
    if (!m_notPutBack.isEmpty())
        text += QStringLiteral("\n\nThe Z6 may still hold these settings as the wizard set them:") +
                list(m_notPutBack);
    if (!m_notKnown.isEmpty())
        text +=
            QStringLiteral("\n\nThe Z6 did not answer when the wizard read these settings before changing "
                           "them, so their earlier values are unknown and were not put back:") +
            list(m_notKnown);
    return text + QStringLiteral("\n\nCheck these settings on the Z6 and set them as you want them.");
}
