// The CW memory editor's and the power-on banner editor's Save after a line cut in the
// middle of the write, on both transports (blocks from MCU revision 3.83, single bytes in
// the hidden mode below it). Each editor holds its operation for its whole life, as its
// launcher runs it: the Save that hit the cut says the line was lost, the typed texts stay
// in the window, and once the line is back Save in the same window writes them.

#include "common/LineCut.h"
#include "mainwindow/Window1Fixture.h"

#include "memories/BannerWindow.h"
#include "memories/CWMemoryEdit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

enum Tool { CwMemories, Banner };

// The CW memory pages hold "CQ CQ DE K" in memory 1 and nothing else; the banner "HELLO".
void load(SimRadio& r) {
    const quint8 cq[] = {21, 27, 128, 21, 27, 128, 9, 2, 128, 13}; // "CQ CQ DE K" in Morse codes
    for (int i = 0; i < 8; ++i)
        r.eeprom[4 + i][250] = 204;
    for (int k = 0; k < 10; ++k)
        r.eeprom[4][250 - k] = cq[k];
    r.eeprom[4][240] = 204;
    const QByteArray hello = "HELLO";
    for (int i = 0; i < 5; ++i)
        r.eeprom[131][224 + i] = quint8(hello[i]);
    r.eeprom[131][229] = 0;
}

QByteArray pageBytes(PtyRadio& radio, int page, int from, int count) {
    return radio.withRadio([&](SimRadio& r) {
        QByteArray b;
        for (int i = 0; i < count; ++i)
            b.append(char(r.eeprom[page][from + i]));
        return b;
    });
}

// Memory 1 as "CQ" leaves it: "C", "Q", the end marker, from offset 250 down.
const QByteArray CqInPage = QByteArray("\xcc\x1b\x15", 3); // offsets 248..250
const QByteArray NewBanner = QByteArray("K1ABC\0", 6);

} // namespace

class TestMemoryRecovery : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    RadioFixture f;

private slots:
    void init() {
        wfx = std::make_unique<Window1Fixture>();
        wfx->w->initMorse();
    }
    void cleanup() {
        f.stop();
        wfx.reset();
    }

    // Byte 6 is inside the first "LDPW" (after "Z6H;") or the first "EW": the radio never
    // took a byte of the new text in the Save that hit the cut.
    void saveAgainAfterACut_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<qint64>("revision");
        QTest::newRow("CW memories, bytes") << int(CwMemories) << qint64(382);
        QTest::newRow("CW memories, blocks") << int(CwMemories) << qint64(460);
        QTest::newRow("banner, bytes") << int(Banner) << qint64(382);
        QTest::newRow("banner, blocks") << int(Banner) << qint64(460);
    }
    void saveAgainAfterACut() {
        QFETCH(int, tool);
        QFETCH(qint64, revision);
        QVERIFY(f.start(load));
        RadioFixture::setMain(revision);
        LineCut cut;
        QVERIFY(cut.throughLink(f));
        const bool cw = tool == CwMemories;
        QVERIFY(
            cut.holdFor(cw ? QStringLiteral("CW memory editor") : QStringLiteral("Power-on banner editor")));

        std::unique_ptr<QDialog> window;
        QLineEdit* field = nullptr;
        QPushButton* save = nullptr;
        QString typed;
        if (cw) {
            auto* w = new CWMemoryEdit;
            window.reset(w);
            w->show();
            QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000);
            QCOMPARE(w->Fields[0]->text(), QStringLiteral("CQ CQ DE K"));
            field = w->Fields[0];
            save = w->SaveButton;
            typed = QStringLiteral("CQ");
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, typed);
            QCOMPARE(w->m_CWmemField[0], typed);
        } else {
            auto* w = new BannerWindow;
            window.reset(w);
            w->show();
            QTRY_VERIFY_WITH_TIMEOUT(w->EditField1->isVisible(), 10000);
            QCOMPARE(w->EditField1->text(), QStringLiteral("HELLO"));
            field = w->EditField1;
            save = w->PushButton1;
            typed = QStringLiteral("K1ABC");
            QTest::keyClicks(field, typed.toLower()); // replaces the selected banner
        }
        QVERIFY(f.dialogs.isEmpty());
        QCOMPARE(field->text(), typed);
        const QByteArray cwBefore = pageBytes(*f.radio, 4, 240, 11);
        const QByteArray bannerBefore = pageBytes(*f.radio, 131, 224, 6);

        LineCut::cutAfter(*f.radio, 6);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(f.radio->isHungUp());
        QVERIFY(window->isVisible());
        // Each names the lost line (the banner's also what the radio may hold), not a refusal.
        QCOMPARE(f.dialogTexts().size(), 1);
        if (cw)
            QCOMPARE(f.dialogTexts().first(),
                     RadioGuard::LineLostText(QStringLiteral("the write of the CW memories"),
                                              QStringLiteral("Save")));
        else
            QVERIFY2(f.dialogTexts().first().contains(QStringLiteral("the line to the Z6 was lost")) &&
                         f.dialogTexts().first().contains(QStringLiteral("Press Save to try again")),
                     qPrintable(f.dialogTexts().first()));
        QCOMPARE(field->text(), typed); // nothing typed is lost
        QVERIFY(save->isEnabled());
        QCOMPARE(pageBytes(*f.radio, 4, 240, 11), cwBefore);
        QCOMPARE(pageBytes(*f.radio, 131, 224, 6), bannerBefore);

        QVERIFY(LineCut::back(*f.radio));
        f.dialogs.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY2(f.dialogTexts().isEmpty(), qPrintable(f.dialogTexts().join('|')));
        QTRY_VERIFY(!window->isVisible()); // written: the editor closes
        QVERIFY2(cut.reopened(f), qPrintable(f.sink.lines.join('|')));
        if (cw)
            QCOMPARE(pageBytes(*f.radio, 4, 248, 3), CqInPage);
        else
            QCOMPARE(pageBytes(*f.radio, 131, 224, 6), NewBanner);
    }
};

QTEST_MAIN(TestMemoryRecovery)
#include "tst_memoryrecovery.moc"
