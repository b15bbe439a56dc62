#include "app/Dialogs.h"

#include "app/UserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {

void install() {
    UserDialogs::setHandler([](const DialogRequest& r) -> int {
        QMessageBox box(QApplication::activeWindow());
        box.setText(r.message);
        if (!r.title.isEmpty())
            box.setWindowTitle(r.title);
        if (!r.explanation.isEmpty())
            box.setInformativeText(r.explanation);
        QList<QAbstractButton*> buttons;
        if (r.buttons.isEmpty()) {
            buttons << box.addButton(QMessageBox::Ok);
        } else {
            for (const QString& caption : r.buttons)
                buttons << box.addButton(caption, QMessageBox::ActionRole);
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        }
        box.setIcon(r.kind == DialogRequest::Question ? QMessageBox::Question : QMessageBox::NoIcon);
        box.exec();
        return buttons.indexOf(box.clickedButton());
    });
}

} // namespace Dialogs
