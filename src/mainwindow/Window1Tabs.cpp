// Tab switching: the tab is recorded for the receive routing and the preferences, the
// terminal starts on the Terminal tab and stops when that tab is left (its part is the
// terminal's: terminal/Window1Terminal.cpp), the command tester follows the firmware status and the advanced
// mode; and the window's Control-key shortcuts of the Firmware and Command Tester tabs.

#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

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
    if (m_TerminalActive && v != 5)
        Terminal_DropPoll(); // the terminal's own poll does not hold the way out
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

    // The terminal's part runs under the guard taken above.
    if (v == 5)
        Terminal_Enter();
    else if (m_TerminalActive)
        Terminal_Leave(v);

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
