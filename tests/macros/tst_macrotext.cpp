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

namespace {
const QString Euro = QString(QChar(0x20ac));
const QString AMacron = QString(QChar(0x100));   // its low 8 bits are 0: the record's end
const QString WideSemi = QString(QChar(0xff1b)); // its low 8 bits are ESC
const QString EAcute = QString(QChar(0xe9));

using Named = QMap<int, QString>; // macro number: the characters named

// The macros the editor's line names as having lost characters on loading, each with the
// characters it names ("Macro 1: Not taken: X, macro 3: Y (the Z6 ..."), or with none when
// a long list names only the numbers ("Macros 1, 3 lost characters ...").
Named namedAsLost(const QString& line) {
    Named out;
    const QRegularExpression brief(QStringLiteral("^Macros? ([0-9, ]+) lost characters"));
    if (const QRegularExpressionMatch m = brief.match(line); m.hasMatch()) {
        for (const QString& n : m.captured(1).split(QStringLiteral(", ")))
            out.insert(n.toInt(), QString());
        return out;
    }
    const QString first = line.section(QLatin1Char('('), 0, 0);
    const QRegularExpression re(QStringLiteral("[Mm]acro (\\d+): (?:Not taken: )?([^, ]+)"));
    for (auto it = re.globalMatch(first); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1).toInt(), m.captured(2));
    }
    return out;
}

