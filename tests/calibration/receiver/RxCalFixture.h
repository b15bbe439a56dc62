#pragma once
// A simulated radio set up away from every state the RF gain wizard aims for, so each
// set-up step and each restore has work to do, and the radio's state as one value to
// compare before and after a flow.

#include "calibration/receiver/RFWizardEngine.h"
#include "radio/RadioFixture.h"

#include <QTest>

#include <memory>

struct RadioSnapshot {
    std::array<SimRadio::RxCal::Receiver, 2> rx;
    int link = 0, antenna = 0;
    std::array<quint8, 5> icon{};
    quint8 display = 0;
    QByteArray autoInfo, z6Mode;

    // Everything the wizard must put back; TX TEST, "TT", "DB", the menu and bank 0x4D are
    // left as the wizard set them.
    static RadioSnapshot of(const SimRadio& r) {
        RadioSnapshot s;
        s.rx = r.rxcal.rx;
        s.link = r.rxcal.link;
        s.antenna = r.rxcal.antenna;
        s.icon = r.rxcal.icon;
        s.icon[0] &= quint8(~SimRadio::RxCal::IcTxTest);
        s.display = r.displayStatus[1];
        s.autoInfo = r.autoInfo;
        s.z6Mode = r.z6Mode;
        return s;
    }
    QString describe() const {
        QString t;
        for (const auto& x : rx)
            t += QStringLiteral("[MD%1 SQ%2 PA%3 RA%4 FW%5 RG%6] ")
                     .arg(x.mode)
                     .arg(x.squelch)
                     .arg(x.preamp)
                     .arg(x.attenuator)
                     .arg(x.filterWidth)
                     .arg(x.rfGain);
        t += QStringLiteral("LN%1 AN%2 IC").arg(link).arg(antenna);
        for (quint8 b : icon)
            t += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0'));
        t += QStringLiteral(" DS %1 AI%2 Z6%3")
                 .arg(display, 2, 16, QLatin1Char('0'))
                 .arg(QString::fromLatin1(autoInfo), QString::fromLatin1(z6Mode));
        return t;
    }
    bool operator==(const RadioSnapshot& o) const {
        auto same = [](const SimRadio::RxCal::Receiver& a, const SimRadio::RxCal::Receiver& b) {
            return a.mode == b.mode && a.squelch == b.squelch && a.preamp == b.preamp &&
                   a.attenuator == b.attenuator && a.filterWidth == b.filterWidth && a.rfGain == b.rfGain;
        };
        return same(rx[0], o.rx[0]) && same(rx[1], o.rx[1]) && link == o.link && antenna == o.antenna &&
               icon == o.icon && display == o.display && autoInfo == o.autoInfo && z6Mode == o.z6Mode;
    }
};

// A radio with every switch the wizard touches on the "wrong" side: sub receiver on with
// its noise reduction, main noise reduction, notch, tuner and receive antenna on, VFOs
// linked, antenna 2, auto-information on.
inline void awkwardRadio(SimRadio& r) {
    using C = SimRadio::RxCal;
    r.rxcal.icon[1] |= C::IcSubOn;
    r.rxcal.icon[4] |= C::IcSubNr;
    r.displayStatus[1] |= C::DsNr | C::DsNotch | C::DsAtu | C::DsRxAnt;
    r.rxcal.link = 1;
    r.rxcal.antenna = 2;
    r.autoInfo = "1";
}

// The radio's answers to "IC;" (five flag bytes) and "DS;" as it would send them now,
// without their ";": for a test's own handler to damage or send whole.
inline QByteArray iconBody(const SimRadio& r) {
    QByteArray reply = "IC";
    for (quint8 b : r.rxcal.icon)
        reply.append(char(b));
    return reply;
}
inline QByteArray displayBody(const SimRadio& r) {
    QByteArray reply = "DS" + r.displayBytes();
    reply.append(char(r.displayStatus[0]));
    reply.append(char(r.displayStatus[1]));
    return reply;
}

// "IC;" and "DS;" answered, while `*damaged`, with the good answer and after it, in the same
// reply, a newer copy that lost its first letter: the newest answer of such a read is
// damaged and an older one would tell the state. Otherwise they are answered as usual.
inline void damagedNewestStatus(SimRadio& r, const std::shared_ptr<bool>& damaged) {
    r.registerCommand("IC;", [damaged](SimRadio& radio, const QByteArray&, SimOutput& out) {
        const QByteArray reply = iconBody(radio) + ';';
        out.send(*damaged ? reply + reply.mid(1) : reply);
        return true;
    });
    r.registerCommand("DS;", [damaged](SimRadio& radio, const QByteArray&, SimOutput& out) {
        const QByteArray reply = displayBody(radio) + ';';
        out.send(*damaged ? reply + reply.mid(1) : reply);
        return true;
    });
}

// Answer time-outs short enough for a silent radio's many retries; the pauses and the
// compute wait are the radio's, which the tests' wait scale shortens (one test keeps all
// of the radio's own).
inline RxCalTiming fastTiming() {
    RxCalTiming t;
    t.replyTimeoutMs = 400;
    t.dspTimeoutMs = 40;
    t.computeSliceMs = 1;
    return t;
}

// A compute wait of about `ms` at the tests' wait scale.
inline int computeWaitLasting(int ms) {
    return int(qint64(ms) * 1000 / qMax(1, RadioLine::ScaledMs(1000)));
}

// Lets the radio take the last bytes written without an answer awaited ("SWT34;", the
// ";" that ends a DSP command) before a test reads its state: every byte the program
// handed to its line taken by the radio, and nothing the radio took left unhandled or
// unanswered.
inline void settle(RadioFixture& f) {
    const bool settled = QTest::qWaitFor([&] { return !f.atWork->busy() && f.radio->waitForIdle(0); }, 10000);
    if (!settled)
        qWarning("The radio still had work in hand after 10 s");
}

inline QString tableHex(const quint8* t, int n = 128) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral("%1").arg(t[i], 2, 16, QLatin1Char('0')).toUpper();
    return s;
}
