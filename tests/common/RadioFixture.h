#pragma once
// The radio fixture of the tests: a simulated radio on a pseudo-terminal opened through the
// program's serial port service, a status sink that records the log, answers for the modal
// boxes through UserDialogs, and Globals at their start values before and after.

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/UserDialogs.h"
#include "common/RadioAtWork.h"
#include "common/ServiceAccess.h"
#include "radio/RadioGuard.h"
#include "radio/SerialPortService.h"

#include "PtyRadio.h"

#include <QStringList>
#include <QTest>

#include <memory>

// The radio's real time-outs for the cases that time them (the tests otherwise run with
// the waits scaled down).
struct RealWaits {
    RealWaits() { SerialPortService::SetWaitScaleForTests(1.0); }
    ~RealWaits() { SerialPortService::SetWaitScaleForTests(-1.0); }
    RealWaits(const RealWaits&) = delete;
    RealWaits& operator=(const RealWaits&) = delete;
};

struct RecordingSink : StatusSink {
    QStringList lines; // messages without their time stamps
    void SetStatus() override { lines << Globals::m_StatusMsg; }
    void ShowLogEnd() override {}
};
using RecordingStatus = RecordingSink;

// A progress window that records what the operation put into it.
struct RecordingProgress : ProgressSink {
    QStringList log;
    QString title;
    QVector<qint64> values, maxima;
    qint64 max = 100, value = 0;
    bool closeEnabled = false;
    bool closeEverEnabled = false;
    int opened = 0, closed = 0; // opened: counted by a test's factory
    bool forgetOnClose = false; // a close ends it as the current sink, as the real window does
    void SetActivityLog(const QString& s) override { log << s; }
    void SetMaximum(qint64 m) override {
        max = m;
        maxima << m;
    }
    void SetValue(qint64 v) override {
        value = v;
        values << v;
    }
    qint64 Maximum() const override { return max; }
    qint64 Value() const override { return value; }
    void SetTitle(const QString& t) override { title = t; }
    void SetCloseEnabled(bool e) override {
        closeEnabled = e;
        closeEverEnabled |= e;
    }
    bool CloseEnabled() const override { return closeEnabled; }
    void Close() override {
        ++closed;
        if (forgetOnClose)
            Progress::Closed(this);
    }
};

struct RadioFixture {
    std::unique_ptr<PtyRadio> radio;
    std::unique_ptr<RadioAtWork> atWork; // the program's waits see the radio at work
    RecordingSink sink;
    RecordingSink& status = sink; // the loader tests' name for it
    QVector<DialogRequest> dialogs;
    int dialogAnswer = 0;
    SerialPortService& port = SerialPortService::instance();
    // The line is reached only through a held operation. A test that calls core code or a
    // window's body directly plays the entry point that holds it: start() takes it unless
    // `holdOperation` is off (a test that drives the entry points themselves), and a
    // test lets it go (letGo) before it clicks its way into one.
    bool holdOperation = true;
    std::unique_ptr<RadioGuard> operation;
    RadioLine& line = RadioGuard::HeldLine();
    void hold() {
        if (!operation || !operation->held())
            operation = std::make_unique<RadioGuard>(QStringLiteral("Test"));
    }
    void letGo() { operation.reset(); }

    RadioFixture() { Globals::Reset(); }
    RadioFixture(const RadioFixture&) = delete;
    RadioFixture& operator=(const RadioFixture&) = delete;
    virtual ~RadioFixture() {
        RadioFixture::stop();
        Globals::Reset();
    }

    // Starts a fresh radio (set up by `setup` before it serves) and opens the port on it.
    template <class F> bool start(F setup, int portBaud = 38400) {
        stop();
        radio = std::make_unique<PtyRadio>();
        radio->withRadio(setup);
        if (!radio->start())
            return false;
        Globals::setStatusSink(&sink);
        UserDialogs::setHandler([this](const DialogRequest& r) {
            dialogs << r;
            return dialogAnswer;
        });
        started();
        port.SetBaudRate(portBaud);
        port.SetPort(radio->slavePath());
        const bool opened = port.Open();
        atWork = std::make_unique<RadioAtWork>(*radio);
        if (holdOperation)
            hold();
        return opened;
    }
    bool start() {
        return start([](SimRadio&) {});
    }
    virtual void stop() {
        letGo();
        atWork.reset();
        port.Close();
        radio.reset();
        Globals::setStatusSink(nullptr);
        UserDialogs::setHandler(nullptr);
        sink.lines.clear();
        dialogs.clear();
    }

    QStringList dialogTexts() const {
        QStringList t;
        for (const DialogRequest& r : dialogs)
            t << r.message;
        return t;
    }
    QByteArray received() const { return radio->receivedBytes(); }
    // Every byte the program has handed to its line has reached the radio, and the radio
    // has nothing left in hand: what it received is then all that was sent.
    [[nodiscard]] bool settled(int ms = 10000) const {
        return QTest::qWaitFor([this] { return !atWork->busy(); }, ms);
    }

    // Globals as after a successful identification of a radio in its main firmware.
    static void setMain(qint64 mcuRevision = 460, qint64 baud = 38400) {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = mcuRevision;
        Globals::m_dwBaudRate = baud;
    }

protected:
    // Runs once the radio serves, before the port opens (a derived fixture's sinks).
    virtual void started() {}
};
