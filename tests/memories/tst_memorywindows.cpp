// The CW memory editor and the power-on banner editor against the simulated radio: the
// opening read, typing, Save and what the radio's EEPROM holds afterwards, the unsaved
// changes question by every way of closing, unreadable memories, refused writes, a stop
// in the middle of a write, the banner's read failures, and the launches from the
// Configuration tab.

#include "mainwindow/Window1Fixture.h"
#include "memories/MemoryPages.h"
#include "radio/RadioFixture.h"

#include "memories/BannerWindow.h"
#include "memories/CWMemoryEdit.h"
#include "radio/RadioGuard.h"

#include "SimConfigFaults.h"
#include "common/Await.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using MemoryPages::PutText;
using MemoryPages::TextIn;

class TestMemoryWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    RadioFixture fx;
    std::unique_ptr<RadioGuard> guard;

    bool startRadio(qint64 revision = 460, const std::function<void(SimRadio&)>& extra = {}) {
        fx.holdOperation = false; // the test holds the editors' operation itself
        const bool ok = fx.start([&](SimRadio& r) {
            const QByteArray texts[8] = {"CQ CQ DE K", "TEST", "", "QRT", "5", "", "ABC", "DE"};
            for (int i = 0; i < 8; ++i)
                PutText(r, 4 + i, texts[i]);
            const QByteArray hello = "HELLO";
            for (int i = 0; i < 5; ++i)
                r.eeprom[131][224 + i] = quint8(hello[i]);
            r.eeprom[131][229] = 0;
            if (extra)
                extra(r);
        });
        RadioFixture::setMain(revision);
        return ok;
    }

    std::unique_ptr<CWMemoryEdit> openEditor() {
        auto w = std::make_unique<CWMemoryEdit>();
        w->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000); }();
        return w;
    }

    QByteArray received() { return fx.radio->receivedBytes(); }
    QString mainStatus() { return wfx->w->DisplayStatus ? wfx->w->DisplayStatus->text() : QString(); }

