// The macro write through the EEPROM writer against the simulated radio, on both
// transports: what each outcome says is what the radio's EEPROM holds, macro by macro,
// under faults (a damaged acknowledgement of a block the radio kept, a refused block, a
// cut line, a radio that goes silent, a stop); a stop from the editor (Cancel, Escape, the
// close box) is told as a failed write is; and leaving the hidden mode is confirmed and
// sent again when a byte of it is lost.

#include "../mainwindow/Window1Fixture.h"
#include "MacroFixture.h"
#include "PtyRadio.h"
#include "SimConfigFaults.h"

#include "macros/CommandMacroWin1.h"
#include "radio/RadioGuard.h"

#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using RadioMacros::MacroState;

namespace {

QByteArray oldLabel(int i) {
    return "OLD" + QByteArray::number(i + 1);
}
QByteArray oldText(int i) {
    return "OLDTEXT" + QByteArray::number(i + 1);
}

QVector<RadioMacros::Macro> newMacros() {
    QVector<RadioMacros::Macro> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = {QStringLiteral("M%1").arg(i + 1), QStringLiteral("FA%1;").arg(7000000 + i)};
    return m;
}

// The macro numbers (1-16) a line of the outcome names, as indexes.
QVector<int> named(const QString& message, const QString& line) {
    QVector<int> out;
    const QRegularExpression re(QRegularExpression::escape(line) + QStringLiteral(": ([0-9, ]+)\\."));
    const QRegularExpressionMatch m = re.match(message);
    if (m.hasMatch())
        for (const QString& n : m.captured(1).split(QStringLiteral(", ")))
            out << n.toInt() - 1;
    return out;
}

} // namespace

class TestMacroWrite : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;
    QVector<QByteArray> before; // each record as the radio held it

    void startRadio(qint64 revision, std::function<void(SimRadio&)> setup = nullptr) {
        delete radio;
        radio = new PtyRadio;
        radio->withRadio([&](SimRadio& r) {
            for (int i = 0; i < 16; ++i) {
                auto& page = r.eeprom[117 + i / 2];
                const int base = 128 * (i % 2);
                for (int k = 0; k < 128; ++k)
                    page[base + k] = 0xAA;
                const QByteArray label = oldLabel(i), text = oldText(i);
                for (int k = 0; k < label.size(); ++k)
                    page[base + k] = quint8(label[k]);
                page[base + label.size()] = 0;
                for (int k = 0; k < text.size(); ++k)
                    page[base + 8 + k] = quint8(text[k]);
                page[base + 8 + text.size()] = 0;
            }
            if (setup)
                setup(r);
        });
        QVERIFY(radio->start());
        QVERIFY(MacroFixture::OpenLine(*radio, revision));
        before.clear();
        for (int i = 0; i < 16; ++i)
            before << record(i);
    }
    QByteArray record(int i) { return MacroFixture::Record(*radio, i); }
    // The record bytes a transport writes for the macro, placed over the old record.
    static QByteArray wanted(const QByteArray& old, const RadioMacros::Macro& m, bool bytes) {
        QByteArray r = old;
        if (bytes) {
            const QByteArray label = RadioMacros::LabelBytes(m.label), text = RadioMacros::TextBytes(m.text);
            r.replace(0, label.size(), label);
            r.replace(8, text.size(), text);
        } else {
            const QByteArray image = RadioMacros::BlockImage(m);
            r.replace(0, image.size(), image);
        }
        return r;
    }
    // A macro said to hold its new text holds it; one said to hold its earlier text holds
    // that; the whole outcome follows from them.
    void checkAgainstRadio(const QVector<MacroState>& states, EepromWriter::Outcome outcome, bool bytes) {
        const QVector<RadioMacros::Macro> m = newMacros();
        int fresh = 0, old = 0;
        for (int i = 0; i < 16; ++i) {
            const QByteArray now = record(i);
            if (states.at(i) == MacroState::New) {
                ++fresh;
                QVERIFY2(now == wanted(before[i], m[i], bytes),
                         qPrintable(QString("macro %1 said new").arg(i + 1)));
            } else if (states.at(i) == MacroState::Old) {
                ++old;
                QVERIFY2(now == before[i], qPrintable(QString("macro %1 said old").arg(i + 1)));
            }
        }
        if (outcome == EepromWriter::Outcome::Written)
            QCOMPARE(fresh, 16);
        if (outcome == EepromWriter::Outcome::NotWritten)
            QCOMPARE(old, 16);
        if (outcome == EepromWriter::Outcome::MayBePartial)
            QVERIFY(fresh < 16 && old < 16);
    }

