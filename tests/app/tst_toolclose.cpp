// The window manager's close (the close box, Alt+F4: a close event on the window's native
// window) arriving in the middle of each tool window's exchange with the simulated radio:
// the window is neither closed nor deleted under its flow, it closes (or, where Cancel
// means "stop and stay", stays) once the flow has ended, and the radio holds no half of a
// write: every change the flow began is whole, or put back, and the radio's mode is given
// back. The transmitter wizard's run is timer driven; every other flow waits inside its
// button's handler.

#include "calibration/receiver/RxCalFixture.h"
#include "calibration/transmitter/TxCalFixture.h"
#include "filters/FilterFixture.h"
#include "mainwindow/Window1Fixture.h"
#include "memories/MemoryPages.h"
#include "radio/RadioFixture.h"

#include "calibration/receiver/RFWizard.h"
#include "calibration/transmitter/WizardWindow1.h"
#include "clock/GetZ6Time.h"
#include "clock/SetTime.h"
#include "filters/FilterConfig.h"
#include "macros/CommandMacroWin1.h"
#include "memories/BannerWindow.h"
#include "memories/CWMemoryEdit.h"
#include "radio/RadioGuard.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Sends the window manager's close to a window once `when` holds, polled while the flow's
// waits run the event loop, and notes whether the window was still there and open right
// after (deferred deletes delivered).
class MidClose : public QObject {
public:
    MidClose(QWidget* w, std::function<bool()> when) : m_w(w), m_when(std::move(when)) {
        connect(&m_poll, &QTimer::timeout, this, &MidClose::tick);
        m_poll.start(2);
    }
    bool sent = false, aliveAfter = false, openAfter = false;

private:
    void tick() {
        if (sent || !m_w || !m_w->windowHandle() || !m_when())
            return;
        sent = true;
        m_poll.stop();
        QCloseEvent close;
        QCoreApplication::sendEvent(m_w->windowHandle(), &close);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfter = !m_w.isNull();
        openAfter = m_w && m_w->isVisible();
    }
    QPointer<QWidget> m_w;
    std::function<bool()> m_when;
    QTimer m_poll;
};

PtyRadio::Faults slowReplies(int ms) {
    PtyRadio::Faults f;
    f.everyReplyDelayMs = ms;
    return f;
}

QByteArray bannerIn(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) {
        QByteArray b;
        for (int i = 224; i < 247 && r.eeprom[131][i]; ++i)
            b.append(char(r.eeprom[131][i]));
        return b;
    });
}

} // namespace

