// The reader of the radio's two status answers, on reads as a Z6 may send them and as a
// line may damage them: the display answer by its 13 bytes from the end of the read, a ";"
// among its status bytes included; the icon answer by the length this radio's answers
// have, learned from the answers before it; the letters in capitals. Each row: what the
// switch shows, or that the read tells nothing.

#include "calibration/receiver/RFWizardEngine.h"
#include "calibration/receiver/StatusAnswer.h"

#include <QTest>

using F = RFWizardEngine::Flag;

namespace {

QString bytes(std::initializer_list<int> list) {
    QString t;
    for (int b : list)
        t += QChar(b);
    return t;
}
QString ic(std::initializer_list<int> flags) {
    return QStringLiteral("IC") + bytes(flags) + QStringLiteral(";");
}
QString ic(int first, int count, int fill) {
    QString t = QStringLiteral("IC") + QChar(first);
    for (int i = 1; i < count; ++i)
        t += QChar(fill);
    return t + QStringLiteral(";");
}
// "DS", the eight display bytes of 14.025 MHz (a digit after the point with bit 7) and the
// two status bytes.
QString ds(int first, int status) {
    return QStringLiteral("DS 14.0") + bytes({0xB2, '5', ' ', first, status}) + QStringLiteral(";");
}

} // namespace

