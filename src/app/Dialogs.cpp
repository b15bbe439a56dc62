#include "app/Dialogs.h"

#include "app/MessageDialogs.h"
#include "app/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Dialogs {

void install() {
    UserDialogs::setHandler([](const DialogRequest& r) -> int {
        int pressed = -1;
        if (MessageDialogs::Exec(r, pressed))
            return pressed;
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
        box.setIcon(r.kind == DialogRequest::Question  ? QMessageBox::Question
                    : r.kind == DialogRequest::Caution ? QMessageBox::Warning
                                                       : QMessageBox::NoIcon);
        box.exec();
        return buttons.indexOf(box.clickedButton());
    });
    UserDialogs::setFileHandler([](const FileRequest& r) -> QString {
        QWidget* parent = QApplication::activeWindow();
        if (r.kind == FileRequest::Save) {
            const QString start =
                r.suggestedName.isEmpty() ? r.folder : QDir(r.folder).filePath(r.suggestedName);
            return QFileDialog::getSaveFileName(parent, r.title, start, QString(), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
        }
        return QFileDialog::getOpenFileName(parent, r.title, r.folder);
    });
}

} // namespace Dialogs