class TestToolClose : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    RadioFixture fx;

    QByteArray received() { return fx.radio->receivedBytes(); }
    static void windowManagerClose(QWidget* w) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
    }
    bool startMemories(qint64 revision) {
        const bool ok = fx.start([](SimRadio& r) {
            for (int i = 0; i < 8; ++i)
                MemoryPages::PutText(r, 4 + i, "CQ TEK");
            const QByteArray hello = "HELLO";
            for (int i = 0; i < 5; ++i)
                r.eeprom[131][224 + i] = quint8(hello[i]);
            r.eeprom[131][229] = 0;
        });
        RadioFixture::setMain(revision);
        return ok;
    }

    // ---- Each tool's exchange ----------------------------------------------------------

    // Apply writes a changed gain; the close comes while it is being written. The write is
    // whole (the block as it was, with the one change), then the window closes.
    void filterApply(qint64 revision) {
        QVERIFY(FilterFixture::start(fx, revision));
        const RadioGuard guard(QStringLiteral("Crystal filter editor"));
        FilterConfig w;
        w.Event_Open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.FLGain[1]->setText(QStringLiteral("2"));
        w.OnControlChange();
        fx.radio->clearReceived();
        fx.radio->setFaults(slowReplies(10));
        const QByteArray write = revision >= 383 ? "EW" : "LDPW";
        MidClose mid(&w, [&] { return w.busy() && received().contains(write); });
        w.Apply->click();
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QByteArray expected = FilterFixture::fixtureBlock();
        expected[33] = 2;
        QCOMPARE(FilterFixture::page3(*fx.radio), expected);
        QCOMPARE(FilterFixture::eeprom(*fx.radio, 0, 0x26), FilterFixture::TxCw);
        QCOMPARE(FilterFixture::eeprom(*fx.radio, 0, 0x5C), FilterFixture::TxAm);
    }

    // Apply steps the radio's clock from 00:00:00 to the PC's 23:59:59; the close comes
    // among the steps. Every step is sent, then the mode and the menu are given back.
    void clockApply() {
        QVERIFY(fx.start([](SimRadio& r) {
            r.clock = SimRadio::Clock{};
            r.clock.running = false;
            r.clock.hour = r.clock.minute = r.clock.second = 0;
            r.z6Mode = "0";
        }));
        RadioFixture::setMain();
        Globals::m_DateMode = QStringLiteral("US");
        SetTime::NowUtcHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(23, 59, 59), Qt::UTC); };
        const RadioGuard guard(QStringLiteral("Date and time window"));
        SetTime w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.ApplyButton->isEnabled(), 5000);
        QTRY_VERIFY(!w.GetZ6TimeThread->isRunning());
        fx.radio->clearReceived();
        MidClose mid(&w, [&] { return w.busy() && received().contains("UP;"); });
        QTest::mouseClick(w.ApplyButton, Qt::LeftButton);
        SetTime::NowUtcHook = nullptr;
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QVERIFY(!w.isVisible());
        QVERIFY(fx.radio->waitForReceived("MN255;", 2000));
        QCOMPARE(received().count("UP;"), 59 + 59 + 23);
        QVERIFY(received().endsWith("Z60;MN255;"));
        const auto clock = fx.radio->withRadio(
            [](SimRadio& r) { return std::tuple(r.clock.hour, r.clock.minute, r.clock.second, r.z6Mode); });
        QCOMPARE(clock, std::tuple(23, 59, 59, QByteArray("0")));
    }

    // The close during the opening read: no question (nothing was edited), the read stops,
    // the window closes and the radio leaves the hidden mode.
    void cwRead(qint64 revision) {
        QVERIFY(startMemories(revision));
        const RadioGuard guard(QStringLiteral("CW memory editor"));
        fx.radio->setFaults(slowReplies(5));
        auto w = std::make_unique<CWMemoryEdit>();
        MidClose mid(w.get(),
                     [&] { return w->m_fReading && received().count(revision >= 383 ? "ER" : "LDPR") > 1; });
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(mid.sent, 5000);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(fx.dialogs.isEmpty());
        QVERIFY(fx.radio->waitForReceived("z6h;", 2000));
        QVERIFY(received().endsWith("z6h;"));
        QVERIFY(!received().contains("EW") && !received().contains("LDPW"));
    }

    // The close during a Save asks the unsaved changes question. "Cancel": the Save goes on
    // to its end and closes the editor as a Save does. "Yes": the Save stops at its next
    // byte or block and the editor stays; every memory the radio holds is what the editor
    // now takes it to hold, so the next Save writes exactly the rest.
    void cwSave(qint64 revision, bool stop) {
        QVERIFY(startMemories(revision));
        const RadioGuard guard(QStringLiteral("CW memory editor"));
        auto w = std::make_unique<CWMemoryEdit>();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000);
        for (int i = 0; i < 8; ++i)
            w->Fields[i]->setText(QStringLiteral("KKKKKKKKKK"));
        fx.dialogAnswer = stop ? 0 : 1;
        fx.radio->setFaults(slowReplies(3));
        MidClose mid(w.get(),
                     [&] { return w->m_fWriting && received().contains(revision >= 383 ? "EW" : "LDPW"); });
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QCOMPARE(fx.dialogs.size(), 1); // the question, once
        QCOMPARE(w->isVisible(), stop);
        int written = 0;
        for (int i = 0; i < 8; ++i) {
            const QString held = QString::fromLatin1(MemoryPages::TextIn(*fx.radio, 4 + i));
            if (stop)
                QCOMPARE(held, w->m_CWmemFieldOriginal[i].toUpper());
            else
                QCOMPARE(held, QStringLiteral("KKKKKKKKKK"));
            written += held == QLatin1String("KKKKKKKKKK");
        }
        if (stop) {
            QVERIFY(written < 8);
            QVERIFY(w->SaveButton->isEnabled());
        }
    }

    // The close during the banner's read closes it once the read has ended, with no
    // message and nothing written; during a Save, once the whole banner is written.
    void bannerRead(qint64 revision) {
        QVERIFY(startMemories(revision));
        const RadioGuard guard(QStringLiteral("Banner editor"));
        fx.radio->setFaults(slowReplies(5));
        BannerWindow w;
        MidClose mid(&w, [&] { return received().contains(revision >= 383 ? "ER" : "LDPR"); });
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(mid.sent, 5000);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
        QVERIFY(fx.dialogs.isEmpty());
        QVERIFY(!received().contains("EW") && !received().contains("LDPW"));
        QCOMPARE(bannerIn(*fx.radio), QByteArray("HELLO"));
    }
    void bannerSave(qint64 revision) {
        QVERIFY(startMemories(revision));
        const RadioGuard guard(QStringLiteral("Banner editor"));
        BannerWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.EditField1->isVisible(), 5000);
        w.EditField1->setText(QStringLiteral("K1ABC TEST"));
        fx.radio->setFaults(slowReplies(5));
        fx.radio->clearReceived();
        MidClose mid(&w, [&] { return received().contains(revision >= 383 ? "EW" : "LDPW"); });
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QVERIFY(!w.isVisible());
        QVERIFY(fx.dialogs.isEmpty());
        QCOMPARE(bannerIn(*fx.radio), QByteArray("K1ABC TEST"));
    }

    // The macro editor (not modal, deleted when closed): the close during a write stops it
    // at a macro or page; the editor is deleted only after the transfer, every record on
    // the radio is either its old or its new macro, and the radio is out of the hidden mode.
    void macroWrite(qint64 revision) {
        QVERIFY(fx.start([](SimRadio& r) {
            for (int i = 0; i < 16; ++i) {
                auto& page = r.eeprom[117 + i / 2];
                const int base = 128 * (i % 2);
                for (int k = 0; k < 128; ++k)
                    page[base + k] = 0;
                const QByteArray label = "R" + QByteArray::number(i + 1);
                for (int k = 0; k < label.size(); ++k)
                    page[base + k] = quint8(label[k]);
                page[base + 8] = 'F';
                page[base + 9] = 'A';
                page[base + 10] = ';';
            }
        }));
        RadioFixture::setMain(revision);
        wfx->w->mCommandMacroButtonText.clear();
        wfx->w->mCommandMacroCommandText.clear();
        for (int i = 0; i < 32; ++i) {
            wfx->w->mCommandMacroButtonText << QStringLiteral("N%1").arg(i + 1);
            wfx->w->mCommandMacroCommandText << QStringLiteral("MD3;");
        }
        CommandMacroWin1::ShowEditor();
        QPointer<CommandMacroWin1> e = CommandMacroWin1::instance();
        QVERIFY(e);
        QVERIFY(QTest::qWaitForWindowExposed(e));
        fx.radio->setFaults(slowReplies(3));
        fx.radio->clearReceived();
        MidClose mid(
            e, [&] { return e && !e->IsIdle() && received().count(revision >= 383 ? "EW" : "LDPW") > 2; });
        fx.letGo(); // the Store button takes the operation itself
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(e.isNull());
        if (revision < 383) {
            QVERIFY(fx.radio->waitForReceived("Z60;", 2000)); // the hidden mode is left
            QVERIFY(fx.radio->waitForReceived("LDPR000.000;", 2000));
            QVERIFY(received().endsWith("Z60;LDPR000.000;")); // and that it was is confirmed
        }
        int renewed = 0;
        QStringList mixed;
        for (int i = 0; i < 16; ++i) {
            const QByteArray rec = fx.radio->withRadio([i](SimRadio& r) {
                QByteArray b;
                for (int k = 0; k < 128; ++k)
                    b.append(char(r.eeprom[117 + i / 2][128 * (i % 2) + k]));
                return b;
            });
            const QByteArray label = rec.left(8).trimmed().split('\0').first().trimmed();
            const QByteArray text = rec.mid(8).split('\0').first().toUpper();
            const bool old = label == "R" + QByteArray::number(i + 1) && text == "FA;";
            const bool fresh = label == "N" + QByteArray::number(i + 1) && text == "MD3;";
            if (!old && !fresh)
                mixed << QStringLiteral("%1: %2 / %3")
                             .arg(i + 1)
                             .arg(QString::fromLatin1(label), QString::fromLatin1(text));
            renewed += fresh;
        }
        QVERIFY(renewed < 16); // stopped before the end
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(QStringLiteral("; "))));
    }

    // The receiver wizard: the close in the middle of a calibration run stops the run (its
    // Cancel), with the message, and the wizard stays; the next close, idle, runs the
    // restore chain, and the radio is as it was before the wizard.
    void rfGainRun() {
        QVERIFY(fx.start([](SimRadio& r) { awkwardRadio(r); }));
        RadioFixture::setMain(460);
        RxCalTiming::current() = fastTiming();
        RxCalTiming::current().computeWaitMs = computeWaitLasting(5000);
        settle(fx);
        const RadioSnapshot before = fx.radio->withRadio([](SimRadio& r) { return RadioSnapshot::of(r); });
        RFWizard w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Event_Open();
        for (int i = 0; i < 14 && w.page() != 4; ++i)
            QTest::mouseClick(w.NextButton, Qt::LeftButton);
        QCOMPARE(w.page(), 4);
        QElapsedTimer t;
        MidClose mid(&w, [&] { return w.operation.running() && t.elapsed() > 300; });
        t.start();
        QTest::mouseClick(w.CalibrateMainButton, Qt::LeftButton);
        QVERIFY(t.elapsed() < 4000); // stopped long before the compute wait's end
        QVERIFY(mid.sent);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QVERIFY(w.isVisible() && !w.closing());
        QCOMPARE(fx.dialogTexts(), QStringList{QStringLiteral("The operation was canceled by the user.")});
        windowManagerClose(&w);
        QTRY_VERIFY(w.closing());
        settle(fx);
        const RadioSnapshot after = fx.radio->withRadio([](SimRadio& r) { return RadioSnapshot::of(r); });
        QVERIFY2(after == before, qPrintable(before.describe() + "\n" + after.describe()));
    }

    // The transmitter wizard: the close while the radio transmits cancels the run; the
    // radio is unkeyed and every setting put back, and the window closes a second after.
    void txGainRun() {
        QTemporaryDir folder;
        SerialPortService::SetWaitScaleForTests(0.02);
        SerialPortService::SetAnswerMarginForTests(0); // the simulated radio answers at once
        RadioFixture::setMain();
        Globals::m_TxGainFolderPath = folder.path() + QLatin1Char('/');
        Globals::m_ANT = 1;
        QVERIFY(fx.start([](SimRadio& r) {
            r.optionString = "OM-APXSR---------;";
            r.setSerialNumber(1234);
            r.txcal.settleMs = 300;
        }));
        const RadioSettings before = fx.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); });
        auto w = std::make_unique<WizardWindow1>();
        QVERIFY(w->Event_Open());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        MidClose mid(w.get(),
                     [&] { return fx.radio->withRadio([](SimRadio& r) { return r.txcal.tuning; }); });
        QTest::mouseClick(w->Calibrate5WattButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(mid.sent, 20000);
        QVERIFY(mid.aliveAfter && mid.openAfter);
        QCOMPARE(w->Calibrate5WattText->toPlainText().count(QStringLiteral("Cancelling...")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->engine.Running(), 20000);
        QCOMPARE(w->engine.operation.result(), ToolOperation::Result::Cancelled);
        QVERIFY(w->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 3000);
        COMPARE_SETTINGS(fx.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); }), before);
        SerialPortService::SetWaitScaleForTests(-1.0);
        SerialPortService::SetAnswerMarginForTests(-1);
    }

