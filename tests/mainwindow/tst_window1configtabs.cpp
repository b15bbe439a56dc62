// The Configuration and Calibration tabs: the launch sequence around every tool and the
// transmitter gain summary file and its viewer.

#include "Window1Fixture.h"

#include "app/TextFileDisplayWindow.h"
#include "calibration/transmitter/TxGainSummary.h"
#include "radio/RadioGuard.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>

// Exercises the launch wrapper RunRadioTool and the gain summary viewer on a real window, with a
// new fixture for each case. The cases set Globals directly, call the window's methods and then
// read back the tab panel's enabled state, the status log or the messages the fixture recorded. A
// tool is stood in for by a lambda, and the viewer dialog by the Testing.execDialog hook, so no
// case stops to wait for a user.
class TestWindow1ConfigTabs : public QObject {
    Q_OBJECT
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;

private slots:
    void init() {
        fx = new Window1Fixture;
        // Borrowed pointer: the fixture owns the window and deletes it in its destructor, so w is
        // valid only between init and cleanup.
        w = fx->w;
        w->show();
    }
    void cleanup() {
        delete fx;
        fx = nullptr;
    }

    void buttonsAsCreated() {
        const QList<QPushButton*> buttons{
            w->SaveConfigButton,     w->RestoreConfigButton, w->EditFiltersButton,
            w->EditCWMemoriesButton, w->EditBannerButton,    w->SetTimeButton,
            w->CalibrateRFButton,    w->CalibrateButton,     w->TxGainSummaryButton};
        const int tops[] = {80, 120, 160, 200, 240, 280, 80, 120, 160};
        // The first six buttons belong to tab page 2 and the last three to page 3, which is why
        // the tops start again at 80 from index 6.
        for (int i = 0; i < buttons.size(); ++i) {
            QVERIFY(!buttons[i]->isEnabled());
            QCOMPARE(w->Layout.designRect(buttons[i]), QRect(63, tops[i], 230, 20));
            QCOMPARE(buttons[i]->parentWidget(), w->TabPage[i < 6 ? 2 : 3]);
        }
    }

    void launchHoldsTheLineAndTheTabsForTheToolsTime() {
        // Each flag starts at the opposite of the value expected, so a body that never runs cannot
        // pass the check below.
        bool ran = false, panelEnabledInside = true, busyInside = false;
        QVERIFY(w->RunRadioTool(QStringLiteral("Crystal filter editor"), [&] {
            ran = true;
            panelEnabledInside = w->TabPanel1->isEnabled();
            busyInside = RadioGuard::Busy();
        }));
        QVERIFY(ran && !panelEnabledInside && busyInside);
        QVERIFY(w->TabPanel1->isEnabled());
        QVERIFY(!RadioGuard::Busy());
    }

    // A launch while another exchange holds the line starts nothing and says so once.
    void launchWhileTheRadioIsBusyIsRefused() {
        RadioGuard other(QStringLiteral("Link test"));
        QVERIFY(other.held());
        bool ran = false;
        QVERIFY(!w->RunRadioTool(QStringLiteral("Crystal filter editor"), [&] { ran = true; }));
        QVERIFY(!ran);
        QVERIFY(w->TabPanel1->isEnabled());
        // Counting instead of searching makes a repeated refusal line fail as well as a missing
        // one.
        QCOMPARE(w->StatusField->toPlainText().count(
                     "Crystal filter editor not started: the radio is busy with another operation."),
                 1);
    }

    void closeDuringAToolWaitsForIt() {
        w->RunRadioTool(QStringLiteral("Crystal filter editor"), [&] {
            w->close();
            QVERIFY(w->isVisible());
        });
        // The close asked for inside the tool may complete only once events are processed, so this
        // polls instead of checking once.
        QTRY_VERIFY(w->m_closed);
    }

    void summaryName_data() {
        QTest::addColumn<qint64>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded") << qint64(123) << "Z6 Tx Gain SN 00123.txt";
        QTest::newRow("not read yet") << qint64(0) << "Z6 Tx Gain SN 00000.txt";
        QTest::newRow("five digits") << qint64(65535) << "Z6 Tx Gain SN 65535.txt";
        // Five digits is a minimum width: 123 is padded to 00123, while 1234567 keeps all seven
        // digits.
        QTest::newRow("longer in full") << qint64(1234567) << "Z6 Tx Gain SN 1234567.txt";
    }

    void summaryName() {
        QFETCH(qint64, serial);
        QFETCH(QString, name);
        QCOMPARE(TxGainSummary::FileName(serial), name);
    }

    void summaryViewer() {
        Globals::m_TxGainFolderPath = fx->home.path() + "/";
        Globals::m_SerialNumber = 123;
        QVERIFY(!w->TxGainSummaryAvailable());

        // Missing: the message names the file, and the tabs work again afterwards.
        w->TxGainSummaryButton_Action();
        QCOMPARE(fx->messages, QStringList{"ERROR: File not found! (Z6 Tx Gain SN 00123.txt"});
        QVERIFY(w->TabPanel1->isEnabled());

        QFile f(fx->home.filePath("Z6 Tx Gain SN 00123.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Band 1: 42\n");
        f.close();
        QVERIFY(w->TxGainSummaryAvailable());
        QString title, text;
        bool panelEnabled = true;
        // The hook stays set for the rest of the case, so the title, emptied before the last
        // click, would be filled again if a dialog opened without a folder.
        Window1::Testing.execDialog = [&](QDialog* d) {
            title = d->windowTitle();
            text = static_cast<TextFileDisplayWindow*>(d)->EditField1->toPlainText();
            panelEnabled = w->TabPanel1->isEnabled();
        };
        w->TxGainSummaryButton_Action();
        QCOMPARE(title, QStringLiteral("Tx Gain Calibration Summary"));
        QCOMPARE(text, QStringLiteral("Band 1: 42\n"));
        QVERIFY(!panelEnabled);
        QVERIFY(w->TabPanel1->isEnabled());

        // No folder yet: the path names no file, nothing is shown.
        Globals::m_TxGainFolderPath.clear();
        QVERIFY(!w->TxGainSummaryAvailable());
        fx->messages.clear();
        title.clear();
        w->TxGainSummaryButton_Action();
        QVERIFY(fx->messages.isEmpty() && title.isEmpty());
    }
};

QTEST_MAIN(TestWindow1ConfigTabs)
#include "tst_window1configtabs.moc"
