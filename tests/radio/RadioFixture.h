#pragma once
// Shared by the radio tests: a simulated radio on a pseudo-terminal opened through the
// program's serial port service, a status sink that records the log, and answers for the
// modal boxes through UserDialogs.

#include "app/Globals.h"
#include "app/UserDialogs.h"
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

struct RadioFixture {
    std::unique_ptr<PtyRadio> radio;
    RecordingSink sink;
    QVector<DialogRequest> dialogs;
    int dialogAnswer = 0;
    SerialPortService& port = SerialPortService::instance();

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
        port.SetBaudRate(portBaud);
        port.SetPort(radio->slavePath());
        return port.Open();
    }
    bool start() {
        return start([](SimRadio&) {});
    }
    void stop() {
        port.Close();
        radio.reset();
        Globals::setStatusSink(nullptr);
        UserDialogs::setHandler(nullptr);
        sink.lines.clear();
        dialogs.clear();
    }
    ~RadioFixture() { stop(); }

    // Globals as after a successful identification of a radio in its main firmware.
    static void setMain(qint64 mcuRevision = 460, qint64 baud = 38400) {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = mcuRevision;
        Globals::m_dwBaudRate = baud;
    }
};
