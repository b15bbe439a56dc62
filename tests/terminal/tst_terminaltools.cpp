// The Terminal tab's tool windows: the memory editor launched by mode (save and cancel
// per mode, a second launch for another mode), the options dialog's conversion of the
// typed time-out, and the font panel's selection and scrolling with an injected list of
// fonts.

#include "mainwindow/Window1Fixture.h"
#include "terminal/IdleTimeout.h"
#include "terminal/TerminalTools.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

// Drives the terminal's tool windows through a real main window and checks what they leave behind
// in its memory lists, its panes and the static Terminal settings. Each case gets a fresh window
// whose three memory sets hold distinct texts, so a store into the wrong set shows at once. The
// tools are single instances reached through instance(), which returns null once a window has
// closed; cases fetch the pointer after a launch and wait for null after closing. The font panel
// is opened from the options dialog, so its cases launch that dialog first. Static hooks replace
// the font list and the help viewer.
class TestTerminalTools : public QObject {
    Q_OBJECT
    Window1Fixture* fx = nullptr;
    // Owned by the fixture and valid only between init and cleanup.
    Window1* w = nullptr;

    // Sets are numbered from 1 as in m_editmode: 1 is CW, 2 is RTTY and any other value gives PSK.
    // The pointer leads into the window's live list, so a case that wants the state before an edit
    // has to copy the list.
    QStringList* labels(int set) {
        return set == 1   ? &w->mCWmemoriesButtonText
               : set == 2 ? &w->mRTTYmemoriesButtonText
                          : &w->mPSKmemoriesButtonText;
    }
    // Same numbering as labels(); entry i here is the text sent for the label at entry i there.
    QStringList* texts(int set) {
        return set == 1   ? &w->mCWmemoriesCommandText
               : set == 2 ? &w->mRTTYmemoriesCommandText
                          : &w->mPSKmemoriesCommandText;
    }
    // Checking this button selects the mode whose set the editor will load at its next launch.
    QRadioButton* button(int set) { return set == 1 ? w->CWButton : set == 2 ? w->RTTYButton : w->PSKButton; }

