// What a macro may hold: only characters the radio stores, on every way into the macro
// editor's fields and the Command Tester's field (typed, pasted from the menu, Control+V,
// the line edit's own Shift+Insert), with one line that says what was not taken; what
// reaches the radio is what the fields show, on both transports. Default labels fit the
// record and stay different on the radio; old preference files keep loading.

#include "../mainwindow/Window1Fixture.h"
#include "MacroFixture.h"
#include "PtyRadio.h"

#include "macros/CommandMacroWin1.h"
#include "terminal/TextEditAids.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {
const QString Euro = QString(QChar(0x20ac));
const QString AMacron = QString(QChar(0x100));   // its low 8 bits are 0: the record's end
const QString WideSemi = QString(QChar(0xff1b)); // its low 8 bits are ESC
const QString EAcute = QString(QChar(0xe9));

using Named = QMap<int, QString>; // macro number: the characters named

// The character codes a text names, in order: "U+00E9 U+FF1B".
QString codes(const QString& text) {
    QStringList out;
    const QRegularExpression re(QStringLiteral("U\\+[0-9A-F]{4,5}"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    return out.join(QLatin1Char(' '));
}

// The codes of `characters`, worked out here: "U+00E9 U+1F4FB".
QString codesOf(const QString& characters) {
    QStringList out;
    for (char32_t c : characters.toUcs4())
        out << QStringLiteral("U+%1").arg(uint(c), c > 0xffff ? 5 : 4, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

// What each macro lost as a text names it, "Macro 1: Not taken: ； (U+FF1B) from the
// command; macro 2: é (U+00E9) from the label, ...", as "macro number: field and codes"
// ({1: "command U+FF1B"}, {2: "label U+00E9"}; both fields: "label U+20AC, command U+0009").
Named losses(const QString& text) {
    Named out;
    const QRegularExpression macro(QStringLiteral("[Mm]acro (\\d+): (?:Not taken: )?"));
    const QRegularExpression field(QStringLiteral("(.*?) from the (label|command)"));
    QVector<QRegularExpressionMatch> at;
    for (auto it = macro.globalMatch(text); it.hasNext();)
        at << it.next();
    for (int k = 0; k < at.size(); ++k) {
        const qsizetype from = at[k].capturedEnd(0);
        const qsizetype to = k + 1 < at.size() ? at[k + 1].capturedStart(0) : text.size();
        QStringList parts;
        for (auto it = field.globalMatch(text.mid(from, to - from)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            parts << m.captured(2) + QLatin1Char(' ') + codes(m.captured(1));
        }
        out.insert(at[k].captured(1).toInt(), parts.join(QStringLiteral(", ")));
    }
    return out;
}

// The macros the editor's line names as having lost characters on loading (as `losses`),
// or with nothing each when a long list names only the numbers ("Macros 1, 3 lost ...").
Named namedAsLost(const QString& line) {
    Named out;
    const QRegularExpression brief(QStringLiteral("^Macros? ([0-9, ]+) lost characters"));
    if (const QRegularExpressionMatch m = brief.match(line); m.hasMatch()) {
        for (const QString& n : m.captured(1).split(QStringLiteral(", ")))
            out.insert(n.toInt(), QString());
        return out;
    }
    return losses(line.section(QStringLiteral(" (the Z6 stores"), 0, 0));
}

// The macros of `m` the radio stores (1-16), or the others.
Named stored(const Named& m, bool inRadio = true) {
    Named out;
    for (auto it = m.begin(); it != m.end(); ++it)
        if ((it.key() <= 16) == inRadio)
            out.insert(it.key(), it.value());
    return out;
}
} // namespace

class TestMacroText : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;
    QVector<DialogRequest> asked; // every box and question, in order
    int answer = 0;               // the button a question gets (0: Cancel, the first)

    void startRadio(qint64 revision) {
        delete radio;
        radio = new PtyRadio;
        QVERIFY(radio->start());
        QVERIFY(MacroFixture::OpenLine(*radio, revision));
    }
    CommandMacroWin1* openEditor() {
        QTest::mouseClick(w->EditMacrosButton, Qt::LeftButton);
        return CommandMacroWin1::instance();
    }
    QByteArray record(int i) { return MacroFixture::Record(*radio, i); }
    static QByteArray upTo0(const QByteArray& b) { return b.left(b.indexOf('\0')); }

    // Key presses as a keyboard layout with these characters gives them.
    static void type(QWidget* field, const QString& input) {
        for (QChar c : input) {
            if (c.unicode() < 0x80)
                QTest::keyClick(field, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Puts `input` into the field the way `how` names.
    static void enter(QLineEdit* field, const QString& input, const QString& how) {
        field->setFocus();
        if (how == QLatin1String("typed")) {
            type(field, input);
            return;
        }
        QApplication::clipboard()->setText(input);
        if (how == QLatin1String("menu paste"))
            TextEditAids::Apply(field, TextEditAids::Command::Paste);
        else if (how == QLatin1String("control+v"))
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    }

private slots:
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        asked.clear();
        answer = 0;
        UserDialogs::setHandler([this](const DialogRequest& r) {
            fx->messages << r.message;
            asked << r;
            return r.buttons.isEmpty() ? 0 : answer;
        });
        w->LoadCommandMacros(); // no preferences file: the defaults
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        startRadio(460);
    }
    void cleanup() { MacroFixture::TearDown(fx, radio); }

    void storable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("refused");
        QTest::newRow("plain ASCII") << " AZaz09;~!"
                                     << " AZaz09;~!"
                                     << "";
        QTest::newRow("full-width semicolon") << "FA" + WideSemi << "FA" << WideSemi;
        QTest::newRow("A with macron") << AMacron + "BC"
                                       << "BC" << AMacron;
        QTest::newRow("euro, twice") << Euro + "1" + Euro << "1" << Euro;
        QTest::newRow("Latin-1 letter") << "caf" + QString(QChar(0xe9)) << "caf" << QString(QChar(0xe9));
        QTest::newRow("control characters") << QString("a\tb\x1b"
                                                       "c\x7f")
                                            << "abc" << QString("\t\x1b\x7f");
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("x\xF0\x9F\x93\xBB") << "x" << QString::fromUtf8("\xF0\x9F\x93\xBB");
    }
    void storable() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QString, refused);
        QString got;
        QCOMPARE(RadioMacros::StorableText(text, &got), kept);
        QCOMPARE(got, refused);
        QCOMPARE(RadioMacros::IsStorable(text), refused.isEmpty());
    }

    // A refused character is named so that the user can find it whatever the window's font
    // draws: by its code, after its face where it has one.
    void namedByCode_data() {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("named");
        QTest::newRow("full-width semicolon") << WideSemi << WideSemi + " (U+FF1B)";
        QTest::newRow("no-break space") << QString(QChar(0xa0)) << "U+00A0";
        QTest::newRow("tab") << "\t"
                             << "U+0009";
        QTest::newRow("Latin-1 letter") << EAcute << EAcute + " (U+00E9)";
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("\xF0\x9F\x93\xBB") << QString::fromUtf8("\xF0\x9F\x93\xBB") + " (U+1F4FB)";
        QTest::newRow("combining acute, alone") << QString(QChar(0x301)) << "U+0301";
        QTest::newRow("zero-width joiner") << QString(QChar(0x200d)) << "U+200D";
        QTest::newRow("three") << EAcute + WideSemi + QChar(0xa0)
                               << EAcute + " (U+00E9), " + WideSemi + " (U+FF1B) and U+00A0";
    }
    void namedByCode() {
        QFETCH(QString, refused);
        QFETCH(QString, named);
        QCOMPARE(RadioMacros::NamedCharacters(refused), named);
    }

    // Every way into every field: the field keeps only what the radio stores, and one line
    // names what was not taken, by code, and which field did not take it.
    void refusedOnEntry_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refused");
        for (const char* how : {"typed", "menu paste", "control+v", "shift+insert"}) {
            QTest::addRow("label, %s", how) << "label" << how << AMacron + "BC"
                                            << "BC" << AMacron;
            // Typed, each key has its own line: the last one stays.
            const bool typed = QLatin1String(how) == QLatin1String("typed");
            QTest::addRow("command, %s", how) << "command" << how << "FA" + WideSemi + "MD" + Euro + "3"
                                              << "FAMD3" << (typed ? Euro : WideSemi + Euro);
            QTest::addRow("tester, %s", how) << "tester" << how << "FA" + Euro + "00"
                                             << "FA00" << Euro;
        }
        QTest::newRow("plain text, nothing said") << "command"
                                                  << "menu paste"
                                                  << "FA;FB;"
                                                  << "FA;FB;"
                                                  << "";
    }
    void refusedOnEntry() {
        QFETCH(QString, field);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(QString, refused);
        QLineEdit* target = nullptr;
        QLabel* line = nullptr;
        if (field == QLatin1String("tester")) {
            w->TabPanel1->setCurrentIndex(4);
            target = w->TesterField;
        } else {
            CommandMacroWin1* e = openEditor();
            QVERIFY(e);
            target = field == QLatin1String("label") ? e->MacroField[3] : e->MacroCommand[3];
            line = e->RefusedCharactersText;
        }
        target->clear();
        Globals::m_StatusMsg.clear();
        enter(target, input, how);
        QCOMPARE(target->text(), shown);
        const QString said = line ? (line->isVisible() ? line->text() : QString()) : Globals::m_StatusMsg;
        if (refused.isEmpty()) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            return;
        }
        QVERIFY2(said.contains(QStringLiteral("Not taken: ") + refused.left(1)), qPrintable(said));
        QCOMPARE(codes(said), codesOf(refused));
        QVERIFY(said.contains(QLatin1String("plain ASCII")));
        if (line) {
            QVERIFY(said.startsWith(QLatin1String("Macro 4: ")));
            QCOMPARE(losses(said).value(4).section(QLatin1Char(' '), 0, 0), field);
        } else {
            QVERIFY2(said.startsWith(QLatin1String("Command Tester: Not taken: ")) &&
                         said.contains(QLatin1String(" in the command (")),
                     qPrintable(said));
        }
    }

    // A typed command in the tester reaches the radio as the field shows it.
    void testerSendsWhatItShows() {
        w->TabPanel1->setCurrentIndex(4);
        type(w->TesterField, "FA" + Euro + "00007000000");
        QTest::keyClick(w->TesterField, Qt::Key_Semicolon);
        QTRY_COMPARE(radio->receivedBytes(), QByteArray("FA00007000000;"));
    }

    // A command an earlier version kept with such characters is not sent at all, and the
    // tab says why.
    void macroButtonWithUnstorableCommand() {
        w->TabPanel1->setCurrentIndex(4);
        w->mCommandMacroCommandText[2] = "FA" + WideSemi;
        const qint64 sent = SerialPortService::instance().BytesWritten();
        QTest::mouseClick(w->CommandMacroButton[2], Qt::LeftButton);
        QCOMPARE(SerialPortService::instance().BytesWritten(), sent); // nothing went to the line
        QVERIFY2(Globals::m_StatusMsg.startsWith("Macro 3 not sent: Not taken: " + WideSemi +
                                                 " (U+FF1B) in its command"),
                 qPrintable(Globals::m_StatusMsg));
        // Said on the tab as well, where the button was pressed, on a line of its own.
        const QStringList shown = w->TesterTermField->toPlainText().split('\n');
        QVERIFY2(shown.contains(Globals::m_StatusMsg), qPrintable(shown.join('|')));
    }

    // What the editor shows is what each transport stores: the text pasted with characters
    // the radio cannot keep, the label typed with one, then written.
    void writtenAsShown_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("blocks") << qint64(460);
        QTest::newRow("single bytes") << qint64(382);
    }
    void writtenAsShown() {
        QFETCH(qint64, revision);
        startRadio(revision);
        CommandMacroWin1* e = openEditor();
        e->MacroField[0]->clear();
        type(e->MacroField[0], AMacron + "BC");
        e->MacroCommand[0]->clear();
        enter(e->MacroCommand[0], "fa;" + AMacron + "MD3;" + Euro, "menu paste");
        QCOMPARE(e->MacroCommand[0]->text(), QStringLiteral("fa;MD3;"));
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY2(fx->messages.isEmpty(), qPrintable(fx->messages.join('\n')));
        const QByteArray r = record(0);
        QCOMPARE(QString::fromLatin1(upTo0(r.left(8))).trimmed(), e->MacroField[0]->text());
        QCOMPARE(e->MacroField[0]->text(), QStringLiteral("BC"));
        QCOMPARE(QString::fromLatin1(upTo0(r.mid(8))), e->MacroCommand[0]->text());
        QCOMPARE(e->MacroCommand[0]->text().toUpper(), QStringLiteral("FA;MD3;"));
    }

    // Fresh preferences: the sixteen default labels reach the radio different from each
    // other and come back so, on both transports; each fits the record as shown.
    void defaultLabelsStayDistinct_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("blocks") << qint64(460);
        QTest::newRow("single bytes") << qint64(382);
    }
    void defaultLabelsStayDistinct() {
        QFETCH(qint64, revision);
        startRadio(revision);
        QSet<QString> labels;
        for (int n = 1; n <= 16; ++n) {
            QVERIFY(RadioMacros::DefaultLabel(n).size() <= RadioMacros::LabelMax);
            labels << RadioMacros::AsciiUpper(RadioMacros::DefaultLabel(n));
        }
        QCOMPARE(labels.size(), 16);
        CommandMacroWin1* e = openEditor();
        for (int i = 0; i < 16; ++i)
            QCOMPARE(e->MacroField[i]->text(), RadioMacros::DefaultLabel(i + 1));
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY2(fx->messages.isEmpty(), qPrintable(fx->messages.join('\n')));
        QSet<QByteArray> stored;
        for (int i = 0; i < 16; ++i) {
            const QByteArray label = upTo0(record(i).left(8)).trimmed();
            QCOMPARE(QString::fromLatin1(label), RadioMacros::AsciiUpper(RadioMacros::DefaultLabel(i + 1)));
            stored << label;
        }
        QCOMPARE(stored.size(), 16);
        for (int i = 0; i < 16; ++i)
            e->MacroField[i]->clear();
        QTest::mouseClick(e->LoadMacrosButton, Qt::LeftButton);
        QTest::mouseClick(e->SaveButton, Qt::LeftButton);
        QSet<QString> buttons;
        for (int i = 0; i < 16; ++i)
            buttons << w->CommandMacroButton[i]->text();
        QCOMPARE(buttons.size(), 16);
    }

    // A preferences file of an earlier version holds its eight-character defaults: they
    // load as today's; the user's own labels and commands load as they stand.
    void oldPreferencesLoad() {
        fx->writePrefs("Macro9Button\nMacro 9\nMacro10Button\nMacro 10\nMacro16Button\nMacro 16\n"
                       "Macro20Button\nMacro 20\nMacro11Button\nMy radio\nMacro11Command\nFA;\n");
        w->LoadPreferences();
        QCOMPARE(w->mCommandMacroButtonText.at(8), QStringLiteral("Macro 9"));
        QCOMPARE(w->mCommandMacroButtonText.at(9), QStringLiteral("Macro10"));
        QCOMPARE(w->mCommandMacroButtonText.at(15), QStringLiteral("Macro16"));
        QCOMPARE(w->mCommandMacroButtonText.at(19), QStringLiteral("Macro 20")); // never stored in the radio
        QCOMPARE(w->mCommandMacroButtonText.at(10), QStringLiteral("My radio"));
        QCOMPARE(w->mCommandMacroCommandText.at(10), QStringLiteral("FA;"));
        QCOMPARE(w->CommandMacroButton[9]->text(), QStringLiteral("Macro10"));
        // The user's own eight-character label is not cut unseen: the write refuses it.
        CommandMacroWin1* e = openEditor();
        QCOMPARE(e->MacroField[10]->text(), QStringLiteral("My radio"));
        const qint64 sent = SerialPortService::instance().BytesWritten();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages,
                 QStringList{"Macro Caption Length Error!\n\nCaption 11 is too long, must be no "
                             "longer than 7 characters"});
        QCOMPARE(SerialPortService::instance().BytesWritten(), sent); // nothing went to the line
    }

    // A preferences file can hold any character: the editor shows what it can store and
    // says so, and the core writer never sends the rest.
    void loadedTextIsShownAsStored() {
        w->mCommandMacroCommandText[5] = "FA" + Euro + ";";
        CommandMacroWin1* e = openEditor();
        QCOMPARE(e->MacroCommand[5]->text(), QStringLiteral("FA;"));
        QVERIFY(e->RefusedCharactersText->isVisible());
        QVERIFY(e->RefusedCharactersText->text().startsWith("Macro 6: Not taken: " + Euro));
        QVector<RadioMacros::Macro> macros(16);
        macros[5] = {QStringLiteral("OK"), "FA" + Euro + ";"};
        const RadioMacros::Result r = RadioMacros::WriteBlocks(macros, {});
        QVERIFY(r.failed.contains(5));
        QCOMPARE(record(5), QByteArray(128, '\0'));
    }

    // Preferences whose macros hold characters the radio cannot store: the editor names
    // every such macro with what it lost, by code and field, before anything is written;
    // Write to Z6 asks before it writes such a macro as shown, and Cancel sends nothing and
    // keeps the stored macros whole; the Command Tester's refusal of such a macro shows on
    // its tab. Once the user has edited them, the same button writes what the fields show
    // without asking.
    void loadedLossesAreNamed_data() {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<Named>("lost");    // in the editor
        QTest::addColumn<Named>("refused"); // by the Command Tester's buttons: the codes
        const QByteArray semicolon = "Macro1Command\nFA00014070000" + WideSemi.toUtf8() + "MD3;\n";
        QTest::newRow("one macro") << semicolon << Named{{1, "command U+FF1B"}} << Named{{1, "U+FF1B"}};
        QTest::newRow("two macros, a label among them")
            << semicolon + "Macro2Button\nCaf" + EAcute.toUtf8() + "\n"
            << Named{{1, "command U+FF1B"}, {2, "label U+00E9"}} << Named{{1, "U+FF1B"}};
        QTest::newRow("a blank the font shows as a blank")
            << "Macro1Command\nFA;" + QString(QChar(0xa0)).toUtf8() + "FB;\n"
            << Named{{1, "command U+00A0"}} << Named{{1, "U+00A0"}};
        QTest::newRow("three macros, as reported")
            << semicolon + "Macro2Command\nMD" + EAcute.toUtf8() + "3;\nMacro3Command\n" + AMacron.toUtf8() +
                   "FA;\n"
            << Named{{1, "command U+FF1B"}, {2, "command U+00E9"}, {3, "command U+0100"}}
            << Named{{1, "U+FF1B"}, {2, "U+00E9"}, {3, "U+0100"}};
        QTest::newRow("label and command of one macro, and one beyond the radio's sixteen")
            << "Macro16Button\nT" + Euro.toUtf8() + "\nMacro16Command\nFA;\tFB;" + Euro.toUtf8() +
                   "\nMacro20Command\nMD" + AMacron.toUtf8() + ";\n"
            << Named{{16, "label U+20AC, command U+0009 U+20AC"}, {20, "command U+0100"}}
            << Named{{16, "U+0009 U+20AC"}};
        QByteArray all;
        Named each, some;
        for (int n = 1; n <= 16; ++n) {
            all += "Macro" + QByteArray::number(n) + "Command\nFA;" + EAcute.toUtf8() + "\n";
            each.insert(n, "command U+00E9");
        }
        QTest::newRow("every macro the radio stores") << all << each << Named{{1, "U+00E9"}, {16, "U+00E9"}};
    }
    void loadedLossesAreNamed() {
        QFETCH(QByteArray, prefs);
        QFETCH(Named, lost);
        QFETCH(Named, refused);
        fx->writePrefs(prefs);
        w->LoadPreferences();
        // Reading the preferences sets the firmware status back to unknown: the radio on the line runs its
        // main firmware.
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        const QStringList storedLabels = w->mCommandMacroButtonText,
                          storedCommands = w->mCommandMacroCommandText;
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QLabel* line = e->RefusedCharactersText;
        QVERIFY(line->isVisible());
        const Named named = namedAsLost(line->text());
        QCOMPARE(named.keys(), lost.keys());
        // Only a list too long for the line names the numbers alone (the question names all).
        if (lost.size() < 16)
            QCOMPARE(named, lost);
        else
            QVERIFY2(named.first().isEmpty(), qPrintable(line->text()));
        QVERIFY2(line->text().contains(QLatin1String("Write to Z6 asks to write")), qPrintable(line->text()));
        // The whole line reads where it stands.
        const QRect needed =
            line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, line->text());
        QVERIFY2(line->contentsRect().contains(needed), qPrintable(line->text()));

        // Asked, by code and field, and answered Cancel: nothing is written.
        const qint64 sent = SerialPortService::instance().BytesWritten();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(SerialPortService::instance().BytesWritten(), sent);
        QCOMPARE(asked.size(), 1);
        const DialogRequest& q = asked.first();
        QCOMPARE(q.kind, DialogRequest::Question);
        QCOMPARE(q.buttons, QStringList({"Cancel", "Write as Shown"}));
        QVERIFY2(q.message.startsWith(QLatin1String("Macro Character Warning!")), qPrintable(q.message));
        QCOMPARE(losses(q.message), stored(lost));
        QVERIFY2(q.explanation.contains(QLatin1String("Cancel writes nothing")), qPrintable(q.explanation));
        QCOMPARE(radio->receivedBytes(), QByteArray()); // the write runs inside the click: none came
        // The copy the main window keeps (and the preferences file gets) is not cut either.
        QCOMPARE(w->mCommandMacroButtonText, storedLabels);
        QCOMPARE(w->mCommandMacroCommandText, storedCommands);
        QVERIFY(line->isVisible());

        QTest::mouseClick(e->CancelButton, Qt::LeftButton);
        MacroFixture::CloseEditor();
        w->TabPanel1->setCurrentIndex(4);
        for (auto it = refused.begin(); it != refused.end(); ++it) {
            QTest::mouseClick(w->CommandMacroButton[it.key() - 1], Qt::LeftButton);
            const QString prefix = QStringLiteral("Macro %1 not sent: Not taken: ").arg(it.key());
            const QStringList said =
                w->TesterTermField->toPlainText().split(QLatin1Char('\n')).filter(prefix);
            QCOMPARE(said.size(), 1);
            QCOMPARE(codes(said.first().section(QStringLiteral(" (the Z6"), 0, 0)), it.value());
            QVERIFY2(said.first().contains(QLatin1String(" in its command (")), qPrintable(said.first()));
        }
        QCOMPARE(radio->receivedBytes(), QByteArray()); // a button's send is written at once

        // The user edits each named macro of the sixteen: its name leaves the line, and the
        // write goes without a question.
        e = openEditor();
        QVERIFY(e);
        asked.clear();
        const QList<int> edited = stored(lost).keys();
        for (int n : edited) {
            e->MacroField[n - 1]->selectAll();
            QTest::keyClicks(e->MacroField[n - 1], QStringLiteral("M%1").arg(n));
            e->MacroCommand[n - 1]->selectAll();
            QTest::keyClicks(e->MacroCommand[n - 1], QStringLiteral("FA%1;").arg(n));
        }
        QLabel* after = e->RefusedCharactersText;
        QCOMPARE(namedAsLost(after->isVisible() ? after->text() : QString()).keys(),
                 stored(lost, false).keys());
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY(asked.isEmpty());
        for (int n : edited) {
            QCOMPARE(upTo0(record(n - 1).left(8)).trimmed(), QStringLiteral("M%1").arg(n).toLatin1());
            QCOMPARE(upTo0(record(n - 1).mid(8)), QStringLiteral("FA%1;").arg(n).toLatin1());
        }
    }

    // An owner who wants exactly what the fields show ("Caf" for a stored "Café") writes
    // it after the question, without retyping: the radio then holds the shown text, the
    // main window and its button keep it, and the line no longer names the macro. Cancel
    // writes nothing. On both transports.
    void writeAsShownAfterTheQuestion_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<bool>("yes");
        QTest::newRow("blocks, Write as Shown") << qint64(460) << true;
        QTest::newRow("blocks, Cancel") << qint64(460) << false;
        QTest::newRow("single bytes, Write as Shown") << qint64(382) << true;
        QTest::newRow("single bytes, Cancel") << qint64(382) << false;
    }
    void writeAsShownAfterTheQuestion() {
        QFETCH(qint64, revision);
        QFETCH(bool, yes);
        startRadio(revision);
        const QString cafe = "Caf" + EAcute, command = "FA;" + QString(QChar(0xa0)) + "FB;";
        fx->writePrefs("Macro2Button\n" + cafe.toUtf8() + "\nMacro2Command\n" + command.toUtf8() + "\n");
        w->LoadPreferences();
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = revision;
        const QByteArray before = record(1);
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->MacroField[1]->text(), QStringLiteral("Caf"));
        QCOMPARE(e->MacroCommand[1]->text(), QStringLiteral("FA;FB;"));
        QCOMPARE(namedAsLost(e->RefusedCharactersText->text()), Named({{2, "label U+00E9, command U+00A0"}}));
        answer = yes ? 1 : 0;
        radio->clearReceived();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(asked.size(), 1); // the question; a write that went through is told in the status log
        QCOMPARE(losses(asked.first().message), Named({{2, "label U+00E9, command U+00A0"}}));
        if (!yes) {
            QCOMPARE(radio->receivedBytes(), QByteArray());
            QCOMPARE(record(1), before);
            QCOMPARE(w->mCommandMacroButtonText.at(1), cafe);
            QCOMPARE(w->mCommandMacroCommandText.at(1), command);
            QVERIFY(e->RefusedCharactersText->isVisible());
            return;
        }
        QCOMPARE(upTo0(record(1).left(8)).trimmed(), QByteArray("CAF"));
        QCOMPARE(upTo0(record(1).mid(8)), QByteArray("FA;FB;"));
        // Every other macro as the defaults give it.
        QCOMPARE(upTo0(record(0).left(8)).trimmed(), QByteArray("MACRO 1"));
        QCOMPARE(w->mCommandMacroButtonText.at(1), QStringLiteral("Caf"));
        QCOMPARE(w->mCommandMacroCommandText.at(1), QStringLiteral("FA;FB;"));
        QCOMPARE(w->CommandMacroButton[1]->text(), QStringLiteral("Caf"));
        QVERIFY(e->RefusedCharactersText->isHidden());
        // Written now, the macro is the user's: a second write asks nothing.
        asked.clear();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY(std::none_of(asked.begin(), asked.end(),
                             [](const DialogRequest& r) { return r.kind == DialogRequest::Question; }));
    }

    // The Command Tester's button shows a macro's label as the editor's field shows it:
    // what the radio can store, from the preferences, after Save and after the editor's
    // write.
    void testerButtonShowsTheEditorsLabel_data() {
        QTest::addColumn<int>("macro");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Latin-1 letter") << 2 << "Caf" + EAcute << "Caf";
        QTest::newRow("full-width semicolon") << 5 << "A" + WideSemi + "B"
                                              << "AB";
        QTest::newRow("no-break space") << 7 << "A" + QString(QChar(0xa0)) + "B"
                                        << "AB";
        QTest::newRow("plain") << 3 << "FT8"
                               << "FT8";
        QTest::newRow("beyond the radio's sixteen") << 20 << "T" + Euro << "T";
    }
    void testerButtonShowsTheEditorsLabel() {
        QFETCH(int, macro);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        fx->writePrefs(QStringLiteral("Macro%1Button\n%2\n").arg(macro).arg(label).toUtf8());
        w->LoadPreferences();
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_AdvancedMode = true; // macros 17-32 shown in the editor
        QPushButton* button = w->CommandMacroButton[macro - 1];
        QCOMPARE(button->text(), shown);
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->MacroField[macro - 1]->text(), button->text());
        QTest::mouseClick(e->SaveButton, Qt::LeftButton); // unedited: the stored label stays
        QCOMPARE(w->mCommandMacroButtonText.at(macro - 1), label);
        QCOMPARE(button->text(), shown);
    }

    // A record the radio holds with bytes a macro cannot hold: "Read from Z6" names each
    // such macro by code and field, and the write asks before it writes it as shown.
    void readLossesAreNamed() {
        radio->withRadio([](SimRadio& r) {
            const QByteArray label = "AB\xe9", text = "FA;\x1b"
                                                      "FB;";
            for (int k = 0; k < label.size(); ++k)
                r.eeprom[117][128 + k] = quint8(label[k]); // macro 2's label
            for (int k = 0; k < text.size(); ++k)
                r.eeprom[119][8 + k] = quint8(text[k]); // macro 5's text
        });
        CommandMacroWin1* e = openEditor();
        QVERIFY(e);
        QVERIFY(e->RefusedCharactersText->isHidden());
        QTest::mouseClick(e->LoadMacrosButton, Qt::LeftButton);
        QVERIFY2(fx->messages.isEmpty(), qPrintable(fx->messages.join('\n')));
        QCOMPARE(e->MacroField[1]->text(), QStringLiteral("AB"));
        QCOMPARE(e->MacroCommand[4]->text(), QStringLiteral("FA;FB;"));
        const Named lost{{2, "label U+00E9"}, {5, "command U+001B"}};
        QCOMPARE(namedAsLost(e->RefusedCharactersText->text()), lost);
        radio->clearReceived();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(losses(asked.first().message), lost);
        QCOMPARE(radio->receivedBytes(), QByteArray());
    }
};

QTEST_MAIN(TestMacroText)
#include "tst_macrotext.moc"