private slots:
    void init() {
        wfx = std::make_unique<Window1Fixture>();
        wfx->w->initMorse();
        guard = std::make_unique<RadioGuard>(QStringLiteral("CW memory editor"));
    }
    void cleanup() {
        guard.reset();
        fx.stop();
        wfx.reset();
    }

    // Open, read, type (characters without a code are dropped), save: the radio holds the
    // new text, on both transports.
    void readEditSave_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("bytes") << qint64(382);
        QTest::newRow("blocks") << qint64(383);
    }
    void readEditSave() {
        QFETCH(qint64, revision);
        QVERIFY(startRadio(revision));
        auto w = openEditor();
        QVERIFY(received().startsWith("TT0;AI0;Z6H;"));
        const QStringList expected{"CQ CQ DE K", "TEST", "", "QRT", "5", "", "ABC", "DE"};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(w->Fields[i]->text(), expected[i]);
        QCOMPARE(w->DisplayStatus->text(), QStringLiteral("Ready"));
        QVERIFY(!w->ProgressWheel1->isVisible());

        w->Fields[3]->setFocus();
        w->Fields[3]->setCursorPosition(3);
        QTest::keyClicks(w->Fields[3], QStringLiteral(" $a;b\""));
        QCOMPARE(w->Fields[3]->text(), QStringLiteral("QRT ab"));
        QCOMPARE(w->m_CWmemField[3], QStringLiteral("QRT ab"));
        w->Fields[0]->setText(QStringLiteral("CQ"));
        fx.radio->clearReceived();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(mainStatus(), QStringLiteral("Ready"));
        QVERIFY(fx.radio->waitForReceived("z6h;", 2000));
        QCOMPARE(TextIn(*fx.radio, 7), QByteArray("QRT AB"));
        QCOMPARE(TextIn(*fx.radio, 4), QByteArray("CQ"));
        QCOMPARE(TextIn(*fx.radio, 5), QByteArray("TEST"));
        QVERIFY(fx.dialogs.isEmpty());
        QVERIFY(received().endsWith("z6h;"));
    }

    // Cancel, Escape and the close box ask before unsaved changes are dropped; "Cancel"
    // and a dismissed question keep the editor; a change of letter case is no change.
    void unsavedChanges_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // 0 Yes, 1 Cancel, -1 the question's close box
        QTest::addColumn<bool>("closes");
        for (const char* how : {"Cancel", "Escape", "close box"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Yes").arg(how))) << how << 0 << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, Cancel").arg(how))) << how << 1 << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, dismissed").arg(how))) << how << -1 << false;
        }
    }
    void unsavedChanges() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QVERIFY(startRadio());
        auto w = openEditor();
        w->Fields[1]->setText(QStringLiteral("test"));
        auto close = [&] {
            if (how == QLatin1String("Cancel"))
                QTest::mouseClick(w->CancelButton, Qt::LeftButton);
            else if (how == QLatin1String("Escape"))
                QTest::keyClick(w.get(), Qt::Key_Escape);
            else
                w->close();
        };
        close(); // only the case changed: no question
        QVERIFY(!w->isVisible());
        QVERIFY(fx.dialogs.isEmpty());

        w = openEditor();
        w->Fields[1]->setText(QStringLiteral("TES"));
        fx.dialogAnswer = answer;
        close();
        QCOMPARE(fx.dialogs.size(), 1);
        QCOMPARE(fx.dialogs[0].form, QStringLiteral("MessageChoice"));
        QCOMPARE(w->isVisible(), !closes);
        QCOMPARE(wfx->w->m_ChoicePressed, 0);
        // What the close sent has reached the radio, and the memory was not written.
        QVERIFY(fx.settled());
        QCOMPARE(TextIn(*fx.radio, 5), QByteArray("TEST"));
        if (!closes)
            QCOMPARE(w->Fields[1]->text(), QStringLiteral("TES"));
    }

    // A memory that could not be read is named, stays uneditable and is not written.
    void unreadableMemory() {
        QVERIFY(startRadio(460, [](SimRadio& r) { refuseEepromRead(r, 5, 192); }));
        auto w = openEditor();
        QCOMPARE(fx.dialogs.size(), 1);
        QVERIFY(fx.dialogs[0].message.contains(QStringLiteral("M2 of bank 1")));
        QVERIFY(!w->Fields[1]->isEnabled());
        QVERIFY(w->Fields[0]->isEnabled() && w->Fields[2]->isEnabled());
        QCOMPARE(w->Fields[0]->text(), QStringLiteral("CQ CQ DE K"));
        w->Fields[2]->setText(QStringLiteral("K"));
        fx.radio->clearReceived();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(!received().contains("EW05"));
        QCOMPARE(TextIn(*fx.radio, 5), QByteArray("TEST"));
        QCOMPARE(TextIn(*fx.radio, 6), QByteArray("K"));
    }

    // A refused write is reported in a message and the main window; the editor stays open
    // with the texts, and a second Save writes only what the radio still lacks.
    void refusedWriteKeepsTheEditor() {
        QVERIFY(startRadio(460, [](SimRadio& r) { refuseEepromBlock(r, 6, 248, 3); }));
        auto w = openEditor();
        w->Fields[0]->setText(QStringLiteral("CQ"));
        w->Fields[2]->setText(QStringLiteral("AB"));
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(mainStatus(), QStringLiteral("CW Memory write failed"));
        QCOMPARE(fx.dialogs.size(), 1);
        QVERIFY(fx.dialogs[0].message.contains(QStringLiteral("M3 of bank 1")));
        QCOMPARE(TextIn(*fx.radio, 4), QByteArray("CQ"));
        QCOMPARE(w->m_CWmemFieldOriginal[0], QStringLiteral("CQ")); // what the radio holds now
        QVERIFY(w->SaveButton->isEnabled() && w->Fields[2]->isEnabled());
        QCOMPARE(w->Fields[2]->text(), QStringLiteral("AB"));
        fx.radio->clearReceived();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(TextIn(*fx.radio, 6), QByteArray("AB"));
        QVERIFY(!received().contains("EW04FA")); // memory 1's characters are not sent again
    }

    // An edited text longer than 250 characters (a page without a marker) is refused before
    // anything is sent, naming the memory; the editor stays open and says it did not write.
    void tooLongIsRefused() {
        QVERIFY(startRadio(460, [](SimRadio& r) { r.eeprom[9].fill(2); }));
        auto w = openEditor();
        QCOMPARE(w->Fields[5]->text().size(), 251);
        w->Fields[5]->setCursorPosition(0);
        w->Fields[5]->del();
        w->Fields[5]->insert(QStringLiteral("A")); // still 251 characters, now edited
        fx.radio->clearReceived();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(w->isVisible());
        QCOMPARE(fx.dialogs.size(), 1);
        QCOMPARE(fx.dialogs[0].message,
                 QStringLiteral("CW memories cannot exceed 250\ncharacters: M2 of bank 2 "
                                "has 251.  Please correct and try again."));
        QCOMPARE(mainStatus(), QStringLiteral("CW memories not written"));
        QVERIFY(w->SaveButton->isEnabled() && !w->ProgressBar1->isVisible());
        QVERIFY(!received().contains("EW"));
        w->Fields[5]->backspace();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(TextIn(*fx.radio, 9).size(), 250);
    }

    // Cancel in the middle of a write, answered Yes: the write stops before its next
    // byte, the editor stays open, and what was written is what the reference now says.
    void stopDuringAWrite() {
        QVERIFY(startRadio(382));
        auto w = openEditor();
        for (int i = 0; i < 8; ++i)
            w->Fields[i]->setText(QStringLiteral("KKKKKKKKKK"));
        fx.dialogAnswer = 0;
        bool sawCancelling = false;
        QTimer::singleShot(0, w.get(), [&] {
            QTest::mouseClick(w->CancelButton, Qt::LeftButton);
            sawCancelling = w->DisplayStatus->text() == QLatin1String("Cancelling...");
        });
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(sawCancelling);
        QVERIFY(w->isVisible());
        QVERIFY(!w->m_fWriting && !w->m_fErrorStop);
        QCOMPARE(mainStatus(), QStringLiteral("Ready"));
        QVERIFY(w->SaveButton->isEnabled());
        int unwritten = 0;
        for (int i = 0; i < 8; ++i) {
            const QByteArray radioText = TextIn(*fx.radio, 4 + i);
            const QString ref = w->m_CWmemFieldOriginal[i];
            // Where the reference says the memory is written, the radio holds it.
            if (ref == QLatin1String("KKKKKKKKKK"))
                QCOMPARE(radioText, QByteArray("KKKKKKKKKK"));
            else
                ++unwritten;
        }
        QVERIFY(unwritten > 0);
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        for (int i = 0; i < 8; ++i)
            QCOMPARE(TextIn(*fx.radio, 4 + i), QByteArray("KKKKKKKKKK"));
    }

    // Cancel during the opening read closes the editor once the read has stopped.
    void cancelDuringTheRead() {
        QVERIFY(startRadio(382));
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 20;
        fx.radio->setFaults(slow);
        auto w = std::make_unique<CWMemoryEdit>();
        bool reading = false;
        QString status;
        const qint64 before = fx.radio->receivedTotal();
        // Under way: the radio has had the read's first commands.
        whenReady(
            w.get(), [&] { return w->m_fReading && fx.radio->receivedTotal() > before + 32; },
            [&] {
                reading = w->m_fReading;
                QTest::mouseClick(w->CancelButton, Qt::LeftButton);
                status = w->DisplayStatus->text();
            });
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QVERIFY(reading);
        QCOMPARE(status, QStringLiteral("Cancelling..."));
        QVERIFY(received().count("LDPR") < 40); // stopped early
        QVERIFY(fx.dialogs.isEmpty());
        QVERIFY(fx.radio->waitForReceived("z6h;", 2000)); // the radio has taken the close's bytes
        QVERIFY(received().endsWith("z6h;"));
    }

    // The banner: read as stored, typed letters upper-cased, saved; the radio holds it.
    void bannerReadAndSave_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("bytes") << qint64(382);
        QTest::newRow("blocks") << qint64(460);
    }
    void bannerReadAndSave() {
        QFETCH(qint64, revision);
        QVERIFY(startRadio(revision));
        BannerWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.EditField1->isVisible(), 5000);
        QCOMPARE(w.EditField1->text(), QStringLiteral("HELLO"));
        QVERIFY(!w.ProgressWheel1->isVisible());
        QCOMPARE(w.EditField1->selectedText(), QStringLiteral("HELLO"));
        QTest::keyClicks(w.EditField1, QStringLiteral("hi, 73"));
        QKeyEvent accent(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\u00e9"));
        QCoreApplication::sendEvent(w.EditField1, &accent);
        QTest::keyClicks(w.EditField1, QStringLiteral("!"));
        QCOMPARE(w.EditField1->text(), QStringLiteral("HI, 73!"));
        wfx->w->EditBannerButton->setEnabled(false);
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(wfx->w->EditBannerButton->isEnabled());
        const QByteArray stored = fx.radio->withRadio([](SimRadio& r) {
            QByteArray b;
            for (int i = 224; i < 232; ++i)
                b.append(char(r.eeprom[131][i]));
            return b;
        });
        QCOMPARE(stored, QByteArray("HI, 73!\0", 8));
    }

    // A banner that cannot be read is retried, reported, and not written back unless the
    // user types one.
    void bannerReadFails() {
        QVERIFY(startRadio(460, [](SimRadio& r) { refuseEepromRead(r, 131, 224); }));
        BannerWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.EditField1->isVisible(), 20000);
        QCOMPARE(received().count("ER83E016"), 12); // two reads of six requests each
        QCOMPARE(fx.dialogs.size(), 1);
        QVERIFY(fx.dialogs[0].message.contains(QStringLiteral("could not be read")));
        QCOMPARE(w.EditField1->text(), QString());
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(fx.dialogs.size(), 2);
        QVERIFY(!received().contains("EW"));
        QTest::keyClicks(w.EditField1, QStringLiteral("k1abc"));
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        QCOMPARE(fx.radio->withRadio([](SimRadio& r) { return r.eeprom[131][224]; }), quint8('K'));
        // Written, but a radio that answers no read of it cannot confirm it: the editor says
        // so and stays open.
        QVERIFY(w.isVisible());
        QCOMPARE(fx.dialogs.size(), 3);
        QVERIFY2(fx.dialogs[2].message.contains(QStringLiteral("the banner may hold part of its new text")),
                 qPrintable(fx.dialogs[2].message));
    }

    // A refused banner write says "Unable to write to Z6", that the radio keeps its earlier
    // banner and where it failed, and keeps the dialog.
    void bannerWriteRefused() {
        QVERIFY(startRadio(460, [](SimRadio& r) { refuseEepromBlock(r, 131, 224); }));
        BannerWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.EditField1->isVisible(), 5000);
        QTest::keyClicks(w.EditField1, QStringLiteral("NEW")); // a banner the radio does not hold yet
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(fx.dialogs.size(), 1);
        QCOMPARE(
            fx.dialogs[0].message,
            QStringLiteral("Unable to write to Z6: the Z6 still holds its earlier banner (EEPROM address "
                           "131.224 did not take its new value). Press Save to try again."));
    }

    // Both buttons of the Configuration tab open their editors under the radio guard.
    void launches() {
        guard.reset();
        QVERIFY(startRadio());
        int shown = 0;
        bool busyInside = true;
        Window1::Testing.execDialog = [&](QDialog* d) {
            busyInside = busyInside && RadioGuard::Busy();
            d->show();
            if (auto* cw = qobject_cast<CWMemoryEdit*>(d)) {
                QTRY_VERIFY_WITH_TIMEOUT(cw->SaveButton->isEnabled(), 5000);
                QCOMPARE(cw->Fields[0]->text(), QStringLiteral("CQ CQ DE K"));
                QTest::mouseClick(cw->CancelButton, Qt::LeftButton);
                ++shown;
            } else if (auto* b = qobject_cast<BannerWindow*>(d)) {
                QTRY_VERIFY_WITH_TIMEOUT(b->EditField1->isVisible(), 5000);
                QCOMPARE(b->EditField1->text(), QStringLiteral("HELLO"));
                QTest::mouseClick(b->PushButton2, Qt::LeftButton);
                ++shown;
            }
        };
        wfx->w->EditCWMemoriesButton_Action();
        wfx->w->EditBannerButton_Action();
        QCOMPARE(shown, 2);
        QVERIFY(busyInside);
        QVERIFY(!RadioGuard::Busy());
        QVERIFY(!wfx->w->StatusField->toPlainText().contains(QStringLiteral("not part of this build")));
    }
};

QTEST_MAIN(TestMemoryWindows)
#include "tst_memorywindows.moc"
