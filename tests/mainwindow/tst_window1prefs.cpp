// The main window's preferences: every key into its target and back, the conversions
// of numbers, booleans and styles, unknown entries kept, and the close handling.

#include "Window1Fixture.h"
#include "radio/RadioGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

// Feeds the main window hand-written preference files and checks what LoadPreferences makes of
// them and what the close writes back. Each test function makes its own Window1Fixture, writes a
// file through it, loads, perhaps alters a target, closes the window and only then reads the file
// again. The targets are partly members of the window and partly statics of Globals and Terminal,
// so a test has to load or set what it relies on. The later functions cover closes that cannot go
// the usual way: a write that fails, radio work still running, a disabled tab panel, and a quit
// from the menu.
class TestWindow1Prefs : public QObject {
    Q_OBJECT

    static QByteArray pairs(const QList<QPair<const char*, QByteArray>>& list) {
        // The file has no separators other than line ends: a line with the key, then a line with
        // its value. {"tAB", "3"} becomes "tAB\n3\n", so a value with a line end in it would shift
        // every pair after it.
        QByteArray out;
        for (const auto& p : list)
            out += QByteArray(p.first) + '\n' + p.second + '\n';
        return out;
    }

private slots:
    // Covers both directions in one pass: one file touches the different kinds of target, then the
    // close must write back the values held at that moment, not the ones that were loaded.
    void everyKeyRoundTrips() {
        Window1Fixture fx;
        // The odd capitals in "tAB", "mANT" and "TRUE" are deliberate: keys and booleans must be
        // recognised whatever their case. The unknown entry stands first so that its position can
        // be checked after the close as well.
        QByteArray file = pairs({{"Unknown Entry", "left alone"},
                                 {"PortField", "/dev/ttyACM3"},
                                 {"PortCheck", "TRUE"},
                                 {"PortName", "ttyUSB1"},
                                 {"FolderPath", "/fw/"},
                                 {"ConfigFolderPath", "/cfg/"},
                                 {"Verbose", "true"},
                                 {"tAB", "3"},
                                 {"AdvancedMode", "true"},
                                 {"TraceMode", "false"},
                                 {"Macro7Button", "  Band up "},
                                 {"Macro7Command", "BN1;"},
                                 {"CW3Button", "CQ"},
                                 {"RTTY16Command", "RYRY"},
                                 {"PSK1Button", "Hello"},
                                 {"mANT", "2"},
                                 {"DataMode", "1"},
                                 {"IdleTimeout", "4500"},
                                 {"TermStyle", "Italic"},
                                 {"TermFont", "Monospace"},
                                 {"TermSize", "15"},
                                 {"First", "1"}});
        fx.writePrefs(file);
        Window1* w = fx.w;
        // The load runs with the start-up flag set, and the flag is cleared again before the
        // close, in the order of a real start.
        Globals::mstartup = true;
        w->LoadPreferences();

        QCOMPARE(Globals::m_PortField, QStringLiteral("/dev/ttyACM3"));
        QVERIFY(Globals::m_PortCheck);
        QCOMPARE(w->m_PortName, QStringLiteral("ttyUSB1"));
        // Loading takes over the port's name only. No row of the port menu is looked up yet, so
        // the index stays at -1, and the close stores that -1 under "port" although the file never
        // had such a key.
        QCOMPARE(w->m_Port, -1);
        QCOMPARE(Globals::m_FolderPath, QStringLiteral("/fw/"));
        QVERIFY(Globals::m_Verbose && w->ViewVerboseLogging->isChecked());
        QCOMPARE(Globals::m_TabPanel, 3);
        QVERIFY(Globals::m_AdvancedMode && w->ViewAdvancedMode->isChecked());
        QVERIFY(!Globals::m_TraceMode && !w->ViewTrace->isChecked());
        // No key in the file sets the firmware status; loading alone must not make the radio look
        // identified.
        QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Unknown"));
        // Keys count from 1 and the lists from 0, so Macro7 lands at index 6, CW3 at 2 and RTTY16
        // at 15. The spaces around "Band up" belong to the label and must survive the load and the
        // close.
        QCOMPARE(w->mCommandMacroButtonText.at(6), QStringLiteral("  Band up "));
        QCOMPARE(w->CommandMacroButton[6]->text(), QStringLiteral("  Band up "));
        QCOMPARE(w->mCommandMacroCommandText.at(6), QStringLiteral("BN1;"));
        QCOMPARE(w->mCWmemoriesButtonText.at(2), QStringLiteral("CQ"));
        QCOMPARE(w->mRTTYmemoriesCommandText.at(15), QStringLiteral("RYRY"));
        // Loading has to replace entries in place. A list that grew or shrank would no longer
        // match the 16 memory buttons that are indexed alongside it.
        for (const QStringList* a :
             {&w->mCWmemoriesButtonText, &w->mCWmemoriesCommandText, &w->mRTTYmemoriesButtonText,
              &w->mRTTYmemoriesCommandText, &w->mPSKmemoriesButtonText, &w->mPSKmemoriesCommandText})
            QCOMPARE(a->size(), 16);
        QCOMPARE(Globals::m_ANT, 2);
        QCOMPARE(w->m_DataMode, 1);
        // Data mode 1 is RTTY, so the buttons must carry RTTY's labels. The file gives none for
        // RTTY's first memory, which therefore shows its default, "Macro 1".
        QVERIFY(w->RTTYButton->isChecked());
        QVERIFY(w->CWModeText->isHidden());
        QCOMPARE(w->MemButton[0]->text(), QStringLiteral("Macro 1")); // RTTY's labels
        QCOMPARE(Terminal::m_dwIdleTimeout, 4500u);
        QVERIFY(w->OutputText->font().italic() && !w->OutputText->font().bold());
        QCOMPARE(w->InputText->font().family(), QStringLiteral("Monospace"));
        QCOMPARE(w->InputText->font().pointSize(), 15);

        // The run changes a few values; the close stores whatever they hold then.
        w->mCommandMacroButtonText[0] = QStringLiteral("Edited");
        Globals::m_TabPanel = 4;
        Globals::mstartup = false;
        w->close();
        const auto stored = fx.prefsPairs();
        // Unknown entries keep their place as well as their text: the first pair of the old file
        // is still the first pair of the new one.
        QCOMPARE(stored.first(), qMakePair(QStringLiteral("Unknown Entry"), QStringLiteral("left alone")));
        const auto m = fx.prefsMap();
        QCOMPARE(m.value(QStringLiteral("macro1button")), QStringLiteral("Edited"));
        QCOMPARE(m.value(QStringLiteral("macro7button")), QStringLiteral("  Band up "));
        QCOMPARE(m.value(QStringLiteral("tab")), QStringLiteral("4"));
        QCOMPARE(m.value(QStringLiteral("first")), QStringLiteral("1")); // loaded, never set, kept
        QCOMPARE(m.value(QStringLiteral("termsize")), QStringLiteral("15"));
        QCOMPARE(m.value(QStringLiteral("termfont")), QStringLiteral("Monospace"));
        QCOMPARE(m.value(QStringLiteral("portcheck")), QStringLiteral("true"));
        QCOMPARE(m.value(QStringLiteral("port")), QStringLiteral("-1"));
        bool found = false;
        // prefsMap is looked up by lower-case keys and so cannot show how a name was spelled; the
        // list of pairs can.
        for (const auto& p : stored)
            found |= p.first == QLatin1String("tAB"); // written back under the file's name
        QVERIFY(found);
    }

