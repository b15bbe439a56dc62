// The clock's display decoding and the setting sequences, without a line.

#include "clock/ClockDisplay.h"
#include "clock/ClockLink.h"

#include <QTest>

using ClockDisplay::Fields;
// Test columns travel as QVariant, so addColumn and QFETCH need Fields known to the meta-type
// system. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ClockDisplay::Fields)

namespace {

// A display reply with bytes 5 to 10 (counted from 1) as given.
QByteArray reply(const QByteArray& fields) {
    // Thirteen bytes in all: 4 of prefix, 6 of fields, 2 NULs and the ";". The NULs are built by
    // count because a plain string literal would end at the first one.
    return "DS@@" + fields + QByteArray(2, '\0') + ";";
}

// Hex keeps the digits with the top bit set readable: "3132b334b536" is 1, 2, 3 with the bit, 4, 5
// with the bit, 6. A C++ escape such as "\xb3" followed by "4" would swallow the next digit.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// "SWT13;", "6*UP;", ... written out.
QList<QByteArray> expand(const QStringList& items) {
    QList<QByteArray> out;
    for (const QString& item : items) {
        const int star = item.indexOf(QLatin1Char('*'));
        if (star < 0) {
            out << item.toLatin1();
            continue;
        }
        for (int i = 0; i < item.left(star).toInt(); ++i)
            out << item.mid(star + 1).toLatin1();
    }
    return out;
}

} // namespace

