// The Terminal tab's tool windows: the memory editor of the mode chosen on the tab, and
// the options dialog (with its font panel). Both open without blocking the main window.

#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalTools.h"

#include <QLabel>
#include <QRadioButton>

void Window1::EditMemoriesButton_Action() {
    // An open editor keeps the set it loaded: it is only brought forward.
    if (CommandMacroWin::instance()) {
        CommandMacroWin::open(this, {}, QString(), nullptr);
        return;
    }
    int set = 2;
    QString title = QStringLiteral("Edit RTTY Memories");
    if (CWButton->isChecked()) {
        set = 1;
        title = QStringLiteral("Edit CW Memories");
    } else if (PSKButton->isChecked()) {
        set = 3;
        title = QStringLiteral("Edit PSK31 Memories");
    }
    m_editmode = set;
    auto arrays = [this](int s) -> std::pair<QStringList*, QStringList*> {
        if (s == 1)
            return {&mCWmemoriesButtonText, &mCWmemoriesCommandText};
        if (s == 3)
            return {&mPSKmemoriesButtonText, &mPSKmemoriesCommandText};
        return {&mRTTYmemoriesButtonText, &mRTTYmemoriesCommandText};
    };
    const auto [labels, texts] = arrays(set);
    CommandMacroWin* editor = CommandMacroWin::open(
        this, {set, *labels, *texts}, title, [this, arrays](const CommandMacroWin::Memories& m) {
            const auto [savedLabels, savedTexts] = arrays(m.editmode);
            *savedLabels = m.labels;
            *savedTexts = m.texts;
            // The buttons show the saved labels only while their mode is the tab's.
            if (m_DataMode == m.editmode - 1)
                ShowMemoryCaptions(m_DataMode);
        });
    FitTextToWidth(editor->Label1, editor->Label1->width()); // 16 points may not fit this desktop's font
    editor->move(pos() + QPoint(3, 80));
}

void Window1::OptionsButton_Action() {
    termOptionsWin::open(this, {OutputText, InputText});
}
