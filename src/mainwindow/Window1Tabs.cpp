// Tab switching: the tab is recorded for the receive routing and the preferences, the
// radio goes into terminal mode on the Terminal tab and out of it when that tab is
// left, the command tester follows the firmware status and the advanced mode; and the
// window's Control-key shortcuts of the Firmware and Command Tester tabs.

#include "app/Revisions.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <optional>

namespace {
// From this MCU revision the terminal polls the radio's text buffer with "TB;".
constexpr qint64 kTextBufferRevision = Revisions::TextBuffer;
// After "TT0;" the radio may still send terminal text that was under way: it comes within
// a round trip (the first byte) and then without pauses.
constexpr int kLateTextFirstMs = 100;
constexpr int kLateTextQuietMs = 30;
constexpr int kLateTextMaxMs = 1000;

bool radioInMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}
} // namespace

void Window1::TabPanel1_Change() {
    const int v = TabPanel1->currentIndex();
    // Entering or leaving terminal mode talks to the radio, and the two radio tabs hand
    // what the radio sends to their pages: none of that may start while another exchange
    // holds the line. A refused change is undone, so the page shown and the receive
    // routing stay those of the tab before.
    std::optional<RadioGuard> guard;
    if (v == 4 || v == 5 || m_TerminalActive) {
        guard.emplace(v == 5   ? QStringLiteral("Terminal")
                      : v == 4 ? QStringLiteral("Command tester")
                               : QStringLiteral("Leaving the terminal"));
        if (!*guard) {
            const QSignalBlocker keep(TabPanel1);
            TabPanel1->setCurrentIndex(static_cast<int>(Globals::m_TabPanel));
            return;
        }
    }
    Globals::m_TabPanel = v;

    if (v == 5) {
        if (radioInMain()) {
            Terminal::m_fCommunicating = true;
            DisplayStatus->setText(QStringLiteral("Ready"));
            DisplayStatus->show();
            m_TerminalActive = true;
            Terminal::m_cchConsecutiveUnmatched = 0;
            Terminal_SetXmitAllowed(false);
            if (Globals::m_dwMcuRevision >= kTextBufferRevision) {
                Serial1.Write(QByteArrayLiteral("AI0;"));
                TerminalTBtimer->setSingleShot(false);
                TerminalTBtimer->start();
            } else {
                Serial1.Write(QByteArrayLiteral("TT1;AI0;"));
            }
            Terminal_EnableControls(true);
            Terminal_InitializeTerminal();
            TerminalTimer->setSingleShot(false);
            TerminalTimer->start();
            TerminalKeyboardTimer->setSingleShot(false);
            TerminalKeyboardTimer->start();
        } else {
            Terminal_EnableControls(false);
        }
    } else if (m_TerminalActive) {
        // A transmission still running would go on without its terminal: end it first.
        Terminal_StopIfTransmitting();
        m_TerminalActive = false;
        if (Globals::m_dwMcuRevision < kTextBufferRevision) {
            Serial1.Write(QByteArrayLiteral("TT0;"));
            Serial1.XmitWait();
            // The radio may still send some terminal text: it is let arrive until the line
            // is quiet, then shown in the tester when that is the new tab, else dropped.
            QElapsedTimer t;
            t.start();
            if (Serial1.BytesAvailable() > 0 || Serial1.WaitForData(kLateTextFirstMs))
                while (t.elapsed() < kLateTextMaxMs && Serial1.WaitForData(kLateTextQuietMs)) {
                }
            if (v == 4 && !mEditingMacros)
                Tester_DataAvailable();
            else
                Serial1.ReadAll();
        } else {
            TerminalTBtimer->stop();
        }
        TerminalTimer->stop();
        TerminalKeyboardTimer->stop();
        DisplayStatus->hide();
    }

    if (v == 4) {
        const bool main = radioInMain();
        for (IndexedButton* b : CommandMacroButton)
            b->setEnabled(main);
        ApplyTesterLayout(Globals::m_AdvancedMode);
        EditMacrosButton->setEnabled(main);
        ClearTextButton->setEnabled(main);
        TesterField->setEnabled(main);
        if (main)
            TesterField->setFocus();
    } else if (v == 1) {
        StatusField->setFocus();
    }
}

bool Window1::Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier))
        return false;
    const QString k = key.toLower();
    QTextEdit* field = Globals::m_TabPanel == 1   ? StatusField
                       : Globals::m_TabPanel == 4 ? TesterTermField
                                                  : nullptr;
    if (!field)
        return false;
    QTextCursor c = field->textCursor();
    auto copySelection = [&c] {
        // An empty selection leaves the clipboard as it was.
        if (c.hasSelection())
            QApplication::clipboard()->setText(
                c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    };
    if (k == QLatin1String("a")) {
        field->selectAll();
    } else if (k == QLatin1String("c")) {
        copySelection();
    } else if (k == QLatin1String("x")) {
        copySelection();
        if (c.hasSelection()) {
            c.removeSelectedText();
            field->setTextCursor(c);
        }
    } else if (k == QLatin1String("=") && Globals::m_TabPanel == 1) {
        DataTableCheck->setVisible(DataTableCheck->isHidden());
    }
    return false;
}

// Reaches the window only when the focused control did not take the key itself, so a
// chord that a text area already acted on is not acted on a second time.
void Window1::keyPressEvent(QKeyEvent* e) {
    QString key = e->text();
    if (key.isEmpty() || key.at(0).unicode() < 32)
        key = QKeySequence(e->key()).toString();
    Event_KeyDown(key, e->modifiers());
    QMainWindow::keyPressEvent(e);
}
