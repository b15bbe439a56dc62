#pragma once
// What the wizard's window and its pages share of the layout: a label placed and sized as
// the layout's 72 dpi points make it, and the warning under each Calibrate button's text.

#include <QString>

class QLabel;
class QWidget;

namespace RFWizardLayout {
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h, int pt = 0,
              bool bold = false);
extern const QString DoNotChange;
// The generator page's two paragraphs: TX TEST confirmed (shown only then), and what to
// connect.
extern const QString TxTestPlaced, ConnectSource;
// The sub receiver's generator page.
extern const QString SubGeneratorText;
} // namespace RFWizardLayout