// The macros a refused write names: "... loaded: 1 (X), 3 (Y). ...".
Named namedInRefusal(const QString& message) {
    Named out;
    const QRegularExpression re(QStringLiteral("(\\d+) \\(([^)]+)\\)"));
    for (auto it = re.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.insert(m.captured(1).toInt(), m.captured(2));
    }
    return out;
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

    // Every way into every field: the field keeps only what the radio stores, and one line
    // names what was not taken.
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
        QVERIFY2(said.contains(QStringLiteral("Not taken: ") + refused), qPrintable(said));
        QVERIFY(said.contains(QLatin1String("plain ASCII")));
        if (line)
            QVERIFY(said.startsWith(QLatin1String("Macro 4: ")));
    }

    // A typed command in the tester reaches the radio as the field shows it.
    void testerSendsWhatItShows() {
        w->TabPanel1->setCurrentIndex(4);
        type(w->TesterField, "FA" + Euro + "00007000000");
        QTest::keyClick(w->TesterField, Qt::Key_Semicolon);
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray("FA00007000000;"));
    }

    // A command an earlier version kept with such characters is not sent at all, and the
    // tab says why.
    void macroButtonWithUnstorableCommand() {
        w->TabPanel1->setCurrentIndex(4);
        w->mCommandMacroCommandText[2] = "FA" + WideSemi;
        QTest::mouseClick(w->CommandMacroButton[2], Qt::LeftButton);
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());
        QVERIFY2(Globals::m_StatusMsg.startsWith("Macro 3 not sent: Not taken: " + WideSemi),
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
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages,
                 QStringList{"Macro Caption Length Error!\n\nCaption 11 is too long, must be no "
                             "longer than 7 characters"});
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());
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
    // every such macro with what it lost, before anything is written; Write to Z6 refuses
    // while a loss stands, sends nothing and keeps the stored macros whole; the Command
    // Tester's refusal of such a macro shows on its tab. Once the user has edited them,
    // the same button writes what the fields show.
    void loadedLossesAreNamed_data() {
        QTest::addColumn<QByteArray>("prefs");
        QTest::addColumn<Named>("lost");    // in the editor
        QTest::addColumn<Named>("refused"); // by the Command Tester's buttons
        const QByteArray semicolon = "Macro1Command\nFA00014070000" + WideSemi.toUtf8() + "MD3;\n";
        QTest::newRow("one macro") << semicolon << Named{{1, WideSemi}} << Named{{1, WideSemi}};
        QTest::newRow("two macros, a label among them")
            << semicolon + "Macro2Button\nCaf" + EAcute.toUtf8() + "\n"
            << Named{{1, WideSemi}, {2, EAcute}} << Named{{1, WideSemi}};
        QTest::newRow("three macros, as reported") << semicolon + "Macro2Command\nMD" + EAcute.toUtf8() +
                                                          "3;\nMacro3Command\n" + AMacron.toUtf8() + "FA;\n"
                                                   << Named{{1, WideSemi}, {2, EAcute}, {3, AMacron}}
                                                   << Named{{1, WideSemi}, {2, EAcute}, {3, AMacron}};
        QTest::newRow("label and command of one macro, and one beyond the radio's sixteen")
            << "Macro16Button\nT" + Euro.toUtf8() + "\nMacro16Command\nFA;\tFB;" + Euro.toUtf8() +
                   "\nMacro20Command\nMD" + AMacron.toUtf8() + ";\n"
            << Named{{16, Euro + "U+0009"}, {20, AMacron}} << Named{{16, "U+0009" + Euro}};
        QByteArray all;
        Named each;
        for (int n = 1; n <= 16; ++n) {
            all += "Macro" + QByteArray::number(n) + "Command\nFA;" + EAcute.toUtf8() + "\n";
            each.insert(n, EAcute);
        }
        QTest::newRow("every macro the radio stores") << all << each << Named{{1, EAcute}, {16, EAcute}};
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
        if (!named.first().isEmpty()) // a long list names the numbers only
            QCOMPARE(named, lost);
        QVERIFY2(line->text().contains(QLatin1String("before Write to Z6")), qPrintable(line->text()));
        // The whole line reads where it stands.
        const QRect needed =
            line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, line->text());
        QVERIFY2(line->contentsRect().contains(needed), qPrintable(line->text()));

        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages.size(), 1);
        QVERIFY2(fx->messages.first().startsWith(QLatin1String("Macro Character Error!")),
                 qPrintable(fx->messages.first()));
        QCOMPARE(namedInRefusal(fx->messages.first()), stored(lost));
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());
        // The copy the main window keeps (and the preferences file gets) is not cut either.
        QCOMPARE(w->mCommandMacroButtonText, storedLabels);
        QCOMPARE(w->mCommandMacroCommandText, storedCommands);

        QTest::mouseClick(e->CancelButton, Qt::LeftButton);
        MacroFixture::CloseEditor();
        w->TabPanel1->setCurrentIndex(4);
        for (auto it = refused.begin(); it != refused.end(); ++it) {
            QTest::mouseClick(w->CommandMacroButton[it.key() - 1], Qt::LeftButton);
            const QString said =
                QStringLiteral("Macro %1 not sent: Not taken: %2").arg(it.key()).arg(it.value());
            QVERIFY2(w->TesterTermField->toPlainText().contains(said),
                     qPrintable(w->TesterTermField->toPlainText()));
        }
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());

        // The user edits each named macro of the sixteen: its name leaves the line, and the
        // write goes.
        e = openEditor();
        QVERIFY(e);
        fx->messages.clear();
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
        QVERIFY2(fx->messages.isEmpty(), qPrintable(fx->messages.join('\n')));
        for (int n : edited) {
            QCOMPARE(upTo0(record(n - 1).left(8)).trimmed(), QStringLiteral("M%1").arg(n).toLatin1());
            QCOMPARE(upTo0(record(n - 1).mid(8)), QStringLiteral("FA%1;").arg(n).toLatin1());
        }
    }

    // A record the radio holds with bytes a macro cannot hold: "Read from Z6" names each
    // such macro, and the write refuses it until the user has edited it.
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
        const Named lost{{2, EAcute}, {5, QStringLiteral("U+001B")}};
        QCOMPARE(namedAsLost(e->RefusedCharactersText->text()), lost);
        radio->clearReceived();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(namedInRefusal(fx->messages.first()), lost);
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());
    }
};

QTEST_MAIN(TestMacroText)
#include "tst_macrotext.moc"
