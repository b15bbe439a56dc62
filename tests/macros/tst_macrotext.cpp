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
#include <QSet>
#include <QTest>

namespace {
const QString Euro = QString(QChar(0x20ac));
const QString AMacron = QString(QChar(0x100));   // its low 8 bits are 0: the record's end
const QString WideSemi = QString(QChar(0xff1b)); // its low 8 bits are ESC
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

    // A command an earlier version kept with such characters is not sent at all.
    void macroButtonWithUnstorableCommand() {
        w->TabPanel1->setCurrentIndex(4);
        w->mCommandMacroCommandText[2] = "FA" + WideSemi;
        QTest::mouseClick(w->CommandMacroButton[2], Qt::LeftButton);
        QTest::qWait(60);
        QCOMPARE(radio->receivedBytes(), QByteArray());
        QVERIFY2(Globals::m_StatusMsg.startsWith("Macro 3 not sent: Not taken: " + WideSemi),
                 qPrintable(Globals::m_StatusMsg));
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
};

QTEST_MAIN(TestMacroText)
#include "tst_macrotext.moc"