private slots:
    void init() {
        wfx = std::make_unique<Window1Fixture>();
        wfx->w->initMorse();
    }
    void cleanup() {
        RxCalTiming::current() = RxCalTiming();
        fx.stop();
        wfx.reset();
    }

    void windowManagerCloseDuringTheExchange_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<qint64>("revision");
        QTest::newRow("filter Apply, blocks") << "filter" << qint64(460);
        QTest::newRow("filter Apply, bytes") << "filter" << qint64(382);
        QTest::newRow("clock Apply") << "clock" << qint64(460);
        QTest::newRow("CW read, blocks") << "cw read" << qint64(460);
        QTest::newRow("CW read, bytes") << "cw read" << qint64(382);
        QTest::newRow("CW Save, goes on, blocks") << "cw save" << qint64(460);
        QTest::newRow("CW Save, goes on, bytes") << "cw save" << qint64(382);
        QTest::newRow("CW Save, stopped, blocks") << "cw stop" << qint64(460);
        QTest::newRow("CW Save, stopped, bytes") << "cw stop" << qint64(382);
        QTest::newRow("banner read, blocks") << "banner read" << qint64(460);
        QTest::newRow("banner read, bytes") << "banner read" << qint64(382);
        QTest::newRow("banner Save, blocks") << "banner save" << qint64(460);
        QTest::newRow("banner Save, bytes") << "banner save" << qint64(382);
        QTest::newRow("macro write, blocks") << "macros" << qint64(460);
        QTest::newRow("macro write, bytes") << "macros" << qint64(382);
        QTest::newRow("RF gain calibration run") << "rf gain" << qint64(460);
        QTest::newRow("Tx gain calibration run") << "tx gain" << qint64(460);
    }
    void windowManagerCloseDuringTheExchange() {
        QFETCH(QString, tool);
        QFETCH(qint64, revision);
        if (tool == QLatin1String("filter"))
            filterApply(revision);
        else if (tool == QLatin1String("clock"))
            clockApply();
        else if (tool == QLatin1String("cw read"))
            cwRead(revision);
        else if (tool == QLatin1String("cw save") || tool == QLatin1String("cw stop"))
            cwSave(revision, tool == QLatin1String("cw stop"));
        else if (tool == QLatin1String("banner read"))
            bannerRead(revision);
        else if (tool == QLatin1String("banner save"))
            bannerSave(revision);
        else if (tool == QLatin1String("rf gain"))
            rfGainRun();
        else if (tool == QLatin1String("tx gain"))
            txGainRun();
        else
            macroWrite(revision);
    }
};

QTEST_MAIN(TestToolClose)
#include "tst_toolclose.moc"
