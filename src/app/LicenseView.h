#pragma once
// The licence viewer: "License.rtf" from the Help folder, read-only, with a "Close"
// button (also Escape). One at a time; the about box opens it without blocking.

#include "app/WindowKit.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QTextEdit;

class LicenseView : public QDialog, public OneWindow<LicenseView> {
    Q_OBJECT
    friend class OneWindow<LicenseView>;

public:
    // The open viewer, or a new one (which loads Globals::fileToDisplay at once). Null
    // when the new one could not load its file: it said so and closed itself.
    static LicenseView* instance();

    // Reads path whole and shows it in area as rich text; false when it cannot be read.
    static bool LoadRichText(QTextEdit* area, const QString& path);
    // Where the viewer of that size goes: centred over the opener's frame, but kept
    // inside avail (the screen's free area; an invalid rectangle keeps nothing).
    static QPoint PlaceOver(const QRect& opener, const QSize& size, const QRect& avail);

    QTextEdit* TextArea1 = nullptr;
    QProgressBar* ProgressWheel1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Close"

private:
    LicenseView();
    ~LicenseView() override;
    bool Event_Open();
};
