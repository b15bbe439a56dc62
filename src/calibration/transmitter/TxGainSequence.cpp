// The transmitter gain run's sequence of states, and the settings it keeps and puts back:
// which member holds each kept value, how a value an earlier run left changed is carried
// into the next run, and the one message for what a run could not put back.

#include "calibration/transmitter/TxGainEngine.h"

#include "app/Globals.h"
#include "radio/RadioGuard.h"

// ---- What a run could not put back -----------------------------------------------------

QString TxGainEngine::SettingName(Setting setting) {
    switch (setting) {
    case Antenna:
        return QStringLiteral("antenna");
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
        return QStringLiteral("extended command set");
    case Z4Mode:
        return QStringLiteral("Z4 mode");
    case TechMode:
        return QStringLiteral("tech mode (menu 072)");
    case TxAlc:
        return QStringLiteral("TX ALC (menu 078)");
    case AutoInfo:
        return QStringLiteral("auto-information");
    case SettingCount:
        break;
    }
    return QString();
}

bool TxGainEngine::IsSerialMode(Setting setting) {
    return setting == Z6Mode || setting == Z4Mode || setting == AutoInfo;
}

namespace {

// The digits of a reply "XXnnn;" after its two letters, without leading zeros; empty when
// the reply is not of that shape.
QString ValueDigits(const QString& reply) {
    if (reply.size() < 4 || !reply.endsWith(QLatin1Char(';')))
        return QString();
    const QString digits = reply.mid(2, reply.size() - 3);
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    return ok && v >= 0 ? QString::number(v) : QString();
}

// A menu's display as the radio shows it: the eight display bytes, "@" a blank; empty when
// the display holds a byte that is no plain character.
QString DisplayText(const QString& display) {
    QString text = display.mid(2, 8);
    text.replace(QLatin1Char('@'), QLatin1Char(' '));
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return QString();
    return text.simplified();
}

// The reply as the radio sent it, without its ";": its two letters and a value of digits;
// empty when the reply has no value or is damaged.
QString AnswerText(const QString& reply) {
    if (reply.size() < 4 || !reply.endsWith(QLatin1Char(';')))
        return QString();
    for (int i = 2; i < reply.size() - 1; ++i)
        if (reply.at(i) < QLatin1Char('0') || reply.at(i) > QLatin1Char('9'))
            return QString();
    return reply.left(reply.size() - 1);
}

// The earlier value: in words where what the radio's answer means is known (on, off, the
// menu's display, a connector, a frequency, the two powers of the calibrations), and as
// the radio answered it ("Z41", "MP000") where it is not or where the words leave the
// mode open ("on, AI2"), for the owner to look up or send back;
// empty when the reply gives no value. Nothing is read into an answer whose meaning is not
// known.
QString ValueText(TxGainEngine::Setting setting, const QString& kept) {
    using E = TxGainEngine;
    const auto is = [&kept](const char* reply) {
        return kept.compare(QLatin1String(reply), Qt::CaseInsensitive) == 0;
    };
    const QString answer = AnswerText(kept);
    switch (setting) {
    case E::Antenna:
        return is("AN1;") ? QStringLiteral("ANT1") : is("AN2;") ? QStringLiteral("ANT2") : answer;
    case E::Power:
        return is("PC005;") ? QStringLiteral("5 W") : is("PC050;") ? QStringLiteral("50 W") : answer;
    case E::Frequency: {
        const QString digits = ValueDigits(kept);
        if (digits.isEmpty())
            return QString();
        QString mhz = QString::number(digits.toLongLong() / 1e6, 'f', 6);
        while (mhz.endsWith(QLatin1Char('0')) && mhz.indexOf(QLatin1Char('.')) < mhz.size() - 4)
            mhz.chop(1);
        return mhz + QStringLiteral(" MHz");
    }
    case E::Z6Mode:
        return is("Z61;") ? QStringLiteral("on") : answer;
    case E::AutoInfo: // any mode but "AI0;" sends it, in the radio's mode of that number
        return is("AI0;")         ? QStringLiteral("off")
               : answer.isEmpty() ? QString()
                                  : QStringLiteral("on, ") + answer;
    case E::Transverter:
        return QStringLiteral("nor"); // the one value a run needs and puts back
    case E::TechMode:
    case E::TxAlc:
        return DisplayText(kept);
    case E::Xit:
    case E::Rit:
    case E::Z4Mode:
    case E::Tuner:
    case E::TunePower:
        return answer;
    case E::SettingCount:
        break;
    }
    return QString();
}

} // namespace

