// The tool operations of the timer-driven and send flows against the simulated radio: the
// clock reader, the terminal's poll and send, the Command Tester's send and the firmware
// send each start a run, finish it with the result the radio gave it, stop at a cancel
// with the line free, and start nothing when the line was refused. The progress window of
// a firmware send is the send's: a close from the window system or a deferred delete
// during the load leaves it in place until the load has ended.

#include "mainwindow/Window1Fixture.h"
#include "radio/RadioFixture.h"

#include "app/OperationCloser.h"
#include "app/ProgressWin.h"
#include "app/ToolOperation.h"
#include "clock/ClockLink.h"
#include "clock/GetZ6Time.h"
#include "common/IntelHex.h"
#include "firmware/download/FirmwareSend.h"
#include "macros/TesterSend.h"
#include "radio/RadioGuard.h"
#include "terminal/TerminalOperations.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace {

// What an operation said, in order: "started", then "Done", "Failed" or "Cancelled".
struct Events {
    QStringList seen;
    QString lastText;
    std::function<void()> onStart; // runs inside the started signal (a cancel at once)
    QList<QMetaObject::Connection> links;
    explicit Events(ToolOperation& op) {
        links << QObject::connect(&op, &ToolOperation::started, [this] {
            seen << "started";
            if (onStart)
                std::exchange(onStart, nullptr)();
        });
        links << QObject::connect(
            &op, &ToolOperation::finished, [this](ToolOperation::Result r, const QString& text) {
                seen << QString::fromLatin1(QMetaEnum::fromType<ToolOperation::Result>().valueToKey(int(r)));
                lastText = text;
            });
    }
    ~Events() {
        for (const auto& l : links)
            QObject::disconnect(l);
    }
    bool ended() const { return seen.size() >= 2 && seen.last() != "started"; }
};

enum class Flow {
    ClockRead,
    TerminalPoll,
    TerminalSend,
    TesterTyped,
    TesterMacro,
    FirmwareSend,
};

ToolOperation& operationOf(Flow f, GetZ6Time* reader) {
    switch (f) {
    case Flow::ClockRead:
        return reader->operation();
    case Flow::TerminalPoll:
        return TerminalOperations::Poll();
    case Flow::TerminalSend:
        return TerminalOperations::Send();
    case Flow::TesterTyped:
    case Flow::TesterMacro:
        return TesterSend::Operation();
    case Flow::FirmwareSend:
        break;
    }
    return FirmwareSend::Operation();
}

void touch(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// An MCU image of `records` 16-byte records from 0x800 (four make a 64-byte block); its
// first word is 0, so the loader supplies the image checksum.
QByteArray mcuImage(int records) {
    QByteArray hex;
    for (int i = 0; i < records; ++i) {
        QByteArray data(16, char(0x11 + i));
        if (i == 0)
            data[0] = data[1] = 0;
        hex += Hex::record(0, quint16(0x800 + 16 * i), data);
    }
    return hex + Hex::eof();
}

} // namespace

Q_DECLARE_METATYPE(Flow)