    // Distinct memories per set: "C1".."C16" / "cw 1".., "R1".., "P1"...
    void fillMemories() {
        const char* tags[3] = {"C", "R", "P"};
        for (int set = 1; set <= 3; ++set) {
            // The lists are emptied first because the loop below appends; otherwise the new
            // entries would land behind those already there. Numbers start at 1 but indexes at 0,
            // so at(3) of the RTTY labels is "R4".
            labels(set)->clear();
            texts(set)->clear();
            for (int i = 1; i <= 16; ++i) {
                *labels(set) << QStringLiteral("%1%2").arg(QLatin1String(tags[set - 1])).arg(i);
                *texts(set) << QStringLiteral("%1 text %2").arg(QLatin1String(tags[set - 1])).arg(i);
            }
        }
    }

private slots:
    // The memories are written straight into the lists after the window is up, which bypasses the
    // mode buttons; a case that needs a memory button's caption reads it from the button.
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        fillMemories();
    }
    void cleanup() {
        // The hooks are static and would carry over into the next case. The help hook also refers
        // to a local list of optionsDialog, which is gone by now.
        FontPanel::FontFamiliesHook = nullptr;
        termOptionsWin::HelpHook = nullptr;
        delete fx;
        fx = nullptr;
        // Deleting the main window must take the open tool windows with it. One left over would be
        // found by the next case's launch and brought forward with old contents.
        QVERIFY(!CommandMacroWin::instance() && !termOptionsWin::instance() && !FontPanel::instance());
    }

    void launcher_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<QString>("title");
        QTest::newRow("CW") << 1 << "Edit CW Memories";
        QTest::newRow("RTTY") << 2 << "Edit RTTY Memories";
        QTest::newRow("PSK31") << 3 << "Edit PSK31 Memories";
    }
    // Checks the first label and the last text, so that both ends of the sixteen entries are known
    // to be loaded from the right set.
    void launcher() {
        QFETCH(int, set);
        QFETCH(QString, title);
        button(set)->setChecked(true);
        w->EditMemoriesButton_Action();
        CommandMacroWin* e = CommandMacroWin::instance();
        QVERIFY(e && e->isVisible() && !e->isModal());
        QCOMPARE(w->m_editmode, qint64(set));
        QCOMPARE(e->windowTitle(), title);
        QCOMPARE(e->Label1->text(), title);
        QCOMPARE(e->MacroField.at(0)->text(), labels(set)->at(0));
        QCOMPARE(e->MacroCommand.at(15)->text(), texts(set)->at(15));
        // The first label is selected on opening, so typing replaces it.
        QCOMPARE(e->MacroField.at(0)->selectedText(), labels(set)->at(0));
        QCOMPARE(e->MacroField.at(10)->y(), 318);
        QCOMPARE(e->PushButton1->height(), 25);
        QVERIFY(w->isEnabled()); // not modal
    }

    void saveAndCancel_data() {
        QTest::addColumn<int>("set");
        QTest::addColumn<bool>("save");
        for (int set = 1; set <= 3; ++set) {
            QTest::newRow(QByteArray::number(set) + " save") << set << true;
            QTest::newRow(QByteArray::number(set) + " cancel") << set << false;
        }
    }
    void saveAndCancel() {
        QFETCH(int, set);
        QFETCH(bool, save);
        button(set)->setChecked(true);
        // Copies, not pointers: labels() returns the live list, and comparing that with itself
        // would pass whatever Save did.
        const QStringList before[3] = {*labels(1), *labels(2), *labels(3)};
        const QString caption = w->MemButton[0]->text();
        const QStringList beforeTexts[3] = {*texts(1), *texts(2), *texts(3)};
        w->EditMemoriesButton_Action();
        CommandMacroWin* e = CommandMacroWin::instance();
        e->MacroField.at(0)->setText(QStringLiteral(" Q&A "));
        e->MacroField.at(1)->clear();
        // Ten characters and 300 more make the 310 expected below: the text is stored uncut, with
        // its bracket macro still unexpanded.
        e->MacroCommand.at(15)->setText(QStringLiteral("cq [TXON] ") + QString(300, QLatin1Char('x')));
        if (save)
            QTest::mouseClick(e->PushButton1, Qt::LeftButton);
        else
            QTest::keyClick(e, Qt::Key_Escape);
        // The window may go only when events are handled again, so this waits for it instead of
        // testing once.
        QTRY_VERIFY(!CommandMacroWin::instance());
        for (int s = 1; s <= 3; ++s) {
            if (s == set && save) {
                QCOMPARE(labels(s)->at(0), QStringLiteral(" Q&A ")); // stored as typed
                QCOMPARE(labels(s)->at(1), QString());
                QCOMPARE(texts(s)->at(15).size(), 310);
                QCOMPARE(labels(s)->at(2), before[s - 1].at(2));
            } else {
                // Reached for the two other sets after Save, and for all three after Escape: only
                // the loaded set may change, and only by Save.
                QCOMPARE(*labels(s), before[s - 1]);
                QCOMPARE(*texts(s), beforeTexts[s - 1]);
            }
        }
        // "&" is shown as typed, not as a shortcut mark.
        QCOMPARE(w->MemButton[0]->text(), save ? QStringLiteral(" Q&&A ") : caption);
    }

    // A second launch for another mode brings the open editor forward unchanged; Save
    // then stores into the set it loaded and leaves the other mode's buttons alone.
    void secondLaunchForAnotherMode() {
        // The editor loads the CW set here; the switch to RTTY below happens while it is open with
        // an unsaved label.
        w->CWButton->setChecked(true);
        w->EditMemoriesButton_Action();
        CommandMacroWin* e = CommandMacroWin::instance();
        e->MacroField.at(3)->setText(QStringLiteral("TEST"));
        w->RTTYButton->setChecked(true);
        w->EditMemoriesButton_Action();
        QCOMPARE(CommandMacroWin::instance(), e);
        QCOMPARE(e->windowTitle(), QStringLiteral("Edit CW Memories"));
        QCOMPARE(e->MacroField.at(3)->text(), QStringLiteral("TEST"));
        // Still 1 although RTTY is now the checked mode: the refused second launch must not
        // redirect the set being edited.
        QCOMPARE(w->m_editmode, qint64(1));
        QTest::mouseClick(e->PushButton1, Qt::LeftButton);
        QCOMPARE(w->mCWmemoriesButtonText.at(3), QStringLiteral("TEST"));
        QCOMPARE(w->mRTTYmemoriesButtonText.at(3), QStringLiteral("R4"));
        // The save must not paint the CW label on a button that shows RTTY; the new label appears
        // only when CW is chosen again.
        QCOMPARE(w->MemButton[3]->text(), QStringLiteral("R4")); // RTTY is shown
        w->CWButton->setChecked(true);
        QCOMPARE(w->MemButton[3]->text(), QStringLiteral("TEST"));
    }

    // The stored value is an unsigned 32-bit whole number. Fractions are cut, not rounded, and
    // text that is no number, like negative input, gives 0 instead of an error.
    void conversion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<quint32>("stored");
        QTest::newRow("whole") << "3000"
                               << "C" << 3000u;
        QTest::newRow("truncated") << "1500.9"
                                   << "C" << 1500u;
        QTest::newRow("small negative") << "-0.5"
                                        << "C" << 0u;
        QTest::newRow("negative is 0") << "-5"
                                       << "C" << 0u;
        QTest::newRow("empty") << ""
                               << "C" << 0u;
        QTest::newRow("letters") << "abc"
                                 << "C" << 0u;
        QTest::newRow("largest") << "4294967295"
                                 << "C" << 4294967295u;
        // Held at the largest value 2^32 - 1. Wrapping round would have given 5000000000 -
        // 4294967296 = 705032704.
        QTest::newRow("too large") << "5000000000"
                                   << "C" << 4294967295u;
        QTest::newRow("blanks around") << " 250 "
                                       << "C" << 250u;
        QTest::newRow("decimal comma") << "1500,9"
                                       << "de_DE" << 1500u;
        // In German the dot separates thousands, so reading it only by the locale could not give
        // 1500; the plain form with a decimal dot is accepted as well.
        QTest::newRow("plain form in another locale") << "1500.9"
                                                      << "de_DE" << 1500u;
    }
    void conversion() {
        QFETCH(QString, text);
        QFETCH(QString, locale);
        QTEST(IdleTimeout::Parse(text, QLocale(locale)), "stored");
    }

    void optionsDialog() {
        Terminal::m_dwIdleTimeout = 3000;
        w->OptionsButton_Action();
        termOptionsWin* o = termOptionsWin::instance();
        QVERIFY(o && o->isVisible());
        QCOMPARE(o->windowTitle(), QStringLiteral("Terminal Options"));
        QCOMPARE(o->timeoutText->text(), QStringLiteral("3000"));
        QCOMPARE(o->timeoutText->selectedText(), QStringLiteral("3000"));
        // The text was selected on opening, so these keys replace it; without the selection the
        // field would not read just "-5".
        QTest::keyClicks(o->timeoutText, QStringLiteral("-5"));
        w->OptionsButton_Action(); // the open dialog, its text kept
        QCOMPARE(termOptionsWin::instance(), o);
        QCOMPARE(o->timeoutText->text(), QStringLiteral("-5"));
        QStringList help;
        // The hook notes the requested page instead of opening it. It holds a reference to the
        // local list and so must not be called once this case has ended.
        termOptionsWin::HelpHook = [&help](const QString& page) { help << page; };
        QTest::mouseClick(o->PushButton3, Qt::LeftButton);
        QCOMPARE(help, QStringList{QStringLiteral("TerminalOptions.htm")});
        QVERIFY(termOptionsWin::instance());
        QTest::keyClick(o, Qt::Key_Escape); // as "Close"
        QTRY_VERIFY(!termOptionsWin::instance());
        // Escape stores like Close does, here with "-5" converted to 0; there is no way of leaving
        // that discards the text by this key.
        QCOMPARE(Terminal::m_dwIdleTimeout, 0u);
        // The largest value shown round-trips.
        Terminal::m_dwIdleTimeout = 4294967295u;
        w->OptionsButton_Action();
        // Must be formatted as unsigned: read as a signed 32-bit number, this value would show as
        // -1.
        QCOMPARE(termOptionsWin::instance()->timeoutText->text(), QStringLiteral("4294967295"));
        QTest::mouseClick(termOptionsWin::instance()->PushButton2, Qt::LeftButton);
        QTRY_VERIFY(!termOptionsWin::instance());
        QCOMPARE(Terminal::m_dwIdleTimeout, 4294967295u);
    }

    // The row columns give the selected row, with -1 for none; the top columns give the first
    // visible row. A selected row is shown with two rows above it where there are that many: row 4
    // has top 2, row 16 has top 14, and row 1 has top 0.
    void fontPanelOpening_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("fontRow");
        QTest::addColumn<int>("fontTop");
        QTest::addColumn<int>("sizeRow");
        QTest::addColumn<int>("sizeTop");
        QTest::addColumn<QString>("style");
        // The list: System, Alpha, Beta, system, Gamma, Delta, Epsilon, Zeta, Eta, Theta.
        QTest::newRow("Gamma 13 bold") << "Gamma" << 13.0 << true << false << 4 << 2 << 5 << 3 << "Bold";
        // Names are matched without regard to case, so both row 0 and row 3 fit "SYSTEM"; the
        // later one wins, and its top is 3 - 2 = 1.
        QTest::newRow("System twice: the later")
            << "SYSTEM" << 8.0 << false << true << 3 << 1 << 0 << 0 << "Italic";
        QTest::newRow("Alpha at the top")
            << "Alpha" << 72.0 << true << true << 1 << 0 << 16 << 14 << "Bold Italic";
        QTest::newRow("unknown font, size 15")
            << "Nope" << 15.0 << false << false << -1 << 0 << -1 << 0 << "Regular";
    }
    void fontPanelOpening() {
        QFETCH(QString, family);
        QFETCH(double, size);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        // Nine names are supplied and ten rows expected: the panel puts its own "System" first and
        // does not merge it with the "system" in the list.
        FontPanel::FontFamiliesHook = [] {
            return QStringList{"Alpha",   "Beta", "system", "Gamma", "Delta",
                               "Epsilon", "Zeta", "Eta",    "Theta"};
        };
        // Only the receive pane gets the font, and before the panel opens, since the panel takes
        // its starting choice from there. The transmit pane is left alone so that the checks after
        // OK show the copying.
        QFont f = w->OutputText->font();
        f.setFamily(family);
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        w->OutputText->setFont(f);
        w->OptionsButton_Action();
        QTest::mouseClick(termOptionsWin::instance()->PushButton1, Qt::LeftButton);
        FontPanel* p = FontPanel::instance();
        QVERIFY(p && p->isVisible());
        QCOMPARE(p->FontList->count(), 10);
        QTEST(p->FontList->currentRow(), "fontRow");
        QTEST(p->FontList->verticalScrollBar()->value(), "fontTop");
        QTEST(p->SizeList->currentRow(), "sizeRow");
        QFETCH(int, sizeTop); // a list scrolled past its end stops at its last page
        QCOMPARE(p->SizeList->verticalScrollBar()->value(),
                 qMin(sizeTop, p->SizeList->verticalScrollBar()->maximum()));
        QTEST(Terminal::m_termStyle, "style");
        // The sample keeps the name as the pane had it, "SYSTEM" for example, and not the spelling
        // of the matching row; a font in no row is kept too.
        QCOMPARE(p->sampleFont(), family);
        QCOMPARE(p->PushButton1->height(), 25);
        // OK without a click keeps a font or size no list holds, and gives the transmit
        // pane the receive pane's look.
        QTest::mouseClick(p->PushButton1, Qt::LeftButton);
        QCOMPARE(w->InputText->font().family(), family);
        QCOMPARE(w->InputText->font().pointSizeF(), size);
        QCOMPARE(w->InputText->font().bold(), bold);
    }

    void fontPanelChoices() {
        FontPanel::FontFamiliesHook = [] { return QStringList{}; };
        w->OptionsButton_Action();
        termOptionsWin::instance()->PushButton1_Action();
        FontPanel* p = FontPanel::instance();
        QCOMPARE(p->FontList->count(), 1); // no fonts listed: "System" only
        // A list takes mouse input on its viewport, and visualItemRect gives its result in the
        // viewport's coordinates, so the click must be sent there and not to the list itself.
        auto click = [](QListWidget* l, int row) {
            const QRect r = l->visualItemRect(l->item(row));
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
        };
        // Style row 3 is Bold Italic and size row 9 is 20 points, as the sample must show before
        // anything is applied.
        click(p->StyleList, 3);
        click(p->SizeList, 9);
        QCOMPARE(p->sampleSize(), 20.0);
        QVERIFY(p->sampleBold() && p->sampleItalic());
        // Default, then Cancel: nothing changes.
        const QFont before = w->OutputText->font();
        const QString styleBefore = Terminal::m_termStyle;
        QTest::mouseClick(p->PushButton3, Qt::LeftButton);
        // Default selects row 5, the row that 13 points has in the opening cases, and style row 0.
        QCOMPARE(p->SizeList->currentRow(), 5);
        QCOMPARE(p->StyleList->currentRow(), 0);
        QTest::keyClick(p, Qt::Key_Escape);
        QTRY_VERIFY(!FontPanel::instance());
        QCOMPARE(w->OutputText->font(), before);
        QCOMPARE(Terminal::m_termStyle, styleBefore);
        // Bold Italic and OK: both panes, and the style name.
        termOptionsWin::instance()->PushButton1_Action();
        // The earlier pointer belongs to the panel that was cancelled; the new launch made another
        // one, which has to be fetched again.
        p = FontPanel::instance();
        click(p->StyleList, 3);
        click(p->SizeList, 9);
        QTest::mouseClick(p->PushButton1, Qt::LeftButton);
        QTRY_VERIFY(!FontPanel::instance());
        // One OK sets both panes, so the sent and the received text keep the same look.
        for (QTextEdit* pane : {w->OutputText, w->InputText}) {
            QVERIFY(pane->font().bold() && pane->font().italic());
            QCOMPARE(pane->font().pointSizeF(), 20.0);
        }
        QCOMPARE(Terminal::m_termStyle, QStringLiteral("Bold Italic"));
        QVERIFY(termOptionsWin::instance()); // the options dialog stays open
    }
};

// Widgets need a full QApplication, which this main creates before the cases run.
QTEST_MAIN(TestTerminalTools)
#include "tst_terminaltools.moc"
