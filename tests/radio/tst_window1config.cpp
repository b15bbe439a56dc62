// The Configuration tab's save and restore buttons in the real main window, with the real
// progress window, against the simulated radio: what the window shows while the flow
// runs, the tab panel locked for exactly that time, the file on disk and the radio's
// EEPROM afterwards; and a save that finds the progress window left open by a traced load.

#include "RadioFixture.h"
#include "common/ConfigImage.h"

#include "app/ProgressWin.h"
#include "mainwindow/Window1.h"
#include "radio/ConfigFile.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

using ConfigImage::configOf;
using ConfigImage::LastOffset;
using ConfigImage::Pages;

void fillPages(SimRadio& r, quint32 seed) {
    ConfigImage::fillPages(r, seed, 4);
}

// What the progress window and the tab panel looked like while a flow ran, sampled every
// time the flow let the event loop run.
struct Watch {
    QStringList titles;
    bool panelEverEnabled = false;
    bool closeEverEnabled = false;
    bool closeEverDisabled = false;
    int shownSamples = 0;
    QString log;
    qint64 maximum = -1;
};

} // namespace

class TestWindow1Config : public QObject {
    Q_OBJECT
    Window1* w = nullptr;
    RadioFixture f;
    std::unique_ptr<QTemporaryDir> dir;
    QString chosen;
    Watch watch;
    QTimer sampler;

    bool startRadio(int rev) {
        f.holdOperation = false; // the buttons take the operation
        const QByteArray mcu = rev < 383 ? "3.82" : "4.60";
        if (!f.start([mcu](SimRadio& r) {
                r.mcuRev = mcu;
                fillPages(r, 3);
                r.setSerialNumber(321);
                r.autoInfo = "1";
            }))
            return false;
        RadioFixture::setMain(rev);
        Globals::m_strMcuRevision = rev < 383 ? QStringLiteral("03.82") : QStringLiteral("04.60");
        Globals::m_ConfigFolderPath = dir->path() + QLatin1Char('/');
        w->SaveConfigButton->setEnabled(true);
        w->RestoreConfigButton->setEnabled(true);
        w->TabPanel1->setCurrentIndex(2);
        return true;
    }

    // Clicks `button` and samples the windows until its handler has returned.
    void clickWatched(QPushButton* button) {
        watch = Watch();
        sampler.start();
        QTest::mouseClick(button, Qt::LeftButton);
        sampler.stop();
    }

    void sample() {
        if (!ProgressWin::exists())
            return;
        ProgressWin* p = ProgressWin::instance();
        if (!p->isVisible())
            return;
        ++watch.shownSamples;
        if (!watch.titles.contains(p->windowTitle()))
            watch.titles << p->windowTitle();
        watch.panelEverEnabled |= w->TabPanel1->isEnabled();
        watch.closeEverEnabled |= p->CloseIt->isEnabled();
        watch.closeEverDisabled |= !p->CloseIt->isEnabled();
        watch.log = p->ActivityLog->toPlainText();
        watch.maximum = qMax<qint64>(watch.maximum, p->ProgressBar1->maximum());
    }

    static bool progressShown() { return ProgressWin::exists() && ProgressWin::instance()->isVisible(); }

private slots:
    void initTestCase() {
        w = Window1::instance();
        w->EnlargeButtonsForLinux(w, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        sampler.setInterval(0);
        connect(&sampler, &QTimer::timeout, this, &TestWindow1Config::sample);
    }
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        Globals::mstartup = false;
        Globals::m_AdvancedMode = false;
        Globals::m_TraceMode = false;
        UserDialogs::setFileHandler([this](const FileRequest&) { return chosen; });
    }
    void cleanup() {
        if (ProgressWin::exists())
            ProgressWin::instance()->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UserDialogs::setFileHandler(nullptr);
        f.stop();
        dir.reset();
    }

    void saveThenRestore_data() {
        QTest::addColumn<int>("rev");
        QTest::newRow("single bytes, 3.82") << 382;
        QTest::newRow("blocks, 4.60") << 460;
    }

    void saveThenRestore() {
        QFETCH(int, rev);
        QVERIFY(startRadio(rev));
        const Pages original = configOf(*f.radio);

        chosen = dir->filePath(QStringLiteral("radio"));
        clickWatched(w->SaveConfigButton);
        QVERIFY(watch.shownSamples > 0);
        QCOMPARE(watch.titles, QStringList{QStringLiteral("Saving Z6 Configuration")});
        QVERIFY(!watch.panelEverEnabled);
        QVERIFY(!watch.closeEverEnabled);
        QVERIFY(watch.log.startsWith(QStringLiteral("Saving Z6 Configuration\n")));
        QCOMPARE(watch.maximum, 1018);
        QVERIFY(!progressShown());
        QVERIFY(w->TabPanel1->isEnabled());
        QCOMPARE(f.sink.lines.last(), QStringLiteral("Configuration was saved"));

        QFile file(dir->filePath(QStringLiteral("radio.Z6Config")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ConfigFile::Contents saved = ConfigFile::Parse(file.readAll());
        QCOMPARE(saved.verdict, ConfigFile::Verdict::Valid);
        QVERIFY(saved.hasSerial);
        QCOMPARE(saved.serialNumber, 321);
        for (int b = 0; b < 4; ++b)
            for (int o = 0; o <= LastOffset[b]; ++o)
                QCOMPARE(saved.image[b][o], original[b][o]);

        f.radio->withRadio([](SimRadio& r) { fillPages(r, 77); });
        QVERIFY(configOf(*f.radio) != original);
        chosen = file.fileName();
        clickWatched(w->RestoreConfigButton);
        QVERIFY(watch.shownSamples > 0);
        QCOMPARE(watch.titles, QStringList{QStringLiteral("Restoring Configuration")});
        QVERIFY(!watch.panelEverEnabled);
        QVERIFY(!watch.closeEverEnabled);
        QVERIFY(
            watch.log.startsWith(QStringLiteral("Verifying configuration file\nRestoring configuration\n")));
        QVERIFY(watch.log.contains(QStringLiteral("Resetting MCU\n")));
        QVERIFY(!progressShown());
        QVERIFY(w->TabPanel1->isEnabled());
        QCOMPARE(f.sink.lines.last(), QStringLiteral("Configuration was restored"));
        QCOMPARE(configOf(*f.radio), original);
        // The kept modes go back last; the radio may still be taking them in.
        QTRY_VERIFY(f.radio->withRadio([](SimRadio& r) { return !r.hiddenMode && r.autoInfo == "1"; }));
    }

    // A traced firmware load leaves the window open with Close enabled: the save writes below
    // the old lines, leaves Close as it found it and closes the window at its end.
    void saveIntoAWindowLeftOpen() {
        QVERIFY(startRadio(460));
        ProgressWin* left = ProgressWin::instance();
        left->SetActivityLog(QStringLiteral("trace of an earlier load"));
        left->SetCloseEnabled(true);
        left->Show();
        chosen = dir->filePath(QStringLiteral("again.Z6Config"));
        clickWatched(w->SaveConfigButton);
        QVERIFY(watch.shownSamples > 0);
        QVERIFY(watch.log.startsWith(QStringLiteral("trace of an earlier load\nSaving Z6 Configuration\n")));
        QVERIFY(!watch.closeEverDisabled);
        QVERIFY(!progressShown());
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(f.sink.lines.last(), QStringLiteral("Configuration was saved"));
    }
};

QTEST_MAIN(TestWindow1Config)
#include "tst_window1config.moc"
