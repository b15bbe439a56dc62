// The CW memory editor's and the power-on banner editor's Save after a line cut in the
// middle of the write, on both transports (blocks from MCU revision 3.83, single bytes in
// the hidden mode below it). Each editor holds its operation for its whole life, as its
// launcher runs it: the Save that hit the cut says the line was lost and what the radio may
// now hold, the typed texts stay in the window, and once the line is back Save in the same
// window writes them. A CW memory Save cut in its second memory names each memory by what
// it holds; the CW editor's closing write after a cut opens the line again, or says it
// could not leave the command mode.

#include "common/LineCut.h"
#include "mainwindow/Window1Fixture.h"
#include "memories/MemoryPages.h"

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

const QString CommandModeNotLeft = QStringLiteral("could not take the Z6 out of the command mode");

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

    // The cut falls inside the first "LDPW" or the first "EW" (cutInTheFirstWrite): the
    // radio never took a byte of the new text in the Save that hit the cut.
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
        const bool cw = tool == CwMemories;
        LineCut cut;
        QVERIFY(startBehindLink(cut, revision,
                                cw ? QStringLiteral("CW memory editor")
                                   : QStringLiteral("Power-on banner editor")));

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

        cutInTheFirstWrite(revision);
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(f.radio->isHungUp());
        QVERIFY(window->isVisible());
        // Each names the lost line and what the radio may hold (its write could not be read
        // back), not a refusal.
        QCOMPARE(f.dialogTexts().size(), 1);
        const QString told = f.dialogTexts().first();
        QVERIFY2(told.contains(QStringLiteral("the line to the Z6 was lost")) &&
                     told.contains(QStringLiteral("Press Save to try again")),
                 qPrintable(told));
        if (cw)
            QVERIFY2(told.startsWith(QStringLiteral("The Z6 may now hold part of the new CW memory text")) &&
                         told.contains(QStringLiteral("may hold part of their new text: M1 of bank 1.")),
                     qPrintable(told));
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

    // The simulated radio at `revision`, reached through a link that survives a cut, with
    // the line held for `holder` as its launcher holds it.
    // Cuts the line inside the first write command of the next Save, found by what the
    // radio hears (a retry of a late reply before it adds bytes).
    void cutInTheFirstWrite(qint64 revision) {
        if (revision < 383)
            LineCut::cutAfterHeard(*f.radio, "LDPW");
        else
            LineCut::cutAfterHeard(*f.radio, "EW", 4);
    }

    bool startBehindLink(LineCut& cut, qint64 revision, const QString& holder) {
        if (!f.start(load))
            return false;
        RadioFixture::setMain(revision);
        return cut.throughLink(f) && cut.holdFor(holder);
    }

    // The CW editor opened under its launcher's operation, with M1 and M2 edited.
    std::unique_ptr<CWMemoryEdit> openCwEditor() {
        auto w = std::make_unique<CWMemoryEdit>();
        w->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000); }();
        w->Fields[0]->setText(QStringLiteral("CQ"));
        w->Fields[1]->setText(QStringLiteral("TEST"));
        return w;
    }

    void cutInsideTheSecondMemory_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("bytes") << qint64(382);
        QTest::newRow("blocks") << qint64(460);
    }
    // M1 ("CQ CQ DE K" to "CQ") is written whole, then the line is cut inside the first
    // command of M2 ("" to "TEST"), found by what the radio hears (a late reply's retry
    // moves it). The message says the memories may hold part of the new text and names M1
    // as new, M2 as maybe part: the radio holds the new M1 and nothing of M2. Once the line
    // is back, Save writes M2 alone.
    void cutInsideTheSecondMemory() {
        QFETCH(qint64, revision);
        LineCut cut;
        QVERIFY(startBehindLink(cut, revision, QStringLiteral("CW memory editor")));
        auto w = openCwEditor();
        f.radio->clearReceived();
        if (revision < 383)
            LineCut::cutAfterHeard(*f.radio, "LDPW005", 2);
        else
            LineCut::cutAfterHeard(*f.radio, "EW05", 2);
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(f.radio->isHungUp());
        QVERIFY(w->isVisible());
        QCOMPARE(f.dialogTexts(),
                 QStringList{
                     QStringLiteral("The Z6 may now hold part of the new CW memory text (the line to the Z6 "
                                    "was lost). Press Save to try again.\n\nThese memories hold their new "
                                    "text: M1 of bank 1.\n\nThese memories may hold part of their new text: "
                                    "M2 of bank 1.")});
        QCOMPARE(MemoryPages::TextIn(*f.radio, 4), QByteArray("CQ"));
        QCOMPARE(MemoryPages::TextIn(*f.radio, 5), QByteArray());
        QCOMPARE(w->Fields[1]->text(), QStringLiteral("TEST"));

        QVERIFY(LineCut::back(*f.radio));
        f.dialogs.clear();
        f.radio->clearReceived();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY2(f.dialogTexts().isEmpty(), qPrintable(f.dialogTexts().join('|')));
        QVERIFY(!w->isVisible());
        QVERIFY(!f.received().contains(revision < 383 ? "LDPW004" : "EW04")); // M1 is not sent again
        QCOMPARE(MemoryPages::TextIn(*f.radio, 4), QByteArray("CQ"));
        QCOMPARE(MemoryPages::TextIn(*f.radio, 5), QByteArray("TEST"));
    }

    void closeAfterACut_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<bool>("lineBack");
        QTest::newRow("bytes, line back") << qint64(382) << true;
        QTest::newRow("blocks, line back") << qint64(460) << true;
        QTest::newRow("bytes, line away") << qint64(382) << false;
        QTest::newRow("blocks, line away") << qint64(460) << false;
    }
    // A Save cut in its first command, then Cancel (changes dropped): the closing "z6h;"
    // runs as a step of its own. With the line back it re-opens the line and reaches the
    // radio; with the line still away the user is told the radio may still be in the
    // editor's command mode.
    void closeAfterACut() {
        QFETCH(qint64, revision);
        QFETCH(bool, lineBack);
        LineCut cut;
        QVERIFY(startBehindLink(cut, revision, QStringLiteral("CW memory editor")));
        auto w = openCwEditor();
        cutInTheFirstWrite(revision);
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(f.radio->isHungUp());
        QCOMPARE(f.dialogTexts().size(), 1);
        if (lineBack)
            QVERIFY(LineCut::back(*f.radio));
        f.dialogs.clear();
        f.radio->clearReceived();
        f.dialogAnswer = 0; // drop the unsaved changes
        QTest::mouseClick(w->CancelButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(!f.dialogs.isEmpty());
        QCOMPARE(f.dialogs.first().form, QStringLiteral("MessageChoice"));
        const QStringList told = f.dialogTexts().mid(1);
        if (lineBack) {
            QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
            QVERIFY(f.radio->waitForReceived("z6h;", 2000));
            QVERIFY(f.received().endsWith("z6h;"));
            QVERIFY2(cut.reopened(f), qPrintable(f.sink.lines.join('|')));
        } else {
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().contains(CommandModeNotLeft), qPrintable(told.first()));
            QVERIFY(!f.received().contains("z6h;"));
        }
    }
};

QTEST_MAIN(TestMemoryRecovery)
#include "tst_memoryrecovery.moc"
