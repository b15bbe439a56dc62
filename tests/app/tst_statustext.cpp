// The status log entry point: filtering of verbose-only lines, time stamps, and that
// every request, shown or dropped, lets the event loop run; and the fixtures' reset of the
// shared state.

#include "app/Globals.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {
// Stands in for the log display. The two calls carry no text, so SetStatus() builds its line from
// the shared stamp and message as they are at that moment; a recorded line therefore also shows
// that both were set before the sink was called.
struct RecordingSink : StatusSink {
    QStringList lines;
    int showEnd = 0;
    void SetStatus() override { lines << Globals::mTIMESTAMP + Globals::m_StatusMsg; }
    void ShowLogEnd() override { ++showEnd; }
};
} // namespace

class TestStatusText : public QObject {
    Q_OBJECT
    RecordingSink m_sink;

private slots:
    // Runs before each test function and each data row, so the line and scroll counts start from
    // zero. It leaves m_Verbose as it is.
    void init() {
        m_sink = RecordingSink();
        Globals::setStatusSink(&m_sink);
        Globals::m_StatusMsg.clear();
    }
    // Globals holds a bare pointer to m_sink, so it is taken back after each test.
    void cleanup() { Globals::setStatusSink(nullptr); }

    void filtering_data() {
        QTest::addColumn<bool>("verboseMode");
        QTest::addColumn<bool>("verboseOnly");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal line, verbose off") << false << false << true;
        // The one combination of the four that is dropped.
        QTest::newRow("verbose line, verbose off") << false << true << false;
        QTest::newRow("verbose line, verbose on") << true << true << true;
        QTest::newRow("normal line, verbose on") << true << false << true;
    }
    void filtering() {
        QFETCH(bool, verboseMode);
        QFETCH(bool, verboseOnly);
        QFETCH(bool, shown);
        Globals::m_Verbose = verboseMode;
        // A marker text: if it is still there afterwards, the dropped line did not touch the
        // message.
        Globals::m_StatusMsg = QStringLiteral("before");
        Globals::SetStatusText(QStringLiteral("Z6 is not responding."), verboseOnly);
        QCOMPARE(m_sink.lines.size(), shown ? 1 : 0);
        QCOMPARE(Globals::m_StatusMsg,
                 shown ? QStringLiteral("Z6 is not responding.") : QStringLiteral("before"));
        QCOMPARE(m_sink.showEnd, 1); // scrolled and redrawn either way
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d $"))
                    .match(Globals::mTIMESTAMP)
                    .hasMatch());
        // init() does not clear this flag, and everyRequestRunsPendingEvents() needs it off for
        // its line to be dropped.
        Globals::m_Verbose = false;
    }

    void everyRequestRunsPendingEvents() {
        int fired = 0;
        // A zero timer fires only when events are processed, and nothing else here does that, so a
        // count of 1 must come from the SetStatusText() call.
        QTimer::singleShot(0, this, [&] { ++fired; });
        Globals::SetStatusText(QStringLiteral("filtered"), true);
        QCOMPARE(fired, 1);
    }

    void emptyMessageGivesStampOnly() {
        Globals::SetStatusText(QString(), false);
        QCOMPARE(m_sink.lines.size(), 1);
        // Eight characters of hh:mm:ss and one space, as in "10:20:30 ".
        QCOMPARE(m_sink.lines.first().size(), 9);
    }

    // Nothing is reset first, so this also depends on the earlier tests leaving these members
    // alone.
    void startValues() {
        QCOMPARE(Globals::m_DateMode, QStringLiteral("US"));
        QVERIFY(Globals::m_updateDate);
        QCOMPARE(Globals::ModeFM, 5);
        QCOMPARE(Globals::SubReceiver, 1);
        QVERIFY(Globals::m_strMcuRevision.isEmpty());
        QCOMPARE(Globals::AppVersion(), QStringLiteral("1.18.6.28"));
    }

    // Every member goes back to its start value, the ones that do not start empty or zero
    // included; the log's sink is not shared state and stays.
    void resetGivesStartValues() {
        // Each value set here differs from its start value, so a member that Reset() missed would
        // fail its check below.
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 460;
        Globals::m_Verbose = Globals::m_AdvancedMode = Globals::m_TraceMode = true;
        Globals::appHelpFolder = QStringLiteral("/elsewhere");
        Globals::m_DateMode = QStringLiteral("EU");
        Globals::m_updateDate = false;
        Globals::m_Agree = true;
        Globals::m_ChoicePressed = 1;
        Globals::TimeIntervalSetZTU6 = 900;
        Globals::Reset();
        QVERIFY(Globals::m_FirmwareStatus.isEmpty());
        QCOMPARE(Globals::m_dwMcuRevision, qint64(0));
        QVERIFY(!Globals::m_Verbose && !Globals::m_AdvancedMode && !Globals::m_TraceMode);
        QVERIFY(Globals::appHelpFolder.isEmpty());
        QCOMPARE(Globals::m_DateMode, QStringLiteral("US"));
        QVERIFY(Globals::m_updateDate);
        QVERIFY(!Globals::m_Agree);
        QCOMPARE(Globals::m_ChoicePressed, qint64(0));
        QCOMPARE(Globals::TimeIntervalSetZTU6, 0);
        QCOMPARE(Globals::statusSink(), &m_sink);
    }
};

// The sink needs no widgets, so a core application without a display is enough; it still gives the
// timer test its event dispatcher.
QTEST_GUILESS_MAIN(TestStatusText)
#include "tst_statustext.moc"