class TestClockDisplay : public QObject {
    Q_OBJECT
private slots:
    // Each reply is read three ways: as a time, as a US date and as an EU date. An empty
    // expectation means the reading must be refused. Noon's 12, 34, 56 is a time but no date, as
    // neither order finds a valid day and month in 12 and 34.
    void decoding_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("usDate");
        QTest::addColumn<QString>("euDate");
        QTest::newRow("noon") << reply(hex("3132b334b536")) << "12:34:56"
                              << ""
                              << "";
        QTest::newRow("last second") << reply(hex("3233b539b538")) << "23:59:58"
                                     << ""
                                     << "";
        // Zero is a valid hour but neither a valid month nor a valid day, so only the time is
        // read.
        QTest::newRow("midnight") << reply(hex("3030b030b030")) << "00:00:00"
                                  << ""
                                  << "";
        QTest::newRow("june 15") << reply(hex("3036b135b234")) << "06:15:24"
                                 << "06/15/24"
                                 << "";
        QTest::newRow("15 june") << reply(hex("3135b036b234")) << "15:06:24"
                                 << ""
                                 << "15/06/24";
        // A blank in the tens place counts as zero. With 9 and 5 both possible as month or day,
        // the two orders give the same text.
        QTest::newRow("leading blank") << reply(hex("2039b035b037")) << "09:05:07"
                                       << "09/05/07"
                                       << "09/05/07";
        // A plain digit where the point digit belongs is not the clock's display.
        QTest::newRow("no point") << reply(hex("313233b53536")) << ""
                                  << ""
                                  << "";
        QTest::newRow("hour 24") << reply(hex("3234b030b030")) << ""
                                 << ""
                                 << "";
        QTest::newRow("minute 60") << reply(hex("3132b630b030")) << ""
                                   << ""
                                   << "";
        // The length is passed so that the NULs inside the literal do not cut it short. The reply
        // has the right size, prefix and terminator, so only its field bytes, "4.0250", can rule
        // it out.
        QTest::newRow("letters") << QByteArray("DS@14.0250\0\0;", 13) << ""
                                 << ""
                                 << "";
        // Cutting at 12 removes just the ";": complete fields are not enough without the whole
        // reply.
        QTest::newRow("short") << reply(hex("3132b334b536")).left(12) << ""
                               << ""
                               << "";
        QTest::newRow("not DS") << "XY" + reply(hex("3132b334b536")).mid(2) << ""
                                << ""
                                << "";
        // Still 13 bytes long, so a check of the length alone would let it through.
        QTest::newRow("no terminator") << reply(hex("3132b334b536")).left(12) + "x"
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow("unknown") << QByteArray("?;") << ""
                                 << ""
                                 << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << ""
                               << "";
        // The first of two replies that arrived together is decoded.
        QTest::newRow("two replies") << reply(hex("3132b334b536")) + reply(hex("3132b334b537")) << "12:34:56"
                                     << ""
                                     << "";
    }
    void decoding() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, time);
        QFETCH(QString, usDate);
        QFETCH(QString, euDate);
        QCOMPARE(ClockDisplay::timeText(reply), time);
        QCOMPARE(ClockDisplay::dateText(reply, QStringLiteral("US")), usDate);
        QCOMPARE(ClockDisplay::dateText(reply, QStringLiteral("eu")), euDate);
        // Without an order no date may come out, even for rows whose digits are valid both ways.
        QCOMPARE(ClockDisplay::dateText(reply, QString()), QString());
    }

    // The order's two letters are bytes 9 and 10, after "DS" and six filler bytes. Lower case is
    // accepted and comes out as upper case.
    void dateOrder_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("order");
        QTest::newRow("US") << QByteArray("DS@@@@@@US\0\0;", 13) << "US";
        QTest::newRow("EU") << QByteArray("DS@@@@@@EU\0\0;", 13) << "EU";
        QTest::newRow("lower e") << QByteArray("DS@@@@@@eu\0\0;", 13) << "EU";
        QTest::newRow("lower u") << QByteArray("DS@@@@@@us\0\0;", 13) << "US";
        QTest::newRow("other") << QByteArray("DS@@@@@@XX\0\0;", 13) << "";
        QTest::newRow("no reply") << QByteArray() << "";
        // Also 13 bytes, with "EU" in the right place and a ";" at the end: only the missing "DS"
        // tells it apart.
        QTest::newRow("not a display") << QByteArray("?;?;?;?;EU?;;") << "";
    }
    void dateOrder() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, order);
        QCOMPARE(ClockDisplay::dateOrder(reply), order);
    }

    // SWT13, SWT12 and SWT11 select seconds, minutes and hours. Seconds come first, an unchanged
    // field gets no steps, and stepped seconds or minutes are followed by the selection of the
    // next field.
    void timeSetting_data() {
        QTest::addColumn<Fields>("radio");
        QTest::addColumn<Fields>("pc");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("equal") << Fields{12, 34, 56} << Fields{12, 34, 56} << QStringList{"SWT13;"};
        QTest::newRow("seconds") << Fields{12, 34, 50} << Fields{12, 34, 56}
                                 << QStringList{"SWT13;", "6*UP;", "SWT12;"};
        QTest::newRow("minutes") << Fields{12, 30, 56} << Fields{12, 34, 56}
                                 << QStringList{"SWT13;", "SWT12;", "4*UP;", "SWT11;"};
        QTest::newRow("hours") << Fields{10, 34, 56} << Fields{12, 34, 56}
                               << QStringList{"SWT13;", "SWT11;", "2*UP;"};
        // Each field takes its plain difference, never the shorter way round: 0 to 59 is 59 steps
        // up, not one down.
        QTest::newRow("all") << Fields{0, 0, 0} << Fields{23, 59, 59}
                             << QStringList{"SWT13;", "59*UP;", "SWT12;", "59*UP;", "SWT11;", "23*UP;"};
        // No carry: the seconds go down by 59 rather than up by one.
        QTest::newRow("no carry") << Fields{12, 34, 59} << Fields{12, 35, 0}
                                  << QStringList{"SWT13;", "59*DN;", "SWT12;", "1*UP;", "SWT11;"};
        QTest::newRow("from zero") << Fields{} << Fields{0, 0, 5} << QStringList{"SWT13;", "5*UP;", "SWT12;"};
    }
    void timeSetting() {
        QFETCH(Fields, radio);
        QFETCH(Fields, pc);
        QFETCH(QStringList, commands);
        QCOMPARE(ClockLink::timeCommands(radio, pc), expand(commands));
    }

    // Fields holds the date as displayed, so its first member is the month in US order and the day
    // in EU order. The year is stepped first, then the day, then the month, whichever key selects
    // them.
    void dateSetting_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<Fields>("radio");
        QTest::addColumn<Fields>("pc");
        QTest::addColumn<QStringList>("commands");
        // The closing commands follow every date setting, even one without steps.
        const QStringList end{"mn255;", "mn073;"};
        QTest::newRow("US next day") << "US" << Fields{6, 15, 24} << Fields{6, 16, 24}
                                     << QStringList{"MN029;", "swt13;", "SWT12;", "1*UP;", "SWT11;"} + end;
        QTest::newRow("EU next day") << "EU" << Fields{15, 6, 24} << Fields{16, 6, 24}
                                     << QStringList{"MN029;", "swt13;", "SWT11;", "1*UP;", "SWT12;"} + end;
        QTest::newRow("equal") << "US" << Fields{6, 15, 24} << Fields{6, 15, 24}
                               << QStringList{"MN029;", "swt13;"} + end;
        // From 12/31/23 to 1/1/24 the year goes up 1, the day down 30 and the month down 11.
        QTest::newRow("new year") << "US" << Fields{12, 31, 23} << Fields{1, 1, 24}
                                  << QStringList{"MN029;", "swt13;", "1*UP;", "SWT12;",
                                                 "30*DN;", "SWT11;", "11*DN;"} +
                                         end;
        // The same steps as in US order, with SWT11 and SWT12 exchanged because the day is now the
        // first field.
        QTest::newRow("EU new year") << "eu" << Fields{31, 12, 23} << Fields{1, 1, 24}
                                     << QStringList{"MN029;", "swt13;", "1*UP;", "SWT11;",
                                                    "30*DN;", "SWT12;", "11*DN;"} +
                                            end;
    }
    void dateSetting() {
        QFETCH(QString, order);
        QFETCH(Fields, radio);
        QFETCH(Fields, pc);
        QFETCH(QStringList, commands);
        QCOMPARE(ClockLink::dateCommands(radio, pc, order), expand(commands));
    }
};

QTEST_GUILESS_MAIN(TestClockDisplay)
#include "tst_clockdisplay.moc"
