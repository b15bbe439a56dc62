// The Calibration tab's transmitter gain buttons: the wizard and the summary viewer.

#include "app/TextFileDisplayWindow.h"
#include "app/UserDialogs.h"
#include "calibration/transmitter/TxGainSummary.h"
#include "calibration/transmitter/WizardWindow1.h"
#include "mainwindow/Window1.h"

#include <QFileInfo>
#include <QPlainTextEdit>

void Window1::CalibrateButton_Action() {
    // The guard is held for as long as the wizard is open: its engine's exchanges run
    // from its own timer, and nothing else may talk to the radio meanwhile.
    RunRadioTool(QStringLiteral("Transmitter gain calibration"), [this] {
        WizardWindow1::Hooks hooks;
        hooks.enableCalibrateButton = [this] { CalibrateButton->setEnabled(true); };
        hooks.summaryWritten = [this] { TxGainSummaryButton->setEnabled(TxGainSummaryAvailable()); };
        WizardWindow1 wizard(this, hooks);
        if (wizard.Event_Open())
            ExecDialog(&wizard);
    });
}

bool Window1::TxGainSummaryAvailable() {
    const QString path = TxGainSummary::Path();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void Window1::TxGainSummaryButton_Action() {
    const QString path = TxGainSummary::Path();
    if (path.isEmpty())
        return; // no folder yet: the path names no file
    RunModalWindow([this, &path] {
        const TxGainSummary::ViewText view = TxGainSummary::ReadForView(path);
        const QString name = TxGainSummary::FileName(Globals::m_SerialNumber);
        if (view.status == TxGainSummary::ViewText::NotFound) {
            UserDialogs::MsgBox(QStringLiteral("ERROR: File not found! (") + name);
            return;
        }
        if (view.status == TxGainSummary::ViewText::TooLarge) {
            UserDialogs::MsgBox(TxGainSummary::TooLargeMessage(name, view.size));
            return;
        }
        TextFileDisplayWindow* w = TextFileDisplayWindow::instance();
        w->setWindowTitle(QStringLiteral("Tx Gain Calibration Summary"));
        w->EditField1->setPlainText(view.text);
        ExecDialog(w);
    });
}