private slots:
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        w->LoadCommandMacros();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup() { MacroFixture::TearDown(fx, radio); }

    // The core write under faults: the outcome and every macro's state against the
    // simulated EEPROM.
    void outcomes_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        const int written = int(EepromWriter::Outcome::Written),
                  notWritten = int(EepromWriter::Outcome::NotWritten),
                  partial = int(EepromWriter::Outcome::MayBePartial);
        for (qint64 revision : {qint64(460), qint64(382)}) {
            const char* t = revision >= 383 ? "blocks" : "bytes";
            QTest::addRow("%s: clean", t) << revision << 0 << written << QString();
            if (revision >= 383)
                QTest::addRow("%s: a kept block's acknowledgement damaged", t)
                    << revision << 1 << written << QString();
            QTest::addRow("%s: stopped before the first write", t)
                << revision << 2 << notWritten << "the write was stopped";
            QTest::addRow("%s: stopped in the middle", t)
                << revision << 3 << partial << "the write was stopped";
            QTest::addRow("%s: line cut at macro 5", t)
                << revision << 4 << partial << "the line to the Z6 was lost";
            QTest::addRow("%s: silent from macro 5", t) << revision << 5 << partial << "";
            if (revision >= 383)
                QTest::addRow("%s: macro 5's block refused", t)
                    << revision << 6 << partial << "EEPROM address 119.000 did not take its new value";
        }
    }
    void outcomes() {
        QFETCH(qint64, revision);
        QFETCH(int, fault);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        const bool bytes = revision < 383;
        // Macro 5 is the first record of page 119.
        const QByteArray macro5 = bytes ? QByteArray("LDPW119.000") : QByteArray("EW7700");
        startRadio(revision, [&](SimRadio& r) {
            r.hiddenMode = bytes;
            if (fault == 1)
                damageEepromAck(r, 119, 0, -1);
            if (fault == 4 || fault == 5)
                stopAnsweringAfter(r, macro5, fault == 4);
            if (fault == 6)
                refuseEepromBlock(r, 119, 0, -1);
        });
        int asked = 0;
        RadioMacros::Hooks hooks;
        // 16 checks come before the first write (one a macro's read); then one a block or byte.
        const int stopAt = fault == 2 ? 16 : fault == 3 ? 16 + (bytes ? 40 : 5) : 1 << 30;
        hooks.cancelled = [&] { return ++asked > stopAt; };
        RadioGuard operation(QStringLiteral("Test"));
        QVERIFY(operation);
        const RadioMacros::StoreResult r = RadioMacros::Store(
            newMacros(), hooks, bytes ? EepromWriter::Transport::Bytes : EepromWriter::Transport::Blocks);
        QCOMPARE(int(r.writer.outcome), outcome);
        if (!reason.isEmpty())
            QCOMPARE(EepromWriter::Reason(r.writer), reason);
        checkAgainstRadio(r.macros, r.writer.outcome, bytes);
        // Written and read back before the fault (a cut line leaves the blocks unread).
        if (fault == 3 || fault == 6 || (fault == 4 && bytes))
            QCOMPARE(r.macros.at(0), MacroState::New);
        if (fault >= 4)
            QVERIFY(r.macros.at(15) != MacroState::New); // never reached
        const QString text = RadioMacros::Describe(r);
        if (outcome == int(EepromWriter::Outcome::Written))
            QCOMPARE(text, QStringLiteral("The Z6 now holds the new macros."));
        else
            QVERIFY2(text.contains(QLatin1String("Press Write to Z6 to try again.")), qPrintable(text));
    }

    // A radio that already holds the new macros gets no write at all.
    void unchangedMacrosAreNotWritten() {
        startRadio(460);
        RadioGuard operation(QStringLiteral("Test"));
        QVERIFY(operation);
        QVERIFY(RadioMacros::Store(newMacros(), {}, EepromWriter::Transport::Blocks).writer.ok());
        radio->clearReceived();
        const RadioMacros::StoreResult again =
            RadioMacros::Store(newMacros(), {}, EepromWriter::Transport::Blocks);
        QVERIFY(again.writer.ok());
        QVERIFY(!radio->receivedBytes().contains("EW"));
    }

    // Cancel, Escape and the close box during "Write to Z6": the window closes once the
    // transfer has stopped, and says what the radio holds; each macro it names holds what
    // it is said to hold.
    void stopFromTheEditor_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<int>("how");
        for (qint64 revision : {qint64(460), qint64(382)})
            for (int how = 0; how < 3; ++how)
                QTest::addRow("%s, %s", revision >= 383 ? "blocks" : "bytes",
                              how == 0   ? "close box"
                              : how == 1 ? "escape"
                                         : "cancel")
                    << revision << how;
    }
    void stopFromTheEditor() {
        QFETCH(qint64, revision);
        QFETCH(int, how);
        const bool bytes = revision < 383;
        startRadio(revision);
        // A radio slow enough that the stop comes long before the last write.
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = bytes ? 3 : 20;
        radio->setFaults(slow);
        QTest::mouseClick(w->EditMacrosButton, Qt::LeftButton);
        CommandMacroWin1* e = CommandMacroWin1::instance();
        QVERIFY(e);
        const QVector<RadioMacros::Macro> m = newMacros();
        for (int i = 0; i < 16; ++i) {
            e->MacroField[i]->setText(m[i].label);
            e->MacroCommand[i]->setText(m[i].text);
        }
        QPointer<CommandMacroWin1> alive(e);
        // Stopped once the writes have begun: a few blocks, or some dozens of bytes.
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, e, [&] {
            if (radio->receivedBytes().count(bytes ? "LDPW" : "EW") < (bytes ? 30 : 4))
                return;
            poll.stop();
            if (how == 0)
                e->close();
            else if (how == 1)
                QTest::keyClick(e, Qt::Key_Escape);
            else
                e->CancelButton->click();
        });
        poll.start();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        QCOMPARE(fx->messages.size(), 1);
        const QString said = fx->messages.first();
        QVERIFY2(
            said.startsWith("The Z6 may now hold part of the new macros (the write was stopped). Press Write "
                            "to Z6 to try again."),
            qPrintable(said));
        // The macros (upper-cased on the block path, as the editor shows them after a write).
        QVector<RadioMacros::Macro> shown = m;
        for (RadioMacros::Macro& x : shown)
            x.label = RadioMacros::AsciiUpper(x.label);
        const QVector<int> fresh = named(said, "These macros hold their new text");
        const QVector<int> old = named(said, "These macros still hold their earlier text");
        const QVector<int> part = named(said, "These macros may hold part of their new text");
        QCOMPARE(fresh.size() + old.size(), 16);
        QVERIFY2(part.isEmpty(), "a stop keeps every record whole");
        QVERIFY(!fresh.isEmpty() && !old.isEmpty());
        for (int i : fresh)
            QCOMPARE(record(i), wanted(before[i], shown[i], bytes));
        for (int i : old)
            QCOMPARE(record(i), before[i]);
        QVERIFY(!radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
    }

    // One byte of "Z60;" lost: the radio stays in the hidden mode until the editor, finding
    // it still there, sends the exit again. Both after a write and after a read.
    void lostByteOfTheHiddenModesExit_data() {
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("losses");
        QTest::newRow("write, one byte lost") << true << 1;
        QTest::newRow("read, one byte lost") << false << 1;
        QTest::newRow("write, the radio never leaves") << true << -1;
    }
    void lostByteOfTheHiddenModesExit() {
        QFETCH(bool, writing);
        QFETCH(int, losses);
        startRadio(382, [losses](SimRadio& r) { loseByteOfCommand(r, "Z60", losses, -2); });
        QTest::mouseClick(w->EditMacrosButton, Qt::LeftButton);
        CommandMacroWin1* e = CommandMacroWin1::instance();
        QVERIFY(e);
        e->MacroCommand[0]->setText(QStringLiteral("FA00007000000;"));
        Globals::m_StatusMsg.clear();
        const qint64 sent = SerialPortService::instance().BytesWritten(), got = radio->receivedTotal();
        QTest::mouseClick(writing ? e->StoreMacrosButton : e->LoadMacrosButton, Qt::LeftButton);
        // The transfer ends inside the click; its last bytes may still be on their way.
        QTRY_VERIFY(radio->receivedTotal() - got >= SerialPortService::instance().BytesWritten() - sent);
        const bool hidden = radio->withRadio([](SimRadio& r) { return r.hiddenMode; });
        // The exits sent, a damaged one included ("Z6;" also asks the mode once at the start).
        const int exits = radio->receivedBytes().count("Z60;") + radio->receivedBytes().count("Z6;") - 1;
        if (losses > 0) {
            QVERIFY(!hidden);
            QCOMPARE(exits, 2); // the damaged one and the one sent again
            QVERIFY2(fx->messages.isEmpty(), qPrintable(fx->messages.join('\n')));
            if (writing) {
                QCOMPARE(Globals::m_StatusMsg, QStringLiteral("The Z6 now holds the new macros."));
                QCOMPARE(record(0).mid(8, 15), QByteArray("FA00007000000;\0", 15));
            }
        } else {
            QVERIFY(hidden);
            QCOMPARE(exits, 3);
            QCOMPARE(fx->messages.size(), 1);
            QVERIFY2(fx->messages.first().contains("did not confirm leaving its hidden command mode"),
                     qPrintable(fx->messages.first()));
        }
    }
};

QTEST_MAIN(TestMacroWrite)
#include "tst_macrowrite.moc"
