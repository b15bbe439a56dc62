#pragma once
// A transmitter gain engine on a simulated radio: the radio's settings before and after a
// run, the commands it received, and the lines the run wrote.

#include "radio/RadioFixture.h"

#include "calibration/transmitter/TxGainEngine.h"

#include <QSignalSpy>

struct RecordingLog : TxGainEngine::Sink {
    QStringList page, summary;
    int completions = 0;
    void AppendText(const QString& text) override { page << text; }
    void AppendSummaryText(const QString& text) override { summary << text; }
    void NotifyComplete() override { ++completions; }
};

// Everything a run may change and must put back.
struct RadioSettings {
    QByteArray frequency, rit, xit, power, antenna, z4, z6, autoInfo, vfoBDisplay, testMode, vfoDisplay;
    int techMode = 0, txAlc = 0, transverter = 0, tunePower = 0, tuner = 0, menu = 0;
    bool tuning = false;
    static RadioSettings of(const SimRadio& r) {
        RadioSettings s;
        s.frequency = r.txcal.frequency;
        s.rit = r.txcal.rit;
        s.xit = r.txcal.xit;
        s.power = r.txcal.power;
        s.antenna = QByteArray::number(r.rxcal.antenna);
        s.z4 = r.txcal.z4;
        s.z6 = r.z6Mode;
        s.autoInfo = r.autoInfo;
        s.vfoBDisplay = r.rxcal.vfoBDisplay;
        s.testMode = r.testMode;
        s.vfoDisplay = r.vfoDisplay;
        s.techMode = r.txcal.techMode;
        s.txAlc = r.txcal.txAlc;
        s.transverter = r.txcal.transverter;
        s.tunePower = r.menus.value(58).parameter;
        s.tuner = r.menus.value(23).parameter;
        s.menu = r.menu;
        s.tuning = r.txcal.tuning;
        return s;
    }
    QString describe() const {
        return QStringLiteral("FA%1 RT%2 XT%3 PC%4 AN%5 Z4%6 Z6%7 AI%8 DB%9 TT%10 tech%11 alc%12 xvtr%13 "
                              "tunepower%14 tuner%15 menu%16 tuning%17 display %18")
            .arg(QString::fromLatin1(frequency), QString::fromLatin1(rit), QString::fromLatin1(xit),
                 QString::fromLatin1(power), QString::fromLatin1(antenna), QString::fromLatin1(z4),
                 QString::fromLatin1(z6), QString::fromLatin1(autoInfo), QString::fromLatin1(vfoBDisplay))
            .arg(QString::fromLatin1(testMode))
            .arg(techMode)
            .arg(txAlc)
            .arg(transverter)
            .arg(tunePower)
            .arg(tuner)
            .arg(menu)
            .arg(tuning)
            .arg(QString::fromLatin1(vfoDisplay.toHex()));
    }
};

// Keeps every byte and hands on whole commands, except the first `count` commands equal
// to `command`, which the radio never hears.
inline SimRadio::RawReceiver deafTo(const QByteArray& command, int count) {
    auto buffer = std::make_shared<QByteArray>();
    auto left = std::make_shared<int>(count);
    return [=](SimRadio& r, quint8 byte, SimOutput& out) {
        *buffer += char(byte);
        if (byte != ';')
            return true;
        const QByteArray cmd = *buffer;
        buffer->clear();
        if (cmd == command && *left > 0) {
            --*left;
            return true;
        }
        r.dispatch(cmd, out);
        return true;
    };
}

struct TxCalFixture {
    RadioFixture f;
    RecordingLog log;
    std::unique_ptr<TxGainEngine> engine;
    RadioSettings before;
    // Scales every wait of the engine. Runs that count commands exactly keep a reply wait
    // that a loaded machine cannot miss; the others go faster.
    double scale = 0.02;

    // A radio whose every setting differs from what the calibration needs (so that each is
    // kept, changed and put back), changed further by `setup`.
    template <class F> bool start(F setup, const QByteArray& options = "OM-APXSR---------;") {
        SerialPortService::SetWaitScaleForTests(scale);
        SerialPortService::SetAnswerMarginForTests(0); // the simulated radio answers at once
        Globals::TimeIntervalMinimum = 10;
        Globals::TimeIntervalRetry = 300;
        Globals::TimeIntervalPowerSample = 100;
        RadioFixture::setMain();
        const bool ok = f.start([&](SimRadio& r) {
            r.autoInfo = "2";
            r.rxcal.antenna = 2;
            r.optionString = options;
            setup(r);
        });
        if (!ok)
            return false;
        engine = std::make_unique<TxGainEngine>(&log);
        engine->m_strOptions = QString::fromLatin1(options);
        before = f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); });
        f.radio->clearReceived();
        return true;
    }
    bool start() {
        return start([](SimRadio&) {});
    }
    // Runs one calibration to its end; false when it did not end in `ms`.
    bool run(int kind, int antenna = 1, int ms = 60000) {
        engine->StartCalibrate(kind, antenna);
        QElapsedTimer t;
        t.start();
        while (engine->Running() && t.elapsed() < ms)
            QTest::qWait(5);
        return !engine->Running();
    }
    RadioSettings now() {
        return f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); });
    }
    // The commands the radio received, in order.
    QStringList commands() const {
        QStringList list;
        for (const QByteArray& c : f.radio->receivedBytes().split(';'))
            if (!c.isEmpty())
                list << QString::fromLatin1(c) + QLatin1Char(';');
        return list;
    }
};

#define COMPARE_SETTINGS(a, b) QCOMPARE((a).describe(), (b).describe())