class TestToolOperations : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    std::unique_ptr<RadioFixture> fx;
    std::unique_ptr<GetZ6Time> reader;
    Window1* w = nullptr;

    template <class F> auto sim(F&& f) { return fx->radio->withRadio(std::forward<F>(f)); }

    // A main window and a fresh radio in its main firmware at MCU `revision`; no operation held.
    void startRadio(qint64 revision = 389) {
        wfx = std::make_unique<Window1Fixture>();
        w = wfx->w;
        fx = std::make_unique<RadioFixture>();
        fx->holdOperation = false;
        QVERIFY(fx->start([revision](SimRadio& r) {
            r.mcuRev = QByteArray::number(revision / 100) + "." +
                       QByteArray::number(revision % 100).rightJustified(2, '0');
            r.clock = SimRadio::Clock{};
            r.clock.running = false;
            r.clock.hour = 10;
            r.clock.minute = 20;
            r.clock.second = 30;
            r.terminal = SimRadio::TerminalState{};
            r.terminal.drainCharsPerSecond = 200;
        }));
        RadioFixture::setMain(revision);
    }

    void enterTerminal() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        Terminal::m_dwIdleTimeout = 60000;
        w->LoadTerminalMemories();
        w->RTTYButton->setChecked(true);
        w->TabPanel1->setCurrentIndex(5);
        QVERIFY(w->m_TerminalActive);
    }

    // The clock reader as the clock window runs it: under the window's held operation,
    // with the radio showing its time entry.
    void clockReader() {
        fx->hold();
        fx->line.Write(QByteArray(ClockLink::TimeMenu));
        fx->line.ScaledPause(ClockLink::MenuSettleMs);
        Globals::m_updateDate = false;
        reader = std::make_unique<GetZ6Time>(RadioGuard::HeldLine());
    }

    // A folder in which only the MCU firmware is newer than the radio's (4.60 -> 4.62), and
    // the radio identified as the start-up would.
    void firmwareFolder(const QByteArray& mcu) {
        const QString folder = wfx->home.path() + "/fw/";
        QDir().mkpath(folder);
        touch(folder + "Z6UtilityVersionInfo.txt", "Linux_C = 1.18.6.28;\n");
        touch(folder + "hmcu0462.hex", mcu);
        for (const char* name :
             {"tboot0102.hex", "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex", "hfpf0120.hex"})
            touch(folder + name, Hex::record(0, 0, QByteArray(16, char(0x31))) + Hex::eof());
        sim([](SimRadio& r) { r.loads.mcuNewRevision = "4.62"; });
        Globals::m_FolderPath = folder;
        w->Checklocalfiles();
        RadioGuard identification(QStringLiteral("Test identification"));
        QVERIFY(w->CheckZ6Revisions());
        Globals::mstartup = true;
        w->CheckNewRevisions();
        Globals::mstartup = false;
    }

    // Runs `flow` once, from the user's (or timer's) action to the end of its run.
    void runFlow(Flow flow, Events& events) {
        switch (flow) {
        case Flow::ClockRead:
            reader->start();
            break;
        case Flow::TerminalPoll:
            enterTerminal(); // the poll's timer starts its runs
            break;
        case Flow::TerminalSend:
            enterTerminal();
            QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
            QTest::keyClicks(w->InputText, QStringLiteral("AB"));
            break;
        case Flow::TesterTyped:
            w->TesterField->setText(QStringLiteral("ID"));
            QVERIFY(w->TesterField_KeyDown(';'));
            break;
        case Flow::TesterMacro:
            w->mCommandMacroCommandText = QStringList(32, QString());
            w->mCommandMacroCommandText[0] = QStringLiteral("FA;");
            w->CommandMacroButton_Action(0);
            break;
        case Flow::FirmwareSend:
            w->SendZ6AllButton_Action();
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 10000);
    }

