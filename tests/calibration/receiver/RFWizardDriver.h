#pragma once
// Presses the RF gain wizard's buttons as a user does: a button that is off fails the test
// instead of being clicked in vain.

#include "calibration/receiver/RFWizard.h"

#include <QPushButton>
#include <QTest>

namespace RFWizardDriver {
inline void click(QPushButton* b) {
    QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}
// Next until the wizard shows `page` (at most as many presses as it has pages).
inline void nextTo(RFWizard& w, int page) {
    for (int i = 0; i < 14 && w.page() != page; ++i)
        click(w.NextButton);
    QCOMPARE(w.page(), page);
}
} // namespace RFWizardDriver
