// The terminal's preferences: its 16 memories per data mode (labels and texts), the data
// mode, the idle time-out and the panes' font. Read in the main window's start-up and
// stored when it closes, at their places in the file's key order.

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "mainwindow/Window1.h"
#include "terminal/IdleTimeout.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QRadioButton>

#include <QSignalBlocker>

namespace {
using namespace EasyPrefs;

// One run of 16 keys and the list that holds its values. The list is a pointer to member, resolved
// with this->*, so loading and storing walk the same table and cannot disagree on names or order.
struct Family {
    const char* prefix;
    const char* kind; // "Button" or "Command"
    QStringList Window1::*array;
};

// "CW1Button".."CW16Button", "CW1Command".."CW16Command", then RTTY and PSK alike.
const Family kMemories[] = {
    {"CW", "Button", &Window1::mCWmemoriesButtonText},
    {"CW", "Command", &Window1::mCWmemoriesCommandText},
    {"RTTY", "Button", &Window1::mRTTYmemoriesButtonText},
    {"RTTY", "Command", &Window1::mRTTYmemoriesCommandText},
    {"PSK", "Button", &Window1::mPSKmemoriesButtonText},
    {"PSK", "Command", &Window1::mPSKmemoriesCommandText},
};

// Here n counts from 1, as in the file, while the lists count from 0: "CW3Button" belongs to entry
// 2.
QString key(const Family& f, int n) {
    return QString::fromLatin1(f.prefix) + QString::number(n) + QString::fromLatin1(f.kind);
}

QString fallback(const Family& f, int n) {
    return QLatin1String(f.kind) == QLatin1String("Button") ? QStringLiteral("Macro %1").arg(n) : QString();
}
} // namespace

// Clearing first means a repeated load replaces the entries instead of adding to them; each list
// ends up with exactly 16.
void Window1::LoadTerminalMemories() {
    for (const Family& f : kMemories) {
        QStringList& array = this->*f.array;
        array.clear();
        for (int n = 1; n <= 16; ++n)
            array.append(GetPrefString(key(f, n), fallback(f, n)));
    }
}

// Writes all 16 keys whatever the length of the list: missing entries are stored as their
// fallback, and entries past the sixteenth are not written.
void Window1::StoreTerminalMemories() {
    for (const Family& f : kMemories) {
        const QStringList& array = this->*f.array;
        for (int n = 1; n <= 16; ++n)
            SetPrefString(key(f, n), n - 1 < array.size() ? array.at(n - 1) : fallback(f, n));
    }
}

// Needs the controls from CreateTerminalPage, since it reads and sets both panes and the mode
// buttons.
void Window1::LoadTerminalSettings() {
    m_DataMode = GetPrefNumber(QStringLiteral("DataMode"), 0);
    Terminal::m_dwIdleTimeout =
        IdleTimeout::FromPreference(GetPrefNumber(QStringLiteral("IdleTimeout"), 3000));
    Terminal::m_termStyle = GetPrefString(QStringLiteral("TermStyle"), QStringLiteral("Regular"));

    QFont font = OutputText->font();
    font.setFamily(GetPrefString(QStringLiteral("TermFont"), QStringLiteral("System")));
    const qint64 size = GetPrefNumber(QStringLiteral("TermSize"), 13);
    // A size outside 1 to 999 leaves the pane's present size alone; QFont accepts only point sizes
    // above zero.
    if (size > 0 && size < 1000)
        font.setPointSizeF(static_cast<float>(size));
    const QString style = Terminal::m_termStyle;
    auto is = [&style](const char* name) {
        return style.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    // A style that matches none of the four names leaves weight and slant as they were, and
    // m_termStyle still keeps its text for the next store.
    if (is("Regular")) {
        font.setBold(false);
        font.setItalic(false);
    } else if (is("Bold")) {
        font.setBold(true);
        font.setItalic(false);
    } else if (is("Italic")) {
        font.setBold(false);
        font.setItalic(true);
    } else if (is("Bold Italic")) {
        font.setBold(true);
        font.setItalic(true);
    }
    OutputText->setFont(font);
    InputText->setFont(font);

    // The mode buttons' own handlers stay idle here: set what they would.
    const QSignalBlocker cw(CWButton), rtty(RTTYButton), psk(PSKButton);
    // The blockers last until the function returns. They stop only the signals: the radio buttons
    // still uncheck each other. A mode that is neither CW nor RTTY checks PSK.
    if (m_DataMode == Terminal::CW)
        CWButton->setChecked(true);
    else if (m_DataMode == Terminal::RTTY)
        RTTYButton->setChecked(true);
    else
        PSKButton->setChecked(true);
    CWModeText->setVisible(m_DataMode == Terminal::CW);
    ShowMemoryCaptions(m_DataMode);
}

// Family and size are read back from OutputText, as both panes are given the same font on loading.
// The size is stored whole, so 12.5 becomes 12; a font sized in pixels reports -1, which the range
// check on loading passes over.
void Window1::StoreTerminalSettings() {
    SetPrefNumber(QStringLiteral("DataMode"), m_DataMode);
    SetPrefNumber(QStringLiteral("IdleTimeout"), static_cast<qint64>(Terminal::m_dwIdleTimeout));
    SetPrefString(QStringLiteral("TermStyle"), Terminal::m_termStyle);
    SetPrefString(QStringLiteral("TermFont"), OutputText->font().family());
    SetPrefNumber(QStringLiteral("TermSize"), static_cast<qint64>(OutputText->font().pointSizeF()));
}