class TstStatusAnswer : public QObject {
    Q_OBJECT
private slots:
    void reads_data() {
        QTest::addColumn<QString>("earlier"); // what the wizard read of "IC;" before, in order
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("shown"); // -1: nothing, the state is not known
        auto row = [](const char* name, const QString& earlier, const QString& read, F flag, int shown) {
            QTest::newRow(name) << earlier << read << int(flag) << shown;
        };
        const QString on5 = ic({0xA0, 0x80, 0x80, 0x80, 0x80}), off5 = ic({0x80, 0x80, 0x80, 0x80, 0x80});
        const QString plain8 = ic(0x00, 8, 0x00);
        // Icon answers of 5, 8 and 12 flag bytes, bit 7 or plain bits, once the length is known.
        row("IC, 5 flag bytes, bit 7, TX TEST on", off5, on5, F::TxTest, 1);
        row("IC, 5 flag bytes, bit 7, TX TEST off", on5, off5, F::TxTest, 0);
        row("IC, 8 flag bytes, bit 7, TX TEST on", ic(0x80, 8, 0x80), ic(0xA0, 8, 0x80), F::TxTest, 1);
        row("IC, 8 flag bytes, plain bits, TX TEST on", plain8, ic(0x20, 8, 0x00), F::TxTest, 1);
        row("IC, 8 flag bytes, plain bits, BSET on", plain8, ic(0x40, 8, 0x00), F::Bset, 1);
        row("IC, 12 flag bytes, bit 7, TX TEST off", ic(0x80, 12, 0x80), ic(0xC0, 12, 0x80), F::TxTest, 0);
        row("IC, 12 flag bytes, plain bits, BSET on", ic(0x00, 12, 0x00), ic(0x40, 12, 0x00), F::Bset, 1);
        row("IC, plain bits, sub receiver on the main antenna", plain8, ic({0, 0x09, 0, 0, 0, 0, 0, 0}),
            F::SubRxAntennaMain, 1);
        row("IC, plain bits, sub noise reduction at position 7", plain8, ic({0, 0, 0, 0, 0x04, 0, 0, 0}),
            F::SubRxNr, 1);
        row("IC, plain bits, a \";\" among the flag bytes", plain8, ic({0x20, 0, 0x3B, 0, 0x04, 0, 0, 0}),
            F::SubRxNr, 1);
        // The length.
        row("IC, the wizard's first answer: its length is not known yet", QString(), on5, F::TxTest, -1);
        row("IC, length learned from two earlier answers", off5 + QLatin1Char('|') + off5, on5, F::TxTest, 1);
        row("IC, 8 flag bytes where the radio's answers had 5", off5, ic(0xA0, 8, 0x80), F::TxTest, -1);
        row("IC, 5 flag bytes where the radio's answers had 8", ic(0x80, 8, 0x80), on5, F::TxTest, -1);
        row("IC, a noise byte among the flag bytes", off5, ic({0xA0, 0x13, 0x80, 0x80, 0x80, 0x80}),
            F::TxTest, -1);
        row("IC, 4 flag bytes: too short for position 7", ic({0x80, 0x80, 0x80, 0x80}),
            ic({0xA0, 0x80, 0x80, 0x80}), F::TxTest, -1);
        // Letters and boundaries.
        row("IC in lower case", off5, QStringLiteral("ic") + on5.mid(2), F::TxTest, -1);
        row("IC, a noise \"c\" after the I", off5, QStringLiteral("Ic") + on5.mid(1), F::TxTest, -1);
        row("IC, an older answer, then the newest", off5, off5 + on5, F::TxTest, 1);
        row("IC, damaged newest answer after a good older one", off5, on5 + on5.mid(1), F::TxTest, -1);
        row("IC, another command's answer after a good one", off5, on5 + QStringLiteral("FA00014025000;"),
            F::TxTest, -1);
        row("IC, good newest answer after a damaged older one", off5, on5.mid(1) + on5, F::TxTest, 1);
        row("IC, newest answer cut short", off5, on5 + on5.left(5), F::TxTest, -1);
        row("IC, noise run into the answer", off5, bytes({0x13}) + on5, F::TxTest, -1);
        row("IC, noise", off5, bytes({0x13, 0x9F, 0x3B}), F::TxTest, -1);
        row("IC, refused", off5, QStringLiteral("?;"), F::TxTest, -1);
        row("IC, no answer", off5, QString(), F::TxTest, -1);
        row("IC switch from a display answer", off5, ds(0x00, 0x81), F::TxTest, -1);

        // Display answers: exactly 13 bytes, a ";" (0x3B, plain bits) at either status byte.
        const int semi = 0x3B; // RX antenna, tuner in line, CW tune, both notch bits
        row("DS, plain bits, status 0x3B: notch", QString(), ds(0x00, semi), F::Notch, 1);
        row("DS, plain bits, status 0x3B: CW tune", QString(), ds(0x00, semi), F::CwTune, 1);
        row("DS, plain bits, status 0x3B: noise reduction off", QString(), ds(0x00, semi), F::MainNr, 0);
        row("DS, plain bits, status 0x3B: RX antenna", QString(), ds(0x00, semi), F::RxAntenna, 1);
        row("DS, plain bits, status 0x3B: tuner in line", QString(), ds(0x00, semi), F::Atu, 1);
        row("DS, plain bits, 0x3B at position 11 only", QString(), ds(semi, 0x00), F::Atu, 0);
        row("DS, plain bits, 0x3B at both status positions", QString(), ds(semi, semi), F::RxAntenna, 1);
        row("DS, bit 7, notch", QString(), ds(0x80, 0x81), F::Notch, 1);
        row("DS, plain bits, notch (either bit)", QString(), ds(0x00, 0x02), F::Notch, 1);
        row("DS, bit 7, RX antenna off", QString(), ds(0x80, 0x90), F::RxAntenna, 0);
        row("DS of 12 bytes", QString(), ds(0x00, semi).remove(3, 1), F::Atu, -1);
        row("DS of 14 bytes", QString(), ds(0x00, semi).insert(3, QLatin1Char('@')), F::Atu, -1);
        row("DS, a noise byte inside the display", QString(), ds(0x00, 0x20).insert(6, QChar(0x13)),
            F::RxAntenna, -1);
        row("DS, an older answer that lost its \";\" run into the newest", QString(),
            ds(0x00, 0x20).chopped(1) + ds(0x00, 0x00), F::RxAntenna, -1);
        row("DS, an older answer, then the newest", QString(), ds(0x00, 0x20) + ds(0x00, 0x00), F::RxAntenna,
            0);
        row("DS, an older answer with status 0x3B, then the newest", QString(),
            ds(0x00, semi) + ds(0x00, 0x20), F::Atu, 0);
        row("DS, a cut answer that kept its \";\", then another answer: 13 bytes", QString(),
            QStringLiteral("DS 14.;") + QStringLiteral("RG250;"), F::Atu, -1);
        // A cut answer that lost its ";", followed by another command's answer of just the
        // missing length, has the display answer's shape byte for byte: one read of it cannot
        // tell. The wizards decide only when two answers in a row agree (the engine's tests).
        row("DS, a cut answer, then another answer: the shape of one answer", QString(),
            QStringLiteral("DS 14.0") + QStringLiteral("RG250;"), F::Notch, 0);
        row("DS in lower case", QString(), QStringLiteral("ds") + ds(0x00, 0x20).mid(2), F::RxAntenna, -1);
        row("DS, lost its leading D after a good one", QString(), ds(0x00, 0x01) + ds(0x00, 0x00).mid(1),
            F::Notch, -1);
        row("DS switch from an icon answer", QString(), on5, F::Notch, -1);
        row("DS, refused", QString(), QStringLiteral("?;"), F::Notch, -1);
    }
    void reads() {
        QFETCH(QString, earlier);
        QFETCH(QString, read);
        QFETCH(int, flag);
        QFETCH(int, shown);
        const bool icon = flag <= int(F::SubRxNr);
        StatusAnswer::IconAnswers answers;
        for (const QString& e : earlier.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            answers.Take(e);
        const QString answer = icon ? answers.Take(read) : StatusAnswer::Display(read);
        const std::optional<bool> state = RFWizardEngine::FlagIn(answer, F(flag));
        QCOMPARE(state.has_value() ? int(*state) : -1, shown);
    }

    // A read of "DS;" is over once the display answer's 13 bytes are in, not at a ";" among
    // its status bytes; anything else ends at its ";".
    void displayReadDone_data() {
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("done");
        QTest::newRow("status 0x3B, 12 bytes in") << QByteArray("DS 14.0\xB2\x35 \x00;", 12) << false;
        QTest::newRow("status 0x3B, all 13") << QByteArray("DS 14.0\xB2\x35 \x00;;", 13) << true;
        QTest::newRow("an answer of 13") << QByteArray("DS 14.0\xB2\x35 \x80\x80;") << true;
        QTest::newRow("refused") << QByteArray("?;") << true;
        QTest::newRow("nothing yet") << QByteArray() << false;
        QTest::newRow("half an answer") << QByteArray("DS 14") << false;
    }
    void displayReadDone() {
        QFETCH(QByteArray, read);
        QFETCH(bool, done);
        QCOMPARE(StatusAnswer::DisplayReadDone(read), done);
    }

    // The answer that taught the length is handed back: it counts too.
    void lengthLearned() {
        StatusAnswer::IconAnswers answers;
        QString from;
        const QString first = ic(0xA0, 8, 0x80), second = ic(0x80, 8, 0x80);
        QVERIFY(answers.Take(ic(0x80, 9, 0x80), &from).isEmpty()); // damaged: a flag byte more
        QVERIFY(answers.Take(first, &from).isEmpty());
        QCOMPARE(answers.Take(second, &from), second);
        QCOMPARE(from, first);
        QCOMPARE(answers.Size(), 11);
        QCOMPARE(answers.Take(first, &from), first);
        QVERIFY(from.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstStatusAnswer)
#include "tst_statusanswer.moc"
