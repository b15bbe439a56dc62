// The Command Tester tab and the macro editor against the simulated radio: typed sends and
// their echo, macro buttons, the transcript's menu, the editor's life (open, bring to
// front, save, cancel, close during a transfer) and its checks, and whole transfers on
// both transports with the radio's EEPROM checked afterwards.

#include "../mainwindow/Window1Fixture.h"
#include "MacroFixture.h"
#include "PtyRadio.h"
#include "SimConfigFaults.h"
#include "common/Await.h"
#include "common/LineSettle.h"

#include "app/EasyPrefs.h"
#include "macros/CommandMacroWin1.h"
#include "radio/RadioGuard.h"
#include "terminal/TextEditAids.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Counts the shortcut events a widget is sent.
struct ShortcutWatch : QObject {
    int seen = 0;
    // Returning false lets the event go on to the widget, so watching changes nothing in how the
    // button behaves.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Shortcut)
            ++seen;
        return false;
    }
};

// Qt Test runs init() before and cleanup() after each case and each data row, so a row starts with
// a new window, radio and line. A case that needs another firmware or other radio contents calls
// startRadio() again, which replaces the radio under the same window.
class TestCommandTester : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;
    Window1Fixture* fx = nullptr;
    // Points into fx and is not owned: it is valid from init() until cleanup() deletes the
    // fixture.
    Window1* w = nullptr;

    LineSettle line;

    // Everything the program wrote, once it has reached the radio.
    QByteArray receivedAfterSettle() {
        // A wait that fails only warns. The caller's comparison then fails by itself and shows
        // which bytes are missing.
        if (!line.wait())
            qWarning("Not every byte written reached the radio");
        // Holds what came since the last clearReceived(), so a case that checks a second send
        // clears the bytes first.
        return radio->receivedBytes();
    }
    // Splits at the semicolons and puts them back: "Z6;Z6H;" splits into "Z6", "Z6H" and an empty
    // part, and gives "Z6;" and "Z6H;". A lone semicolon is dropped. It does not wait for the
    // line, so a check on the last commands calls receivedAfterSettle() first.
    QStringList commands() {
        QStringList out;
        for (const QByteArray& c : radio->receivedBytes().split(';'))
            if (!c.isEmpty())
                out << QString::fromLatin1(c + ";");
        return out;
    }
    // Replaces the radio with one whose 16 macro records are known, then opens the line as the
    // given revision. A case calls it before it opens the editor, since the editor asks for the
    // radio's mode once per opening.
    void startRadio(qint64 revision, std::function<void(SimRadio&)> setup = nullptr) {
        delete radio;
        radio = new PtyRadio;
        radio->withRadio([&](SimRadio& r) {
            for (int i = 0; i < 16; ++i) {
                // Two records share a page: i = 9 (macro 10) lies on page 117 + 4 = 121 from byte
                // 128, and i = 8 on the same page from byte 0.
                auto& page = r.eeprom[117 + i / 2];
                const int base = 128 * (i % 2);
                const QByteArray label = "R" + QByteArray::number(i + 1);
                // Zeroing the record first means the label and the text each end in a 0: "R10"
                // fills bytes 0 to 2 and leaves 3 to 7 at 0.
                for (int k = 0; k < 128; ++k)
                    page[base + k] = 0;
                for (int k = 0; k < label.size(); ++k)
                    page[base + k] = quint8(label[k]);
                // The command text starts at byte 8, after the label's eight bytes, so each macro
                // reads as "FA;".
                page[base + 8] = 'F';
                page[base + 9] = 'A';
                page[base + 10] = ';';
            }
            // Runs after the default records are filled in, so that it can override them, and
            // before the radio starts, so that the line never meets a half-prepared radio.
            if (setup)
                setup(r);
        });
        QVERIFY(radio->start());
        QVERIFY(MacroFixture::OpenLine(*radio, revision));
        // The mark is taken anew for each radio, after OpenLine() has emptied the received bytes.
        line.mark(*radio);
    }
    void showTester() {
        w->TabPanel1->setCurrentIndex(4);
        // Checks that the program's own note of the open tab followed the change, not just the tab
        // widget.
        QCOMPARE(Globals::m_TabPanel, 4);
    }
    // With an editor already open the click yields that same window, which is how a case checks
    // that there is only one.
    CommandMacroWin1* openEditor() {
        QTest::mouseClick(w->EditMacrosButton, Qt::LeftButton);
        CommandMacroWin1* e = CommandMacroWin1::instance();
        return e;
    }
    // The zero bytes must stay in the string: the cases take character k as byte k of the record,
    // such as mid(8, 15) for the start of the text.
    QString record(int i) { return QString::fromLatin1(MacroFixture::Record(*radio, i)); }

