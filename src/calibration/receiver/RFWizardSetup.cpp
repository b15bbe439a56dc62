// The receiver wizard's opening, its status tests, the set-up of a receiver for measuring
// and the restore of every setting it changed. A status read without a valid reply decides
// no toggle; a set-up read without one leaves its setting unknown (never a restore text);
// the restore runs each item in a step of its own, so a line cut before it or in an earlier
// item is opened again and every item gets its chance; what is not back is said in words.

#include "calibration/receiver/RFWizardEngine.h"

#include "radio/PromIO.h"
#include "radio/RadioGuard.h"

namespace {

RadioLine& port() {
    return RadioGuard::HeldLine();
}

using Flag = RFWizardEngine::Flag;

// Where a switch shows in the status replies, and its name in the restore's report (none:
// the restore does not put it back by a toggle).
struct FlagPlace {
    bool icon;    // "IC;", else "DS;"
    int position; // character of the reply, from 1
    int mask;
    bool any; // any bit of the mask, else all
    const char* name;
};

const FlagPlace& place(Flag flag) {
    static const FlagPlace places[RFWizardEngine::FlagCount] = {
        {true, 3, 0x40, false, "BSET"},
        {true, 3, 0x20, false, nullptr}, // TX TEST: the user turns it off after the wizard
        {true, 4, 0x01, false, nullptr}, // the sub receiver: put back by its "SB" text
        {true, 4, 0x08, false, "sub receiver on the main antenna"},
        {true, 7, 0x04, false, "sub receiver noise reduction (off)"},
        {false, 12, 0x08, false, "CW tune"},
        {false, 12, 0x04, false, "main receiver noise reduction (off)"},
        {false, 12, 0x03, true, "notch (off)"},
        {false, 12, 0x20, false, "RX antenna (off)"},
        {false, 12, 0x10, false, "antenna tuner (bypassed)"},
    };
    return places[int(flag)];
}

// The switches in the order the report names them.
constexpr Flag ReportOrder[] = {
    Flag::Atu,  Flag::CwTune,           Flag::Notch,    Flag::SubRxNr, Flag::MainNr,
    Flag::Bset, Flag::SubRxAntennaMain, Flag::RxAntenna};

QString name(const char* text) {
    return QString::fromLatin1(text);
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
            m_strIconDataResponse = LastReply(sendCommandgetResponse(entry), QStringLiteral("IC"));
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
    m_strIconDataResponse = LastReply(sendCommandgetResponse(QStringLiteral("IC;")), QStringLiteral("IC"));
}

void RFWizardEngine::GetVfoADisplay() {
    m_strVfoADisplayResponse = LastReply(sendCommandgetResponse(QStringLiteral("DS;")), QStringLiteral("DS"));
}

// One whole answer: "IC" and five flag bytes, or "DS", eight display characters and two
// status bytes, then ";". Every flag byte has bit 7 set, which a byte of line noise or a
// reply of another command need not have.
std::optional<bool> RFWizardEngine::FlagIn(const QString& reply, Flag flag) {
    const FlagPlace& p = place(flag);
    const int size = p.icon ? 8 : 13;
    if (reply.size() != size || !reply.startsWith(p.icon ? QLatin1String("IC") : QLatin1String("DS")) ||
        !reply.endsWith(QLatin1Char(';')) || reply.count(QLatin1Char(';')) != 1)
        return std::nullopt;
    for (int i = p.icon ? 2 : 11; i < size - 1; ++i)
        if (!(reply.at(i).unicode() & 0x80))
            return std::nullopt;
    const int code = reply.at(p.position - 1).unicode();
    return p.any ? (code & p.mask) != 0 : (code & p.mask) == p.mask;
}

std::optional<bool> RFWizardEngine::ReadFlag(Flag flag) {
    if (place(flag).icon)
        getIconData();
    else
        GetVfoADisplay();
    const std::optional<bool> state =
        FlagIn(place(flag).icon ? m_strIconDataResponse : m_strVfoADisplayResponse, flag);
    const int i = int(flag);
    if (state && !m_restoring && !m_flagToggled[i] && !m_originalFlag[i])
        m_originalFlag[i] = state;
    return state;
}

bool RFWizardEngine::IsBSetOn() {
    return ReadFlag(Flag::Bset).value_or(false);
}
bool RFWizardEngine::IsTxTest() {
    return ReadFlag(Flag::TxTest).value_or(false);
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
}

bool RFWizardEngine::setFlag(Flag flag, bool wanted, const QString& log, const QString& command) {
    const std::optional<bool> now = ReadFlag(flag);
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
    if (ReadFlag(Flag::SubRxAntennaMain) != false)
        return; // on already, or not known
    if (ReadFlag(Flag::SubRx) != true)
        SetSubRxOn();
    // Without BSET the same switch would change the main receiver's antenna.
    if (!SetBSetOn())
        return;
    method("SetSubRxAntennaMain");
    toggleSwitch(Flag::SubRxAntennaMain, QStringLiteral("SWT26;"));
}
void RFWizardEngine::SetSubNrOff() {
    method("SetSubNrOff");
    if (ReadFlag(Flag::SubRxNr) != true)
        return;
    if (!SetBSetOn())
        return;
    method("SetSubNrOff");
    toggleSwitch(Flag::SubRxNr, QStringLiteral("SWT34;"));
}
void RFWizardEngine::SetTxTest() {
    if (ReadFlag(Flag::TxTest) == false)
        sendCommandnoResponse(QStringLiteral("SWH18;"));
}

// ---- Restore ------------------------------------------------------------------------------

// A setting the set-up read: sent back as recorded ("MD$1;MD$;"), and back when the radio
// answers the read with the value sent.
void RFWizardEngine::restoreSetting(QString& field, const QString& what) {
    const auto recorded = m_recorded.constFind(&field);
    if (recorded == m_recorded.constEnd())
        return; // never read: the wizard did not set it
    if (!recorded->known) {
        if (recorded->changed)
            m_notKnown << what;
        return;
    }
    const int end = field.indexOf(QLatin1Char(';'));
    putBack(field.left(end + 1), field.mid(end + 1), recorded->changed ? what : QString());
}

// Sends `text` and then `read`; a reply other than `text` leaves `what` (when it names
// something the wizard changed) among the settings not back.
void RFWizardEngine::putBack(const QString& text, const QString& read, const QString& what) {
    const RadioGuard::Step step;
    const QString reply = LastReply(sendCommandgetResponse(text + read), read.chopped(1));
    if (!what.isEmpty() && reply.compare(text, Qt::CaseInsensitive) != 0)
        m_notPutBack << what;
}

void RFWizardEngine::restoreFlag(Flag flag, const char* command, const std::function<bool()>& ready) {
    const RadioGuard::Step step;
    const std::optional<bool> original = m_originalFlag[int(flag)];
    if (!original)
        return; // never read: the wizard never pressed it
    const std::optional<bool> now = ReadFlag(flag);
    if (!now || *now == *original)
        return;
    if (ready && !ready())
        return;
    toggleSwitch(flag, QString::fromLatin1(command));
    pause(timing.settleMs);
}

void RFWizardEngine::checkSwitches() {
    const RadioGuard::Step step;
    getIconData();
    GetVfoADisplay();
    for (Flag flag : ReportOrder) {
        const int i = int(flag);
        if (!m_flagToggled[i])
            continue;
        const QString what = name(place(flag).name);
        if (!m_originalFlag[i])
            m_notKnown << what;
        else if (FlagIn(place(flag).icon ? m_strIconDataResponse : m_strVfoADisplayResponse, flag) !=
                 m_originalFlag[i])
            m_notPutBack << what;
    }
}

void RFWizardEngine::BeginRestore() {
    if (onRestoring)
        onRestoring();
    m_notPutBack.clear();
    m_notKnown.clear();
    m_restoreLineLost = false;
    if (!m_fRestoreRequired) {
        // Closed before any set-up: the opening changed only the command set.
        const RadioGuard::Step restore;
        putBackCommandSet();
        m_restoreLineLost = restore.lineLost();
        return;
    }
    method("BeginRestore");
    const RadioGuard::Step restore;
    m_restoring = true;
    // BSET brought where a switch it redirects needs it; false when its state is not known.
    auto bsetTo = [this](bool on) {
        return [this, on] {
            const std::optional<bool> bset = ReadFlag(Flag::Bset);
            if (!bset)
                return false;
            if (*bset != on) {
                toggleSwitch(Flag::Bset, QStringLiteral("SWH11;"));
                pause(timing.settleMs);
            }
            return true;
        };
    };
    restoreFlag(Flag::Atu, "SWH19;");
    restoreSetting(m_strOriginalMainAttenuator, QStringLiteral("main receiver attenuator"));
    restoreSetting(m_strOriginalSubAttenuator, QStringLiteral("sub receiver attenuator"));
    restoreFlag(Flag::CwTune, "SWT40;");
    restoreSetting(m_strOriginalMainFilterWidth, QStringLiteral("main receiver filter width (100 Hz)"));
    restoreSetting(m_strOriginalSubFilterWidth, QStringLiteral("sub receiver filter width (100 Hz)"));
    restoreSetting(m_strOriginalMainMode, QStringLiteral("main receiver mode (CW)"));
    restoreSetting(m_strOriginalSubMode, QStringLiteral("sub receiver mode (CW)"));
    restoreSetting(m_strOriginalMainPreamp, QStringLiteral("main receiver preamplifier"));
    restoreSetting(m_strOriginalSubPreamp, QStringLiteral("sub receiver preamplifier"));
    restoreSetting(m_strOriginalMainRFGain, QStringLiteral("main receiver RF gain (maximum)"));
    restoreSetting(m_strOriginalSubRFGain, QStringLiteral("sub receiver RF gain (maximum)"));
    restoreSetting(m_strOriginalMainSquelch, QStringLiteral("main receiver squelch (open)"));
    restoreSetting(m_strOriginalSubSquelch, QStringLiteral("sub receiver squelch (open)"));
    restoreFlag(Flag::Notch, "SWT32;");
    restoreFlag(Flag::SubRxNr, "SWT34;", bsetTo(true));
    {
        const RadioGuard::Step step;
        SetBSetOff();
    }
    method("BeginRestore");
    restoreFlag(Flag::MainNr, "SWT34;", bsetTo(false));
    restoreFlag(Flag::SubRxAntennaMain, "SWT26;", [this, bsetOn = bsetTo(true)] {
        const std::optional<bool> sub = ReadFlag(Flag::SubRx);
        if (!sub)
            return false;
        if (!*sub) {
            toggleSwitch(Flag::SubRx, QStringLiteral("SWT48;"));
            pause(timing.settleMs);
        }
        return bsetOn();
    });
    restoreSetting(m_strOriginalSubRx, QStringLiteral("sub receiver on or off"));
    restoreSetting(m_strOriginalLinkVfo, QStringLiteral("VFO link (unlinked)"));
    restoreFlag(Flag::Bset, "SWH11;");
    restoreSetting(m_strOriginalAntenna, QStringLiteral("antenna (ANT1)"));
    restoreFlag(Flag::RxAntenna, "SWT25;");
    // The status reads of the check are the extended command set's: before it is left.
    checkSwitches();
    if (!m_strAutoInfoRestore.isEmpty())
        putBack(m_strAutoInfoRestore, QStringLiteral("AI;"), QStringLiteral("automatic information (AI)"));
    putBackCommandSet();
    m_restoring = false;
    m_restoreLineLost = restore.lineLost();
}

void RFWizardEngine::putBackCommandSet() {
    const QString commandSet = QStringLiteral("extended command set (Z61)");
    if (!m_strZ6Restore.isEmpty())
        putBack(m_strZ6Restore, QStringLiteral("Z6;"), commandSet);
    else if (m_recorded.contains(&m_strZ6Restore))
        m_notKnown << commandSet;
}

QString RFWizardEngine::RestoreReport() const {
    if (m_notPutBack.isEmpty() && m_notKnown.isEmpty())
        return QString();
    QString text = QStringLiteral("RF Gain Calibration could not put every setting of the Z6 back.");
    if (m_restoreLineLost)
        text += QStringLiteral(" The serial line to the Z6 was lost while the wizard put the settings back.");
    const QString list = QStringLiteral(", ");
    if (!m_notPutBack.isEmpty())
        text += QStringLiteral("\n\nThe Z6 may still hold these settings as the wizard set them:\n") +
                m_notPutBack.join(list) + QLatin1Char('.');
    if (!m_notKnown.isEmpty())
        text +=
            QStringLiteral("\n\nThe Z6 did not answer when the wizard read these settings before changing "
                           "them, so their earlier values are unknown and were not put back:\n") +
            m_notKnown.join(list) + QLatin1Char('.');
    return text + QStringLiteral("\n\nCheck these settings on the Z6 and set them as you want them.");
}
