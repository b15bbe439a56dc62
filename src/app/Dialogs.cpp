/*
 * Connects UserDialogs to real Qt boxes by installing one handler for messages and one for files.
 * A message that does not wait becomes a non-modal notice, and the handler returns -1 at once. One
 * that waits is offered to MessageDialogs::Exec() first and otherwise shown in a plain message
 * box, whose pressed button is returned as an index. A file request returns the chosen path, or an
 * empty string when cancelled. g_noticeBoxes lives between calls, so a later request can find the
 * notice it should change.
 */
#include "app/Dialogs.h"

#include "app/FileDialogSize.h"
#include "app/MessageDialogs.h"
#include "app/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace Dialogs {
namespace {
// The notice boxes on screen, by their number: a request with a shown number changes its
// box instead of opening another.
std::map<int, QPointer<QMessageBox>> g_noticeBoxes;

QMessageBox::Icon noticeIcon(const DialogRequest& r) {
    return r.kind == DialogRequest::Message ? QMessageBox::NoIcon : QMessageBox::Warning;
}
} // namespace

void install() {
    UserDialogs::setHandler([](const DialogRequest& r) -> int {
        int pressed = -1;
        if (!r.waits) {
            // A notice: the box stays up on its own while the caller goes on.
            if (const auto it = g_noticeBoxes.find(r.notice); it != g_noticeBoxes.end() && it->second) {
                // Its text changes where the owner may be reading it; it keeps its place.
                QMessageBox* shown = it->second;
                // Only the icon and the texts change. The explanation is set even when empty, so
                // that an old one does not stay under the new message.
                shown->setIcon(noticeIcon(r));
                shown->setText(r.message);
                shown->setInformativeText(r.explanation);
                return -1;
            }
            auto* notice = new QMessageBox(noticeIcon(r), r.title, r.message, QMessageBox::Ok,
                                           QApplication::activeWindow());
            // Nobody waits for this box or deletes it, so it frees itself when closed.
            notice->setAttribute(Qt::WA_DeleteOnClose);
            notice->setWindowModality(Qt::NonModal);
            if (!r.explanation.isEmpty())
                notice->setInformativeText(r.explanation);
            // Notice 0 is never entered in the map, so each request with that number opens a box
            // of its own.
            if (r.notice != 0) {
                // The number is copied because the box outlives this call, and the request r may
                // be gone by the time it closes.
                const int id = r.notice;
                g_noticeBoxes[id] = notice;
                // Closed by its button or close box, or gone with the window it belongs to.
                const auto closed = [id] {
                    g_noticeBoxes.erase(id);
                    UserDialogs::NoticeClosed(id);
                };
                QObject::connect(notice, &QDialog::finished, closed);
                QObject::connect(notice, &QObject::destroyed, closed);
            }
            notice->show();
            notice->raise();
            return -1;
        }
        // True means the request has been shown and pressed holds the answer. On false, the
        // general box below takes over.
        if (MessageDialogs::Exec(r, pressed))
            return pressed;
        QMessageBox box(QApplication::activeWindow());
        box.setText(r.message);
        if (!r.title.isEmpty())
            box.setWindowTitle(r.title);
        if (!r.explanation.isEmpty())
            box.setInformativeText(r.explanation);
        // Kept in the order of the captions, since the position in this list is the result: with
        // "Save" and "Cancel", pressing "Cancel" returns 1.
        QList<QAbstractButton*> buttons;
        if (r.buttons.isEmpty()) {
            buttons << box.addButton(QMessageBox::Ok);
        } else {
            for (const QString& caption : r.buttons)
                buttons << box.addButton(caption, QMessageBox::ActionRole);
            // Makes the first caption the one Enter presses, so the order the caller gives matters
            // here too.
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
        }
        box.setIcon(r.kind == DialogRequest::Question  ? QMessageBox::Question
                    : r.kind == DialogRequest::Caution ? QMessageBox::Warning
                                                       : QMessageBox::NoIcon);
        box.exec();
        return buttons.indexOf(box.clickedButton());
    });
    UserDialogs::setFileHandler([](const FileRequest& r) -> QString {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.folder);
        if (r.kind == FileRequest::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // The dialog returns an existing file's name without asking, so the question about
            // replacing it is left to the caller.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            if (!r.suggestedName.isEmpty())
                dialog.selectFile(r.suggestedName);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        // Has to come before exec(), which does not return until the dialog is closed.
        FileDialogSize::Apply(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    });
}

} // namespace Dialogs