private slots:
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        // The lists are emptied first so that they hold exactly these 32 entries, whatever the
        // window put there. The cases use indexes up to 30, and index i is macro i + 1.
        w->mCommandMacroButtonText.clear();
        w->mCommandMacroCommandText.clear();
        for (int i = 0; i < 32; ++i) {
            w->mCommandMacroButtonText << RadioMacros::DefaultLabel(i + 1);
            w->mCommandMacroCommandText << QString();
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // 460 is above 383, so a case that does not ask for another revision transfers in blocks.
        startRadio(460);
    }
    // TearDown() sets both pointers to null, so the delete at the top of the next startRadio()
    // does nothing.
    void cleanup() { MacroFixture::TearDown(fx, radio); }

    void typedSend_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("sent");
        // The return key's own line break is written as \r here, to tell it from the break that
        // opens the echo. typedSend() turns it into \n before comparing.
        QTest::addColumn<QString>("echo");
        // The typed text has no semicolon: the key both adds it and sends the command.
        QTest::newRow("semicolon ends the command")
            << "RVM" << int(Qt::Key_Semicolon) << QByteArray("RVM;") << "\nRVM;";
        QTest::newRow("return sends as typed")
            << "RVM;" << int(Qt::Key_Return) << QByteArray("RVM;") << "\nRVM;\r";
        // Enter is Return: no byte 3 on the line.
        QTest::newRow("enter sends as return")
            << "RVM;" << int(Qt::Key_Enter) << QByteArray("RVM;") << "\nRVM;\r";
        // Nothing goes to the radio, yet the transcript gets both breaks, the one before the empty
        // text and the one of the key.
        QTest::newRow("return on nothing sends nothing")
            << "" << int(Qt::Key_Return) << QByteArray() << "\n\r";
        QTest::newRow("semicolon alone") << "" << int(Qt::Key_Semicolon) << QByteArray(";") << "\n;";
        // Semicolon trims the front only: "  FA " goes out as "FA ;", with the blank before the
        // semicolon kept.
        QTest::newRow("blanks kept in the echo")
            << "  FA " << int(Qt::Key_Semicolon) << QByteArray("FA ;") << "\n  FA ;";
        // Return trims the front and the end, so " FA; " goes out as "FA;" while the echo keeps
        // both blanks.
        QTest::newRow("return trims both ends")
            << " FA; " << int(Qt::Key_Return) << QByteArray("FA;") << "\n FA; \r";
    }
    void typedSend() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QByteArray, sent);
        QFETCH(QString, echo);
        PtyRadio::Faults quiet;
        quiet.silent = true; // no replies in the transcript
        radio->setFaults(quiet);
        showTester();
        // setText() sends no key events, so the one key clicked below is all that the field's key
        // handling sees.
        w->TesterField->setText(typed);
        QTest::keyClick(w->TesterField, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(receivedAfterSettle(), sent);
        QCOMPARE(w->TesterField->text(), QString());
        QCOMPARE(w->TesterTermField->toPlainText(), QString(echo).replace('\r', '\n'));
    }

    void replyFollowsItsEcho() {
        showTester();
        w->TesterField->setText(QStringLiteral("RVM"));
        QTest::keyClick(w->TesterField, Qt::Key_Semicolon);
        // The reply comes in later through the event loop, so the comparison is retried. It joins
        // its echo without a line break.
        QTRY_COMPARE(w->TesterTermField->toPlainText(), QStringLiteral("\nRVM;RVM04.60;"));
    }

    void sendWhileTheRadioIsBusyIsRefused() {
        showTester();
        // Holds the radio until the end of the case, as another running operation would.
        RadioGuard other(QStringLiteral("Link test"));
        w->TesterField->setText(QStringLiteral("RVM"));
        QTest::keyClick(w->TesterField, Qt::Key_Semicolon);
        QCOMPARE(receivedAfterSettle(), QByteArray());
        // A refused send leaves the text in the field, where a sent one empties it.
        QCOMPARE(w->TesterField->text(), QStringLiteral("RVM"));
        QVERIFY(w->StatusField->toPlainText().contains(
            "Command Tester send not started: the radio is busy with another operation."));
    }

    void macroButtons() {
        showTester();
        // The transcript compared below must hold only what the button sent, so the simulated
        // radio's reply to unknown commands is emptied.
        radio->withRadio([](SimRadio& r) { r.unknownReply.clear(); });
        w->mCommandMacroCommandText[2] = QStringLiteral(" FA;FB; ");
        QTest::mouseClick(w->CommandMacroButton[2], Qt::LeftButton);
        QCOMPARE(receivedAfterSettle(), QByteArray(" FA;FB; ")); // unchanged, untrimmed
        // A macro's echo has no line break in front, unlike a typed command's.
        QCOMPARE(w->TesterTermField->toPlainText(), QStringLiteral(" FA;FB; "));
        radio->clearReceived();
        // Macro 4 still has the empty text that init() gave it.
        QTest::mouseClick(w->CommandMacroButton[3], Qt::LeftButton); // empty: nothing at all
        QCOMPARE(receivedAfterSettle(), QByteArray());
        QCOMPARE(w->TesterTermField->toPlainText(), QStringLiteral(" FA;FB; "));
    }

    // A label is the owner's text: a macro labelled "R&D", saved in the editor or read from
    // the preferences, shows "R&D" on its button and makes no keyboard shortcut (Alt+D
    // presses nothing); the button sends its command as stored, and the label stays as
    // written in the main window, the preferences and the editor.
    void ampersandInALabelShowsAsWritten_data() {
        QTest::addColumn<bool>("fromEditor"); // else from the preferences
        QTest::newRow("saved in the editor") << true;
        QTest::newRow("read from the preferences") << false;
    }
    void ampersandInALabelShowsAsWritten() {
        QFETCH(bool, fromEditor);
        showTester();
        radio->withRadio([](SimRadio& r) { r.unknownReply.clear(); });
        if (fromEditor) {
            CommandMacroWin1* e = openEditor();
            QVERIFY(e);
            e->MacroField[2]->setText(QStringLiteral("R&D"));
            e->MacroCommand[2]->setText(QStringLiteral("FA;"));
            QTest::mouseClick(e->SaveButton, Qt::LeftButton);
            // The closed editor is deleted by a posted event, which the test has to deliver
            // itself. After that, the openEditor() further down builds a new window from the
            // stored macros.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            // The preference names count from 1, so Macro3Button is index 2 in the window's lists.
            EasyPrefs::SetPrefString(QStringLiteral("Macro3Button"), QStringLiteral("R&D"));
            EasyPrefs::SetPrefString(QStringLiteral("Macro3Command"), QStringLiteral("FA;"));
            w->LoadCommandMacros();
        }
        QCOMPARE(w->mCommandMacroButtonText[2], QStringLiteral("R&D"));
        QPushButton* button = w->CommandMacroButton[2];
        // Qt draws "&&" as one ampersand. A single one would vanish from the caption and make the
        // D an Alt+D shortcut. Only the button's text is doubled; the stored label keeps one.
        QCOMPARE(button->text(), QStringLiteral("R&&D"));
        // What the button shows and its shortcut, as a screen reader reads them.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(button);
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("R&D"));
        QCOMPARE(shown->text(QAccessible::Accelerator), QString());
        QVERIFY(QKeySequence::mnemonic(button->text()).isEmpty());

        // Alt+D reaches the button as no shortcut, and does not begin to press it (a
        // shortcut's press holds the button down and clicks it a moment later).
        w->activateWindow();
        // Qt matches a window's shortcuts only while that window is active. Without this wait the
        // key would do nothing in any case and the check would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(w));
        ShortcutWatch watch;
        button->installEventFilter(&watch);
        QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
        button->removeEventFilter(&watch);
        QCOMPARE(watch.seen, 0);
        QVERIFY(!button->isDown());
        // Nothing may have arrived by now, which is also why the click below can be compared with
        // "FA;" alone.
        QCOMPARE(receivedAfterSettle(), QByteArray());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(receivedAfterSettle(), QByteArray("FA;"));

        w->StoreCommandMacros();
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Macro3Button"), QString()), QStringLiteral("R&D"));
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->MacroField[2]->text(), QStringLiteral("R&D"));
    }

    void transcriptMenu() {
        showTester();
        w->TesterTermField->setPlainText(QStringLiteral("one two"));
        // A marker: Delete has to remove the selection without putting it on the clipboard, so
        // this text must still be there at the end.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        {
            // The caller owns the menu. Its entries are enabled according to the selection at the
            // time it is built, so a second menu is built once text is selected.
            std::unique_ptr<QMenu> m(w->TesterTermFieldMenu());
            QCOMPARE(m->actions().size(), 3);
            for (QAction* a : m->actions())
                QVERIFY(!a->isEnabled());
        }
        QTextCursor c = w->TesterTermField->textCursor();
        c.setPosition(0);
        // Positions 0 to 4 take in "one" and the blank after it, which leaves exactly "two".
        c.setPosition(4, QTextCursor::KeepAnchor);
        w->TesterTermField->setTextCursor(c);
        std::unique_ptr<QMenu> m(w->TesterTermFieldMenu());
        QCOMPARE(m->actions().at(2)->text(), QStringLiteral("Delete"));
        QVERIFY(m->actions().at(2)->isEnabled());
        m->actions().at(2)->trigger();
        QCOMPARE(w->TesterTermField->toPlainText(), QStringLiteral("two"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // ---- The editor ----

    void editorOpensOnceAndCancelDropsTheEdits() {
        showTester();
        w->mCommandMacroButtonText[20] = QStringLiteral("Long label 21");
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QVERIFY(w->mEditingMacros);
        QCOMPARE(e->MacroField[20]->text(), QStringLiteral("Long label 21")); // a longer set text stays whole
        // A new editor opens with the first label selected.
        QCOMPARE(e->MacroField[0]->selectedText(), QStringLiteral("Macro 1"));
        QVERIFY(e->MacroField[16]->isHidden()); // additional macros only in advanced mode
        QVERIFY(!e->AdditionalMacrosText->isHidden());
        e->MacroField[1]->setText(QStringLiteral("CHANGED"));
        // The unsaved edit made above shows whether the second click reloaded the fields: a reload
        // would bring back "Macro 2".
        QCOMPARE(openEditor(), e); // brought forward, not reloaded
        QCOMPARE(e->MacroField[1]->text(), QStringLiteral("CHANGED"));
        QTest::mouseClick(e->CancelButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!CommandMacroWin1::instance());
        QVERIFY(!w->mEditingMacros);
        // The edits live in the editor's fields until they are saved, so the main window's list
        // never saw "CHANGED".
        QCOMPARE(w->mCommandMacroButtonText[1], QStringLiteral("Macro 2"));
    }

    // The additional macros' note reads whole (it wraps within its box), and no row number
    // touches its label field.
    void editorTextsReadWhole() {
        showTester();
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        // The note is on the second tab, so that tab has to be the current one before the note is
        // visible and can be measured.
        e->TabPanel1->setCurrentIndex(1);
        QLabel* note = e->AdditionalMacrosText;
        QTRY_VERIFY(note->isVisible());
        // Wraps the text at the box's width. Text that needs more lines than fit gives a rectangle
        // taller than the box, and contains() then fails.
        const QRect needed = note->fontMetrics().boundingRect(
            note->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, note->text());
        QVERIFY2(note->contentsRect().contains(needed),
                 qPrintable(QStringLiteral("%1x%2 needed").arg(needed.width()).arg(needed.height())));
        e->TabPanel1->setCurrentIndex(0);
        int numbers = 0;
        // The row numbers are found by their text: a label counts when it reads as a whole number
        // from 1 to 32, and number n belongs to field n - 1.
        for (QLabel* number : e->findChildren<QLabel*>()) {
            bool isNumber = false;
            const int n = number->text().toInt(&isNumber);
            if (!isNumber || n < 1 || n > 32)
                continue;
            ++numbers;
            QLineEdit* field = e->MacroField[n - 1];
            // geometry() is relative to the parent, so the positions compared below only mean
            // something when both widgets have the same one.
            QCOMPARE(number->parentWidget(), field->parentWidget());
            const int textWidth = number->fontMetrics().horizontalAdvance(number->text());
            QVERIFY2(textWidth <= number->contentsRect().width(), qPrintable(number->text()));
            // right() is the last pixel inside the label. With right() at 20 the field must start
            // at 23 or later, which leaves pixels 21 and 22 free.
            QVERIFY2(number->geometry().right() + 2 < field->geometry().left(), qPrintable(number->text()));
        }
        // Without this count the loop would pass unnoticed if it found no numbers at all.
        QCOMPARE(numbers, 32);
        QTest::mouseClick(e->CancelButton, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void typedLimitsHoldForTypingOnly() {
        CommandMacroWin1* e = openEditor();
        MacroLineEdit* label = e->MacroField[2];
        label->clear();
        QTest::keyClicks(label, QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(label->text(), QStringLiteral("ABCDEFG"));
        // Eight characters, one over the limit: setText() is not held to it, only typing and
        // pasting are.
        label->setText(QStringLiteral("Macro 10"));
        QTest::keyClick(label, Qt::Key_End);
        QTest::keyClick(label, Qt::Key_Backspace); // a set text longer than the limit can shrink
        QCOMPARE(label->text(), QStringLiteral("Macro 1"));
        // A paste (the fields' menu and Control+V) keeps to the limit as typing does.
        label->clear();
        QApplication::clipboard()->setText(QStringLiteral("0123456789"));
        TextEditAids::Apply(label, TextEditAids::Command::Paste);
        // Asks for one to seven characters: a paste that is refused outright fails as much as one
        // that runs over.
        QVERIFY(!label->text().isEmpty() && label->text().size() <= 7);
        // Macro 21 is one of the additional macros, whose text is not held to the 119 characters
        // that a macro written to the Z6 may have.
        MacroLineEdit* free = e->MacroCommand[20];
        QTest::keyClicks(free, QString(130, 'x'));
        QCOMPARE(free->text().size(), 130);
    }

    void saveHandsAllMacrosToTheMainWindow() {
        CommandMacroWin1* e = openEditor();
        e->MacroField[4]->setText(QString());
        e->MacroCommand[4]->setText(QStringLiteral("fa;"));
        // Row 31 is hidden outside advanced mode, yet saving hands it over like the others.
        e->MacroField[30]->setText(QStringLiteral("hidden row"));
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
        QCOMPARE(w->mCommandMacroButtonText[4], QString()); // no filler on this path
        QCOMPARE(w->mCommandMacroCommandText[4], QStringLiteral("fa;"));
        QCOMPARE(w->CommandMacroButton[30]->text(), QStringLiteral("hidden row"));
        // Saving stays within the program: nothing is written to the radio.
        QCOMPARE(receivedAfterSettle(), QByteArray());
    }

    void writeChecks_data() {
        // Counts from 0, while the messages count from 1: index 2 is reported as Caption 3.
        QTest::addColumn<int>("macro");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("label of 16")
            << 2 << QString(16, 'L') << "x"
            << "Macro Caption Length Error!\n\nCaption 3 is too long, must be no longer than 7 "
               "characters";
        QTest::newRow("label of 8") << 9 << QStringLiteral("Macro 10") << "x"
                                    << "Macro Caption Length Error!\n\nCaption 10 is too long, must be no "
                                       "longer than 7 characters";
        // One over the limit. The text starts at byte 8 of a 128-byte record, so 120 bytes are
        // left: 119 characters and the closing 0.
        QTest::newRow("text of 120")
            << 6 << "OK" << QString(120, 't')
            << "Macro Text Length Error!\n\nMacro Text 7 is too long, must be no longer than "
               "119 characters";
    }
    void writeChecks() {
        QFETCH(int, macro);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, message);
        CommandMacroWin1* e = openEditor();
        e->MacroField[macro]->setText(label);
        e->MacroCommand[macro]->setText(text);
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages, QStringList{message});
        QCOMPARE(receivedAfterSettle(), QByteArray());
        QCOMPARE(w->mCommandMacroButtonText[macro], label); // copied before the checks
        // The checks come before the transfer, so a refused write leaves the editor idle with
        // nothing sent.
        QVERIFY(e->IsIdle());
    }

    void writeThenReadOnBothTransports_data() {
        QTest::addColumn<qint64>("revision");
        // 383 is the first revision that transfers in blocks and 382 the last that uses single
        // bytes, so the two rows test both sides of the limit.
        QTest::newRow("blocks from 3.83") << qint64(383);
        QTest::newRow("single bytes below") << qint64(382);
    }
    void writeThenReadOnBothTransports() {
        QFETCH(qint64, revision);
        const bool bytes = revision < 383;
        startRadio(revision);
        CommandMacroWin1* e = openEditor();
        // An empty label is filled in on writing: macro 5 becomes "MACRO5" in the field and in the
        // radio.
        e->MacroField[4]->setText(QString());
        e->MacroField[9]->setText(QStringLiteral("Macro10"));
        e->MacroCommand[9]->setText(QStringLiteral("fa00007000000;"));
        // The transfer runs within the click, which is why its results can be checked as soon as
        // the click returns.
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        receivedAfterSettle();
        QVERIFY(fx->messages.isEmpty());
        QCOMPARE(e->MacroField[4]->text(), QStringLiteral("MACRO5"));
        QCOMPARE(e->MacroField[9]->text(), QStringLiteral("MACRO10"));
        // Blocks pad the six characters of "MACRO5" with a blank to the label's seven.
        QVERIFY(record(4).startsWith(bytes ? QStringLiteral("MACRO5") : QStringLiteral("MACRO5 ")));
        // The text is 14 characters, so 15 bytes from byte 8 also take in the closing 0. Blocks
        // store the text in capitals, single bytes as it was typed. The label is in capitals
        // either way.
        QCOMPARE(record(9).mid(8, 15), bytes ? QStringLiteral("fa00007000000;") + QChar(0)
                                             : QStringLiteral("FA00007000000;") + QChar(0));
        QCOMPARE(record(9).left(8), QStringLiteral("MACRO10") + QChar(0));
        const QStringList sent = commands();
        // The radio's mode is asked for first, so that it can be restored after the hidden mode.
        QCOMPARE(sent.first(), QStringLiteral("Z6;"));
        if (bytes) {
            QCOMPARE(sent.at(1), QStringLiteral("Z6H;"));
            // The radio's own mode, as it answered, and the probe that confirms the radio left the hidden
            // mode.
            QCOMPARE(sent.mid(sent.lastIndexOf("Z60;")), (QStringList{"Z60;", "LDPR000.000;"}));
        } else {
            QVERIFY(!sent.contains("Z6H;"));
        }
        QVERIFY(!radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));

        // Read back into a fresh form: "Z6;" is asked once per opening only.
        for (int i = 0; i < 16; ++i)
            e->MacroField[i]->clear();
        // From here commands() lists the read alone, without the "Z6;" that the write sent.
        radio->clearReceived();
        QTest::mouseClick(e->LoadMacrosButton, Qt::LeftButton);
        QVERIFY(!commands().contains("Z6;"));
        QCOMPARE(e->MacroField[9]->text(), QStringLiteral("MACRO10"));
        QCOMPARE(e->MacroCommand[9]->text(),
                 bytes ? QStringLiteral("fa00007000000;") : QStringLiteral("FA00007000000;"));
        QCOMPARE(e->MacroField[0]->text(), QStringLiteral("MACRO 1"));
        QVERIFY(e->MacroField[9]->isEnabled() && e->LoadMacrosButton->isEnabled() &&
                e->ProgressWheel1->isHidden());
    }

    void unreadMacrosAreNamedAndKeepTheirFields() {
        // Page 118 from byte 128 is record 3: 117 + 3 / 2 = 118, and 3 % 2 = 1 picks the second
        // half. That is macro 4, as the message names it.
        startRadio(460, [](SimRadio& r) { refuseEepromRead(r, 118, 128); });
        CommandMacroWin1* e = openEditor();
        QTest::mouseClick(e->LoadMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages,
                 QStringList{"These macros could not be read from the Z6 and keep their fields: 4."});
        QCOMPARE(e->MacroField[3]->text(), QStringLiteral("Macro 4"));
        // Macro 3 shares the page with macro 4 and is still read: "R3" is the label startRadio()
        // put there.
        QCOMPARE(e->MacroField[2]->text(), QStringLiteral("R3"));
    }

    void hiddenModeLeftWithTheRadiosOwnModeOnly() {
        startRadio(382, [](SimRadio& r) { r.z6Mode = "H"; }); // answers "Z6H;": not replayed
        CommandMacroWin1* e = openEditor();
        QTest::mouseClick(e->LoadMacrosButton, Qt::LeftButton);
        receivedAfterSettle();
        const QStringList sent = commands();
        QCOMPARE(sent.mid(sent.lastIndexOf("Z60;")), (QStringList{"Z60;", "LDPR000.000;"}));
    }

    // Cancel, Escape and the close box during a transfer only ask it to stop; the window
    // closes when it has, and the radio is out of the hidden mode.
    void closeDuringATransfer_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("close box") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("cancel") << 2;
    }
    void closeDuringATransfer() {
        QFETCH(int, how);
        startRadio(382);
        PtyRadio::Faults slow;
        // Stretches the transfer so that the stop falls inside it.
        slow.everyReplyDelayMs = 5;
        radio->setFaults(slow);
        CommandMacroWin1* e = openEditor();
        // Becomes null when the editor is deleted. After that e must not be used.
        QPointer<CommandMacroWin1> guard(e);
        bool openWhileRunning = false;
        const qint64 before = radio->receivedTotal();
        // Under way: the radio has had the first bytes of the transfer.
        whenReady(
            e, [&] { return !e->IsIdle() && radio->receivedTotal() > before + 16; },
            [&] {
                if (how == 0)
                    e->close();
                else if (how == 1)
                    QTest::keyClick(e, Qt::Key_Escape);
                else
                    e->CancelButton->click();
                // Noted here and checked after the click: a QVERIFY inside the callback would
                // leave only the callback, not the case.
                openWhileRunning = e->isVisible() && !e->IsIdle();
            });
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY(openWhileRunning);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QVERIFY(!w->mEditingMacros);
        receivedAfterSettle();
        const QStringList sent = commands();
        QCOMPARE(sent.mid(sent.lastIndexOf("Z60;")), (QStringList{"Z60;", "LDPR000.000;"}));
        QVERIFY(!radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
        QVERIFY(commands().size() < 200); // stopped long before the end
    }
};

QTEST_MAIN(TestCommandTester)
#include "tst_commandtester.moc"