QString TxGainEngine::SettingWithValue(Setting setting, const QString& kept) {
    QString name = SettingName(setting);
    const QString value = ValueText(setting, kept);
    if (value.isEmpty())
        return name;
    if (name.endsWith(QLatin1Char(')'))) {
        name.chop(1);
        return name + QStringLiteral(", was ") + value + QLatin1Char(')');
    }
    return name + QStringLiteral(" (was ") + value + QLatin1Char(')');
}

QString TxGainEngine::MayStillTransmitText() {
    return QStringLiteral(
        "The Z6 did not confirm that it stopped transmitting: it may still be transmitting. "
        "Switch it to receive on the radio.");
}

QString TxGainEngine::KeyUpConfirmedText() {
    return QStringLiteral("The Z6 has now confirmed that it stopped transmitting: it is in receive.");
}

bool TxGainEngine::LineLostDuringRun() const {
    return RadioGuard::LinesLost() != m_linesLostAtStart;
}

QString TxGainEngine::LineStateText() const {
    if (RadioGuard::HeldLine().LineLost())
        return QStringLiteral("The serial line to the Z6 is still down.");
    if (LineLostDuringRun())
        return QStringLiteral("The serial line to the Z6 was lost during the calibration and works again.");
    return QString();
}

QString TxGainEngine::KeyUpWarningText() const {
    QString text = MayStillTransmitText();
    if (RadioGuard::HeldLine().LineLost())
        text += QStringLiteral(" The serial line to the Z6 is down.");
    return text + QStringLiteral(" The wizard goes on putting back the Z6's settings and then names any it "
                                 "could not.");
}

