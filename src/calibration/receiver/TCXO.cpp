/*
 * Builds a fixed-size form with two columns of temperature rows, each with a ppm field, above a
 * row of buttons. Positions are set by hand in window coordinates: children of the group box go
 * through inBox, while the buttons belong to the dialog itself and use theirs unshifted. One row
 * number, 0 to 18, ties a temperature label to its field and to that field's place in freqDelta.
 * Each widget has a Qt parent, so destroying the dialog frees them all.
 */
#include "calibration/receiver/TCXO.h"

#include "app/HelpEngine.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

FreqDelta::FreqDelta(int index, QWidget* parent) : QLineEdit(parent), m_index(index) {
    setObjectName(QStringLiteral("FreqDelta%1").arg(index));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

namespace {

// Controls inside the group box are placed in window coordinates.
QPoint inBox(int x, int y) {
    // The offset is the group box's own corner, (20, 14), and must change with GroupBox1's
    // geometry: window (310, 42) becomes (290, 28) inside the box.
    return QPoint(x - 20, y - 14);
}

QLabel* label(QWidget* box, const QString& text, int x, int y, int w, int h,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(text, box);
    l->setGeometry(QRect(inBox(x, y), QSize(w, h)));
    l->setAlignment(align);
    return l;
}

} // namespace

TCXO::TCXO(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TCXO"));
    setWindowTitle(QStringLiteral("Enter TCXO Calibration Data"));
    // With CustomizeWindowHint only the listed title bar parts are asked for, so there is no
    // maximize button on a window whose size is fixed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setFixedSize(436, 580);

    GroupBox1 = new QGroupBox(QStringLiteral("Enter PPM Values"), this);
    GroupBox1->setGeometry(20, 14, 396, 521);
    label(GroupBox1, QStringLiteral("Oscillator Frequency (Hz):"), 138, 43, 168, 20);
    OscFreq = new QLineEdit(QStringLiteral("49380000"), GroupBox1);
    OscFreq->setObjectName(QStringLiteral("OscFreq"));
    OscFreq->setGeometry(QRect(inBox(310, 42), QSize(80, 22)));
    label(GroupBox1, QStringLiteral("* 25 C data may appear twice on printed sheet"), 32, 68, 334, 20);
    label(GroupBox1, QStringLiteral("Temp"), 42, 100, 52, 20);
    label(GroupBox1, QStringLiteral("Temp"), 254, 100, 52, 20);
    label(GroupBox1, QStringLiteral("Frequency\nDelta (ppm)"), 88, 100, 100, 34, Qt::AlignCenter);
    label(GroupBox1, QStringLiteral("Frequency\nDelta (ppm)"), 300, 100, 100, 34, Qt::AlignCenter);

    // Both columns share these tops: rows 0 to 9 use them all on the left, rows 10 to 18 the first
    // nine on the right.
    static const int rowTops[10] = {140, 176, 212, 248, 285, 321, 357, 393, 429, 465};
    auto rowLabel = [this](int i) {
        // Row 0 gives -20, row 9 gives 25 (starred to match the note above the columns), row 10
        // gives 30 and row 18 gives 70.
        const int temp = -20 + 5 * i;
        const bool left = i < 10;
        const QString text = temp == 25 ? QStringLiteral("* 25") : QString::number(temp);
        label(GroupBox1, text, left ? 32 : 245, rowTops[left ? i : i - 10], 34, 20,
              Qt::AlignRight | Qt::AlignVCenter);
    };
    for (int i = 0; i < 10; ++i)
        rowLabel(i);
    UseDataCheck = new QCheckBox(QStringLiteral("Allow Z6 to Use Calibration Data"), GroupBox1);
    UseDataCheck->setObjectName(QStringLiteral("UseDataCheck"));
    UseDataCheck->setGeometry(QRect(inBox(42, 503), QSize(238, 20)));
    for (int i = 10; i < 19; ++i)
        rowLabel(i);
    // Fields are appended in row order, so freqDelta[i] has index i; the tab chain below needs all
    // 19 to exist.
    for (int i = 0; i < 19; ++i) {
        auto* f = new FreqDelta(i, GroupBox1);
        const bool left = i < 10;
        f->setGeometry(QRect(inBox(left ? 98 : 310, rowTops[left ? i : i - 10]), QSize(80, 22)));
        freqDelta << f;
    }
    // The focus follows the creation order: the check box comes before the fields.
    setTabOrder(OscFreq, UseDataCheck);
    setTabOrder(UseDataCheck, freqDelta[0]);
    for (int i = 0; i + 1 < 19; ++i)
        setTabOrder(freqDelta[i], freqDelta[i + 1]);

    auto button = [this](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 547, 60, 22);
        // Without focus the buttons stay out of the tab chain, and with autoDefault off, Enter in
        // a field does not press one of them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        return b;
    };
    HelpButton = button("HelpButton", QStringLiteral("Help"), 356);
    ApplyButton = button("ApplyButton", QStringLiteral("Apply"), 284);
    CancelButton = button("CancelButton", QStringLiteral("Cancel"), 212);
    OKButton = button("OKButton", QStringLiteral("OK"), 140);
    connect(HelpButton, &QPushButton::clicked, this, &TCXO::HelpButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &TCXO::CancelButton_Action);
    connect(OKButton, &QPushButton::clicked, this, &TCXO::OKButton_Action);
    // Apply has no action: the form stores nothing.
    OscFreq->setFocus();
}

void TCXO::HelpButton_Action() {
    HelpEngine::RunPage(QStringLiteral("Tcxo.htm"));
}