    // Each row is a file with a single key. The value is checked twice, once in its target after
    // the load and once in the file after the close, because the two can differ.
    void conversions_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("loaded"); // what the target holds, as text
        QTest::addColumn<QByteArray>("writtenBack");
        QTest::newRow("size cut toward zero")
            << QByteArray("TermSize") << QByteArray("9.7") << "9" << QByteArray("9");
        // Held within 0 to 2^32 - 1 as the options dialog holds a typed value: a wrapped
        // -1 would never stop an idle transmission, 2^32 + 5 would stop it at once.
        QTest::newRow("time-out -1 is 0")
            << QByteArray("IdleTimeout") << QByteArray("-1") << "0" << QByteArray("0");
        // 4294967301 is 2^32 + 5. Cut to 32 bits it would become 5; held at the limit it becomes
        // 4294967295.
        QTest::newRow("time-out above 32 bits is the largest")
            << QByteArray("IdleTimeout") << QByteArray("4294967301") << "4294967295"
            << QByteArray("4294967295");
        // The first value past the range: 2^32 wrapped to 32 bits would be 0, the opposite end of
        // the scale.
        QTest::newRow("time-out 2^32 is the largest") << QByteArray("IdleTimeout") << QByteArray("4294967296")
                                                      << "4294967295" << QByteArray("4294967295");
        // 25 digits do not fit in 64 bits either, so a value that is too large for a wide integer
        // must still end at the upper limit and not be treated as unreadable.
        QTest::newRow("time-out of 25 digits is the largest")
            << QByteArray("IdleTimeout") << QByteArray("9999999999999999999999999") << "4294967295"
            << QByteArray("4294967295");
        QTest::newRow("time-out largest kept") << QByteArray("IdleTimeout") << QByteArray("4294967295")
                                               << "4294967295" << QByteArray("4294967295");
        // The number itself is not corrected: 5 stays in m_DataMode and goes back to the file as
        // 5, while the window shows the PSK button as chosen.
        QTest::newRow("data mode 5 shows PSK")
            << QByteArray("DataMode") << QByteArray("5") << "5" << QByteArray("5");
        QTest::newRow("style in small letters") << QByteArray("TermStyle") << QByteArray("bold italic")
                                                << "bold+italic" << QByteArray("bold italic");
        // Here the target and the file part ways: the font stays regular, yet the unrecognised
        // word "Heavy" is written back as it was found.
        QTest::newRow("unknown style changes nothing")
            << QByteArray("TermStyle") << QByteArray("Heavy") << "regular" << QByteArray("Heavy");
        // Unlike an unknown style, an unknown boolean is normalised: "yes" loads as false and the
        // file then says "false".
        QTest::newRow("boolean other text is false")
            << QByteArray("Verbose") << QByteArray("yes") << "false" << QByteArray("false");
        QTest::newRow("boolean capitals")
            << QByteArray("Verbose") << QByteArray("TRUE") << "true" << QByteArray("true");
        QTest::newRow("tab below 0 counts as 0")
            << QByteArray("Tab") << QByteArray("-2") << "0" << QByteArray("0");
    }

    void conversions() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        QFETCH(QString, loaded);
        QFETCH(QByteArray, writtenBack);
        Window1Fixture fx;
        fx.writePrefs(key + '\n' + stored + '\n');
        Window1* w = fx.w;
        w->LoadPreferences();
        QString actual;
        // Each key has its own place to look for the result. A new key in the table needs a branch
        // here too, otherwise actual stays empty and the comparison fails.
        if (key == "TermSize")
            actual = QString::number(w->OutputText->font().pointSize());
        else if (key == "IdleTimeout")
            actual = QString::number(Terminal::m_dwIdleTimeout);
        else if (key == "DataMode") {
            actual = QString::number(w->m_DataMode);
            QVERIFY(w->PSKButton->isChecked());
            QVERIFY(w->CWModeText->isHidden());
        } else if (key == "TermStyle") {
            // The style is read from InputText, while the round trip above reads it from
            // OutputText, so both text fields are covered. "other" catches a style that was only
            // half applied, such as bold without italic.
            const QFont f = w->InputText->font();
            actual = f.bold() && f.italic()     ? QStringLiteral("bold+italic")
                     : !f.bold() && !f.italic() ? QStringLiteral("regular")
                                                : QStringLiteral("other");
        } else if (key == "Verbose")
            actual = Globals::m_Verbose ? QStringLiteral("true") : QStringLiteral("false");
        else if (key == "Tab")
            actual = QString::number(Globals::m_TabPanel);
        QCOMPARE(actual, loaded);
        w->close();
        // The map's keys are in small letters, so the key of the row is lowered before the lookup.
        QCOMPARE(fx.prefsMap().value(QString::fromLatin1(key).toLower()).toUtf8(), writtenBack);
    }

    // The two firmware boxes are preferences without a variable in between: the load ticks the
    // boxes and the close reads them, so a box ticked during the run is stored as "true" even
    // though the file said "yes", which counts as false.
    void firmwareBoxesStoredAtClose() {
        Window1Fixture fx;
        fx.writePrefs("CheckQ6\nTRUE\nMCUChecked\nyes\n");
        QCheckBox* alert = fx.w->AutoAlertCheck;
        QCheckBox* mcu = fx.w->MCUcheck;
        Globals::mstartup = true;
        fx.w->LoadPreferences();
        QVERIFY(alert->isChecked());
        QVERIFY(!mcu->isChecked());
        QVERIFY(fx.w->Timer1->isActive()); // the six-hour check starts at once
        mcu->setChecked(true);
        Globals::mstartup = false;
        fx.w->close();
        const auto m = fx.prefsMap();
        QCOMPARE(m.value(QStringLiteral("mcuchecked")), QStringLiteral("true"));
        QCOMPARE(m.value(QStringLiteral("checkq6")), QStringLiteral("true"));
    }

    // Losing the preferences must not block the close or raise a message box, since nobody can act
    // on it while the program is ending.
    void failedWriteEndsTheCloseQuietly() {
        Window1Fixture fx;
        fx.writePrefs("Tab\n2\n");
        fx.w->LoadPreferences();
        // A folder where the file should be cannot be replaced by the atomic save.
        QFile::remove(fx.prefsPath());
        // The old file has to be gone first, because a folder cannot be created under a name that
        // is in use.
        QVERIFY(QDir(fx.prefs.path()).mkdir(QStringLiteral(".Z6UtilPrefs")));
        fx.w->close();
        QVERIFY(fx.messages.isEmpty());
        QVERIFY(QFileInfo(fx.prefsPath()).isDir());
    }

    // A write that fails part-way (here the file size limit, which binds even a
    // superuser) leaves the old file as it was, byte for byte.
    void failedWriteKeepsTheOldFile() {
        Window1Fixture fx;
        const QByteArray before = "Tab\n2\nKept\nyes\n";
        fx.writePrefs(before);
        fx.w->LoadPreferences();
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write returns an error instead, which is the case wanted here.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards without special rights.
        rlimit small = old;
        small.rlim_cur = 64; // far below the ~4 kB that every key needs
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        fx.w->close();
        // The limit applies to the whole process, test log included, so it is lifted before the
        // checks: a failing check returns at once and would leave it in force.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        // The close counts as done even though nothing could be stored.
        QVERIFY(fx.w->m_closed);
        QVERIFY(fx.messages.isEmpty());
        QCOMPARE(fx.prefsBytes(), before);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(fx.prefs.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral(".Z6UtilPrefs")});
    }

    // A height of 0 in the size column means that only the general minimum of 540 is checked. The
    // third row asks for 100 by 0 and must get a width of 600 and a height of at least 540, with
    // its position untouched.
    void geometry_data() {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("defaultPlace");
        QTest::addColumn<QSize>("size");
        QTest::newRow("on screen kept") << QRect(40, 50, 700, 600) << false << QSize(700, 600);
        QTest::newRow("off every screen") << QRect(20000, 30000, 650, 560) << true << QSize(650, 560);
        QTest::newRow("too small is raised") << QRect(10, 20, 100, 0) << false << QSize(600, 0);
    }

    void geometry() {
        QFETCH(QRect, stored);
        QFETCH(bool, defaultPlace);
        QFETCH(QSize, size);
        Window1Fixture fx;
        fx.w->show();
        fx.w->PlaceRestoredGeometry(stored.x(), stored.y(), stored.width(), stored.height());
        const QRect g = fx.w->geometry();
        QCOMPARE(g.width(), size.width());
        QVERIFY(g.height() >= qMax(size.height(), 540));
        if (defaultPlace) {
            QScreen* s = QGuiApplication::primaryScreen();
            // The expected place is worked out from the size the window really has, not from the
            // stored one, since raising a size that is too small would shift the default position.
            QCOMPARE(g.topLeft(),
                     Window1::DefaultPosition(s->availableGeometry(), s->geometry().top(), g.size()));
        } else {
            QCOMPARE(g.topLeft(), stored.topLeft());
        }
    }

    void closeWaitsForRadioWork() {
        {
            // The extra block ends the first fixture before the second is built, so the two
            // windows never share the static state.
            Window1Fixture fx;
            fx.w->show();
            fx.w->LoadPreferences();
            {
                // The guard lives to the end of this inner block. While it is held, a close may
                // only leave a message: the window stays, and nothing has been written yet.
                // QFileInfo gives a size of 0 for a file that does not exist.
                RadioGuard op(QStringLiteral("Test work"));
                fx.w->close();
                QVERIFY(fx.w->isVisible());
                QVERIFY(!fx.w->m_closed);
                QVERIFY(fx.w->StatusField->toPlainText().contains(QStringLiteral("Closing when")));
                QVERIFY(!QFileInfo(fx.prefsPath()).size());
            }
            // close() is not called a second time. The close held off earlier has to complete by
            // itself from the event loop, which QTRY_VERIFY keeps running while it waits.
            QTRY_VERIFY(fx.w->m_closed);
            QVERIFY(!fx.w->isVisible());
            QVERIFY(fx.prefsMap().contains(QStringLiteral("tab")));
        }

        // A disabled tab panel (a tool window or a firmware send) holds it too.
        Window1Fixture fx2;
        fx2.w->show();
        fx2.w->LoadPreferences();
        fx2.w->TabPanel1->setEnabled(false);
        fx2.w->close();
        QVERIFY(!fx2.w->m_closed);
        fx2.w->TabPanel1->setEnabled(true);
        QTRY_VERIFY(fx2.w->m_closed); // runs once the tabs are given back
    }

    // "Quit" from the File menu asks the windows to close, so radio work holds it off
    // as it holds off a close; the program ends once the work is done.
    void quitWaitsForRadioWork() {
        Window1Fixture fx;
        fx.w->show();
        fx.w->LoadPreferences();
        // Made with new so that the timer callback can release it in the middle of exec(); a local
        // object would hold the radio until the function returned and the quit could never
        // complete.
        auto* op = new RadioGuard(QStringLiteral("Test work"));
        bool heldOff = false;
        // Queued because exec() has to be running when "Quit" is triggered: a zero timer fires as
        // soon as the loop starts.
        QTimer::singleShot(0, fx.w, [&] { fx.w->FileQuit->trigger(); });
        // 300 ms leaves the quit time to go wrong. The state is recorded before the guard is
        // released, for afterwards the window may close at any moment.
        QTimer::singleShot(300, fx.w, [&] {
            heldOff = fx.w->isVisible() && !fx.w->m_closed;
            delete op;
        });
        // A quit that never completes would hang the test; this turns it into exit code 99, and
        // the comparison with 0 fails.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(heldOff);
        QVERIFY(fx.w->m_closed);
        QVERIFY(fx.w->StatusField->toPlainText().contains(QStringLiteral("Closing when")));
        QVERIFY(fx.prefsMap().contains(QStringLiteral("tab")));
    }
};

QTEST_MAIN(TestWindow1Prefs)
#include "tst_window1prefs.moc"