private slots:
    void init() { Progress::SetCurrent(nullptr); }
    void cleanup() {
        reader.reset();
        Progress::SetCurrent(nullptr);
        Progress::SetFactory(nullptr);
        fx.reset();
        wfx.reset();
        w = nullptr;
    }

    // Each flow runs once: started, then finished with what the radio made of it, and what
    // the flow sends reached the radio.
    void runEndsWithTheRadiosResult_data() {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("mcu"); // the firmware send's MCU image
        QTest::addColumn<QString>("result");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("clock reading")
            << Flow::ClockRead << false << QByteArray() << "Done" << QByteArray("DS;");
        QTest::newRow("clock reading, silent radio")
            << Flow::ClockRead << true << QByteArray() << "Failed" << QByteArray("DS;");
        QTest::newRow("terminal poll")
            << Flow::TerminalPoll << false << QByteArray() << "Done" << QByteArray("TB;");
        QTest::newRow("terminal poll, silent radio")
            << Flow::TerminalPoll << true << QByteArray() << "Failed" << QByteArray("TB;");
        QTest::newRow("terminal send")
            << Flow::TerminalSend << false << QByteArray() << "Done" << QByteArray("KY A");
        QTest::newRow("tester typed command")
            << Flow::TesterTyped << false << QByteArray() << "Done" << QByteArray("ID;");
        QTest::newRow("tester macro")
            << Flow::TesterMacro << false << QByteArray() << "Done" << QByteArray("FA;");
        QTest::newRow("firmware send")
            << Flow::FirmwareSend << false << mcuImage(8) << "Done" << QByteArray("LDM;");
        QTest::newRow("firmware send, image refused")
            << Flow::FirmwareSend << false << mcuImage(3) << "Failed" << QByteArray("RVM;");
    }
    void runEndsWithTheRadiosResult() {
        QFETCH(Flow, flow);
        QFETCH(bool, silent);
        QFETCH(QByteArray, mcu);
        QFETCH(QString, result);
        QFETCH(QByteArray, sent);
        startRadio(flow == Flow::FirmwareSend ? 460 : 389);
        if (flow == Flow::ClockRead)
            clockReader();
        if (flow == Flow::FirmwareSend)
            firmwareFolder(mcu);
        fx->radio->clearReceived();
        if (silent) {
            PtyRadio::Faults f;
            f.silent = true;
            fx->radio->setFaults(f);
        }
        ToolOperation& op = operationOf(flow, reader.get());
        QVERIFY(!op.running());
        Events events(op);
        runFlow(flow, events);
        QCOMPARE(events.seen.mid(0, 2), QStringList({"started", result}));
        QCOMPARE(op.result() == ToolOperation::Result::Done, result == "Done");
        QVERIFY2(result == "Done" || !events.lastText.isEmpty(), "a failed run says why");
        QTRY_VERIFY2(fx->received().contains(sent), fx->received().constData());
        if (flow == Flow::FirmwareSend)
            QCOMPARE(sim([](SimRadio& r) { return r.mcuRev; }),
                     QByteArray(result == "Done" ? "4.62" : "4.60"));
        if (flow == Flow::ClockRead)
            QCOMPARE(reader->timeValid(), !silent);
    }

    // A cancel while the flow waits for the radio ends the run at once, Cancelled, and
    // leaves the line free for the next exchange.
    void cancelEndsTheRunWithTheLineFree_data() {
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<bool>("leaveTab"); // the terminal's own way: the tab is left
        QTest::newRow("clock reading") << Flow::ClockRead << false;
        QTest::newRow("terminal poll") << Flow::TerminalPoll << false;
        QTest::newRow("terminal poll, tab left") << Flow::TerminalPoll << true;
    }
    void cancelEndsTheRunWithTheLineFree() {
        QFETCH(Flow, flow);
        QFETCH(bool, leaveTab);
        startRadio();
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 1500;
        ToolOperation* op = nullptr;
        std::unique_ptr<Events> events;
        if (flow == Flow::ClockRead) {
            RealWaits real; // the request waits long enough to be cancelled in the middle
            clockReader();
            fx->radio->setFaults(slow);
            op = &reader->operation();
            events = std::make_unique<Events>(*op);
            reader->start();
            QTRY_VERIFY(RadioGuard::RequestPending());
            QVERIFY(op->requestCancel());
            QVERIFY(!reader->isRunning());
        } else {
            enterTerminal();
            fx->radio->setFaults(slow);
            op = &TerminalOperations::Poll();
            events = std::make_unique<Events>(*op);
            bool pendingAtCancel = false;
            // Cancelled as soon as its request is out, before any time-out could end it.
            events->onStart = [&] {
                pendingAtCancel = RadioGuard::RequestPending();
                if (leaveTab) {
                    w->TabPanel1->setCurrentIndex(0);
                } else {
                    op->requestCancel();
                    w->TerminalTBtimer->stop(); // no next run in the way of the checks
                }
            };
            QTRY_VERIFY2(events->ended(), qPrintable(events->seen.join(' ')));
            QVERIFY(pendingAtCancel);
        }
        QCOMPARE(events->seen, QStringList({"started", "Cancelled"}));
        QVERIFY(!op->running());
        QVERIFY(!RadioGuard::RequestPending());
        fx->letGo();
        RadioGuard next(QStringLiteral("Next exchange"));
        QVERIFY(next);
    }

    // A flow whose line is refused (another operation holds it) starts no run and sends
    // nothing.
    void refusedLineStartsNoRun_data() {
        QTest::addColumn<Flow>("flow");
        QTest::newRow("tester typed command") << Flow::TesterTyped;
        QTest::newRow("tester macro") << Flow::TesterMacro;
        QTest::newRow("firmware send") << Flow::FirmwareSend;
        QTest::newRow("terminal poll") << Flow::TerminalPoll;
        QTest::newRow("terminal send") << Flow::TerminalSend; // waits, then goes
    }
    void refusedLineStartsNoRun() {
        QFETCH(Flow, flow);
        const bool terminal = flow == Flow::TerminalPoll || flow == Flow::TerminalSend;
        startRadio(terminal ? 389 : 460);
        if (flow == Flow::FirmwareSend)
            firmwareFolder(mcuImage(8));
        if (terminal) {
            enterTerminal();
            if (flow == Flow::TerminalSend)
                QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
            QTRY_VERIFY(fx->received().contains("AI0;")); // the entry has reached the radio
            QTRY_VERIFY(!RadioGuard::Busy());             // no poll of its own in the way
        }
        fx->radio->clearReceived();
        ToolOperation& op = operationOf(flow, nullptr);
        Events events(op);
        const qint64 written = fx->port.BytesWritten();
        {
            RadioGuard other(QStringLiteral("Other work"));
            QVERIFY(other);
            switch (flow) {
            case Flow::TesterTyped:
                w->TesterField->setText(QStringLiteral("ID"));
                QVERIFY(w->TesterField_KeyDown(';'));
                QCOMPARE(w->TesterField->text(), QString("ID")); // kept to be sent again
                break;
            case Flow::TesterMacro:
                w->mCommandMacroCommandText = QStringList(32, QString());
                w->mCommandMacroCommandText[0] = QStringLiteral("FA;");
                w->CommandMacroButton_Action(0);
                break;
            case Flow::TerminalPoll: {
                QSignalSpy ticks(w->TerminalTBtimer, &QTimer::timeout);
                QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 20000); // two of the poll's ticks
                break;
            }
            case Flow::TerminalSend: {
                QSignalSpy ticks(w->TerminalTimer, &QTimer::timeout);
                QTest::keyClicks(w->InputText, QStringLiteral("AB"));
                QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 20000); // two of the ticks that send it
                break;
            }
            default:
                w->SendZ6AllButton_Action();
                break;
            }
            if (terminal) {
                QCOMPARE(fx->port.BytesWritten(), written);
                QVERIFY2(fx->received().isEmpty(), fx->received().constData());
            }
        }
        QVERIFY(events.seen.isEmpty());
        if (flow == Flow::TerminalSend) {
            // The typed text waited in the pane; with the line free it goes in a run of its own.
            QTRY_VERIFY_WITH_TIMEOUT(events.ended(), 5000);
            QCOMPARE(events.seen.mid(0, 2), QStringList({"started", "Done"}));
            QTRY_VERIFY(fx->received().contains("KY A"));
            return;
        }
        QVERIFY(!ProgressWin::exists());
        // The poll's next tick polls the line that is free now, as it should; the others
        // leave nothing for the event loop to send later.
        if (flow == Flow::TerminalPoll)
            return;
        ServiceAccess::Pause(50);
        QCOMPARE(fx->port.BytesWritten(), written);
        QVERIFY2(fx->received().isEmpty(), fx->received().constData());
    }

    // A window that flows write to in turn follows the operation it is tied to now: the
    // earlier one's run no longer holds it, and a delete that waited for a run is carried
    // out once the window is tied to an idle operation (or to none).
    void closerFollowsTheOperationItIsTiedTo() {
        ToolOperation first(QStringLiteral("First")), second(QStringLiteral("Second"));
        auto* win = new QWidget;
        QPointer<QWidget> alive(win);
        auto* closer = new OperationCloser(win, &first);
        closer->whileRunning = [] {}; // a close during work is ignored
        win->show();
        QVERIFY(first.start());
        QVERIFY(!win->close());
        closer->SetOperation(&second);
        QVERIFY(win->isVisible());
        QVERIFY(second.start());
        QVERIFY(!win->close());
        first.finish(ToolOperation::Result::Done); // not the window's operation any more
        QVERIFY(!win->close());
        // The shown window has events waiting (its paint) when it is asked to go.
        win->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        closer->SetOperation(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        second.finish(ToolOperation::Result::Done);
    }

    // The progress window belongs to the firmware send while it runs: a close from the
    // window system or a deferred delete in the middle of the MCU load leaves it shown and
    // alive, the load ends as it would have, and the send's own close at its end removes it.
    void progressWindowStaysUntilTheLoadEnds_data() {
        QTest::addColumn<bool>("deleteLater");
        QTest::newRow("window system close") << false;
        QTest::newRow("deferred delete") << true;
    }
    void progressWindowStaysUntilTheLoadEnds() {
        QFETCH(bool, deleteLater);
        startRadio(460);
        firmwareFolder(mcuImage(8));
        ProgressWin::Register();
        Events events(FirmwareSend::Operation());
        QPointer<ProgressWin> win;
        bool asked = false, stillThere = false, sendRunning = false;
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (asked || !ProgressWin::exists() || !RadioGuard::WaitRunning() ||
                !sim([](SimRadio& r) { return r.firmware == SimRadio::Firmware::BootLoader; }))
                return;
            asked = true;
            win = ProgressWin::instance();
            if (deleteLater) {
                win->deleteLater();
            } else {
                QVERIFY(win->windowHandle());
                QCloseEvent close; // what the window system's close delivers
                QCoreApplication::sendEvent(win->windowHandle(), &close);
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            stillThere = win && win->isVisible();
            sendRunning = FirmwareSend::Operation().running();
        });
        poll.start();
        w->SendZ6AllButton_Action();
        poll.stop();
        QVERIFY(asked);
        QVERIFY(sendRunning);
        QVERIFY(stillThere);
        QCOMPARE(events.seen, QStringList({"started", "Done"}));
        QCOMPARE(sim([](SimRadio& r) { return r.mcuRev; }), QByteArray("4.62"));
        QTRY_VERIFY(win.isNull());
        QVERIFY(!Progress::IsOpen());
    }
};

QTEST_MAIN(TestToolOperations)
#include "tst_tooloperations.moc"