QString TxGainEngine::NotPutBackList() const {
    QStringList panel, modes;
    for (const auto& entry : m_unrestored) {
        const Setting setting = Setting(entry.first);
        (IsSerialMode(setting) ? modes : panel) << SettingWithValue(setting, entry.second);
    }
    return (panel + modes).join(QStringLiteral(", "));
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

QString TxGainEngine::PutBackText() const {
    // A run that changed nothing, or stopped before it set the radio up (a refusal: the
    // transverter or amplifier check), must not read as "all is as before the calibration":
    // what an earlier calibration left is still there, and the refusal may just have said so.
    if (m_changed.none())
        return QStringLiteral("The Z6 is in receive; this run changed none of the Z6's settings.");
    if (!m_setupReached)
        return m_keyUpRan ? QStringLiteral("The Z6 is in receive, with its settings as this run found them.")
                          : QStringLiteral("The Z6's settings are as this run found them.");
    return m_keyUpRan ? QStringLiteral("The Z6 is in receive, with its settings as they were before the "
                                       "calibration.")
                      : QStringLiteral("The Z6's settings are back as they were before the calibration.");
}

QString TxGainEngine::RefusedLeftText() const {
    if (m_unrestored.empty())
        return QString();
    return QStringLiteral("This run changed none of the Z6's settings. The last run did not put back ") +
           NotPutBackList() +
           QStringLiteral("; a run that starts while this wizard is open puts them back as they were before "
                          "it.");
}

QString TxGainEngine::ComposeNotPutBackText() const {
    QStringList parts;
    if (m_keyUpUnconfirmed)
        parts << MayStillTransmitText();
    const QString line = LineStateText();
    if (m_unrestored.empty()) {
        if (!parts.isEmpty() && !line.isEmpty())
            parts << line;
        return parts.join(QLatin1Char(' '));
    }
    parts << QStringLiteral("These settings were not put back as they were before the calibration: ") +
                 NotPutBackList() + QLatin1Char('.');
    if (RadioGuard::HeldLine().LineLost())
        parts << QStringLiteral(
            "The serial line to the Z6 is still down: check the cable, then press Calibrate "
            "again while this wizard is open to put them back, or set them on the radio.");
    else if (LineLostDuringRun())
        parts << QStringLiteral("The serial line to the Z6 was lost during the calibration and works again: "
                                "press Calibrate again while this wizard is open to put them back, or set "
                                "them on the radio.");
    else
        parts << QStringLiteral(
            "Press Calibrate again while this wizard is open to put them back, or set them on the radio.");
    // The serial command modes have no place on the panel: the Command Tester sends them.
    QStringList modes, commands;
    for (const auto& entry : m_unrestored)
        if (IsSerialMode(Setting(entry.first)) && !entry.second.isEmpty()) {
            modes << SettingName(Setting(entry.first));
            commands << entry.second;
        }
    if (!modes.isEmpty()) {
        const QString joined = modes.size() == 1 ? modes.first()
                                                 : modes.mid(0, modes.size() - 1).join(QStringLiteral(", ")) +
                                                       QStringLiteral(" and ") + modes.last();
        parts << (modes.size() == 1 ? QStringLiteral("The ") + joined + QStringLiteral(" is a mode")
                                    : QStringLiteral("The ") + joined + QStringLiteral(" are modes")) +
                     QStringLiteral(" of the radio's serial commands, not set on its panel: with this wizard "
                                    "closed, send \"") +
                     commands.join(QString()) + QStringLiteral("\" from the Command Tester tab.");
    }
    return parts.join(QLatin1Char(' '));
}

// ---- The sequence ----------------------------------------------------------------------

void TxGainEngine::add(int first, int last, Step step) {
    for (int s = first; s <= last; ++s) {
        m_steps[s] = step;
        m_firstStates[s] = first;
    }
}

int TxGainEngine::FirstStateOf(int state) const {
    const auto it = m_firstStates.find(state);
    return it != m_firstStates.end() ? it->second : state;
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
        m_warnedKeyUp = false;
        m_keyUpProbeAnswered = false;
        m_restoreAgain = false;
        m_perBandAgainRan = false;
        m_strReenter.clear();
        m_restoring = -1;
        m_changed.reset();
        m_setupReached = false;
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
        // The transverter output an earlier run left on XVTR OUT goes back first: the
        // check below must see the radio's own setting, not the one the wizard left.
        NextState2(m_unrestored.count(Transverter) ? 243 : 1, 153);
    });
    add(243, 246, [this] {
        if (m_stateCurrent == 243)
            Restoring(Transverter);
        ActionSetMenuVfoA(243, QStringLiteral("RestoreZTV6"), QStringLiteral("MN051;"), QStringLiteral("DN;"),
                          QStringLiteral("DS@@@@@NQR"), true);
    });
    addSingle(247, [this] { NextState2(1, 153); });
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
            // No run of this wizard left it so (that one would have been put back above);
            // an earlier calibration that could not finish may have.
            if (StartsWith(m_strOriginalZTV6, QStringLiteral("DS@@@@TEST")))
                AppendText(
                    QStringLiteral("Menu 051 (transverter output) is at TEST: an earlier calibration that "
                                   "could not finish may have left it so. Set menu 051 to \"nor\" on the "
                                   "radio, then press Calibrate again."));
            else
                AppendText(
                    QStringLiteral("Set menu 051 (transverter output) to \"nor\" on the radio, then press "
                                   "Calibrate again."));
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
    addSingle(21, [this] {
        m_setupReached = true;
        NextState(22);
    });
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
        const bool left = m_unrestored.count(Transverter) > 0;
        if (m_restoreAgain ? left : (IsMilliwattCalibration() && IsZTV6Enabled()) || left) {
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
        bool& ran = m_restoreAgain ? m_perBandAgainRan : m_perBandRestoreRan;
        if (!ran && AnyPerBandNotPutBack()) {
            ran = true;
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
    addSingle(168, [this] { NextState(122); });
    // The key-up again, for a radio that came back without confirming receive (ProbeKeyUp),
    // before the item it interrupted.
    add(248, 251, [this] { ActionSetReceive(248, m_keyUpName); });
    addSingle(252, [this] { NextState(m_resumeState); });
    addSingle(122, [this] {
        // A line that came back before the restore ended: the key-up and the items that
        // gave up while it was away are tried once more, each with its value from before
        // the calibration; everything the radio confirmed is left alone.
        if (!m_restoreAgain && LineLostDuringRun() && !RadioGuard::HeldLine().LineLost() &&
            (m_keyUpUnconfirmed || !m_unrestored.empty())) {
            m_restoreAgain = true;
            EmptyPhase1OriginalValues();
            NextState(m_keyUpUnconfirmed ? 189 : 153); // the key-up comes back to 153
            return;
        }
        NextState(121);
    });
    addSingle(121, [this] { Finish(); });
}
