// The tab pages' controls where the window puts them, and where they go when the
// window grows: each lock flag keeps its edge's distance to the window's edge. Also
// the two button arrays: a member's index, not its place in the creation order, is
// what its grid place and its handler go by.

#include "Window1Fixture.h"

#include <QGroupBox>
#include <QTest>

class TestWindow1Pages : public QObject {
    Q_OBJECT
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;

    // The control's rectangle in the content area's coordinates.
    QRect shown(const QWidget* c) const { return QRect(c->mapTo(w->Content, QPoint(0, 0)), c->size()); }

private slots:
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup() {
        delete fx;
        fx = nullptr;
    }

    void locks_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("created");
        QTest::addColumn<QRect>("grown"); // the window 200 wider and 100 taller

        // Port: nothing follows the window.
        QTest::newRow("port: test button")
            << 0 << "TestCommsButton" << QRect(296, 174, 160, 20) << QRect(296, 174, 160, 20);
        QTest::newRow("port: path field")
            << 0 << "PortField" << QRect(112, 173, 117, 22) << QRect(112, 173, 117, 22);
        // Firmware: the upper groups widen, their right-hand buttons move, the log grows.
        QTest::newRow("firmware: folder group")
            << 1 << "GroupBox2" << QRect(27, 52, 546, 74) << QRect(27, 52, 746, 74);
        QTest::newRow("firmware: browse")
            << 1 << "BrowseButton" << QRect(479, 63, 80, 20) << QRect(679, 63, 80, 20);
        QTest::newRow("firmware: folder field")
            << 1 << "FolderPath" << QRect(37, 92, 522, 22) << QRect(37, 92, 722, 22);
        QTest::newRow("firmware: send all new")
            << 1 << "SendZ6AllButton" << QRect(349, 308, 210, 20) << QRect(549, 308, 210, 20);
        QTest::newRow("firmware: revision label")
            << 1 << "MCUinstalledText" << QRect(91, 247, 66, 20) << QRect(91, 247, 66, 20);
        QTest::newRow("firmware: data table box")
            << 1 << "DataTableCheck" << QRect(366, 242, 196, 20) << QRect(366, 242, 196, 20);
        QTest::newRow("firmware: log group")
            << 1 << "GroupBox1" << QRect(27, 366, 546, 145) << QRect(27, 366, 746, 245);
        // Configuration and Calibration: one fixed column.
        QTest::newRow("configuration: save")
            << 2 << "SaveConfigButton" << QRect(63, 80, 230, 20) << QRect(63, 80, 230, 20);
        QTest::newRow("calibration: summary")
            << 3 << "TxGainSummaryButton" << QRect(63, 160, 230, 20) << QRect(63, 160, 230, 20);
        // Command tester, as entered out of advanced mode: only the command field and the
        // transcript follow.
        QTest::newRow("tester: group")
            << 4 << "MacroButtonGroup" << QRect(15, 101, 568, 140) << QRect(15, 101, 568, 140);
        QTest::newRow("tester: last macro")
            << 4 << "CommandMacroButton31" << QRect(446, 336, 130, 20) << QRect(446, 336, 130, 20);
        QTest::newRow("tester: label")
            << 4 << "StaticText19" << QRect(15, 42, 364, 20) << QRect(15, 42, 364, 20);
        QTest::newRow("tester: command field")
            << 4 << "TesterField" << QRect(15, 71, 568, 25) << QRect(15, 71, 768, 25);
        QTest::newRow("tester: transcript")
            << 4 << "TesterTermField" << QRect(15, 253, 568, 250) << QRect(15, 253, 768, 350);
        QTest::newRow("tester: clear")
            << 4 << "ClearTextButton" << QRect(493, 40, 90, 20) << QRect(493, 40, 90, 20);
        // Terminal: the receive pane takes the extra height, the border moves down.
        QTest::newRow("terminal: receive pane")
            << 5 << "OutputText" << QRect(15, 220, 568, 160) << QRect(15, 220, 768, 260);
        QTest::newRow("terminal: transmit pane")
            << 5 << "InputText" << QRect(15, 402, 568, 106) << QRect(15, 502, 768, 106);
        QTest::newRow("terminal: autoscroll")
            << 5 << "AutoscrollCB" << QRect(16, 381, 100, 20) << QRect(16, 481, 100, 20);
        QTest::newRow("terminal: drag strip")
            << 5 << "TermSeparator" << QRect(104, 379, 479, 24) << QRect(104, 479, 679, 24);
        QTest::newRow("terminal: legend")
            << 5 << "CWModeText" << QRect(40, 68, 425, 20) << QRect(40, 68, 425, 20);
        QTest::newRow("terminal: options")
            << 5 << "OptionsButton" << QRect(473, 67, 105, 20) << QRect(473, 67, 105, 20);
        QTest::newRow("terminal: memory 10")
            << 5 << "MemButton9" << QRect(162, 160, 130, 20) << QRect(162, 160, 130, 20);
        QTest::newRow("terminal: PSK button")
            << 5 << "PSKButton" << QRect(160, 42, 75, 20) << QRect(160, 42, 75, 20);
    }

    void locks() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QRect, created);
        QFETCH(QRect, grown);
        auto* c = w->findChild<QWidget*>(name);
        QVERIFY2(c, qPrintable(name));
        w->TabPanel1->setCurrentIndex(tab);
        QTRY_COMPARE(shown(c), created);
        // The page is laid out also when the window grows while another tab is shown.
        w->TabPanel1->setCurrentIndex(tab == 0 ? 1 : 0);
        w->resize(w->width() + 200, w->height() + 100);
        QTRY_COMPARE(w->Content->size(), QSize(800, 640));
        w->TabPanel1->setCurrentIndex(tab);
        QTRY_COMPARE(shown(c), grown);
        w->resize(w->width() - 200, w->height() - 100);
        QTRY_COMPARE(shown(c), created);
    }

    // Member k sits at grid place k and reports k, whatever the order of creation; the
    // keyboard focus moves through the members in that order of creation.
    void buttonArrays_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QList<int>>("focusOrder");
        QTest::newRow("command macros")
            << 4 << QList<int>{2,  1,  0,  4,  5,  6,  3,  7,  10, 9,  8,  12, 13, 14, 11, 15,
                               16, 17, 26, 28, 29, 30, 18, 20, 21, 22, 24, 25, 23, 19, 31, 27};
        QTest::newRow("memories") << 5 << QList<int>{14, 10, 6, 2, 13, 9, 5, 1, 4, 8, 12, 0, 15, 11, 7, 3};
    }

    void buttonArrays() {
        QFETCH(int, tab);
        QFETCH(QList<int>, focusOrder);
        const QVector<Window1::IndexedButton*>& array = tab == 4 ? w->CommandMacroButton : w->MemButton;
        QCOMPARE(array.size(), focusOrder.size());
        static const int memoryLeft[16] = {20, 163, 304, 448, 20, 163, 305, 448,
                                           20, 162, 305, 448, 20, 162, 305, 448};
        static const int macroLeft[4] = {22, 164, 305, 446};
        for (int k = 0; k < array.size(); ++k) {
            QCOMPARE(array[k]->Index, k);
            const QRect r = w->Layout.designRect(array[k]);
            QCOMPARE(r.left(), tab == 4 ? macroLeft[k % 4] : memoryLeft[k]);
            QCOMPARE(r.top(), (tab == 4 ? 112 : 96) + 32 * (k / 4));
            QCOMPARE(array[k]->text(), QStringLiteral("Macro %1").arg(k % 16 + 1));
        }
        if (tab == 4)
            for (auto* b : array)
                QCOMPARE(b->parentWidget(), w->MacroButtonGroup);

        // Walk the focus chain from the first member created.
        QList<int> seen;
        QWidget* at = array[focusOrder.first()];
        for (int guard = 0; guard < 1000 && seen.size() < array.size(); ++guard, at = at->nextInFocusChain())
            if (auto* b = dynamic_cast<Window1::IndexedButton*>(at); b && array.contains(b))
                seen << b->Index;
        QCOMPARE(seen, focusOrder);
    }
};

QTEST_MAIN(TestWindow1Pages)
#include "tst_window1pages.moc"
