/*
 * Shows a rich text file from the Help folder in a single read-only window. The caller sets
 * Globals::fileToDisplay first, then calls instance(), which builds the window and loads the file
 * through Event_Open. LoadRichText is separate from the window, so the first-run agreement fills
 * its own text area with it.
 */
#include "app/LicenseView.h"

#include "app/Globals.h"
#include "app/RtfReader.h"
#include "app/UserDialogs.h"
#include "app/WindowKit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {
constexpr qint64 kMaxRtfBytes = 8 * 1024 * 1024;
} // namespace

LicenseView* LicenseView::instance() {
    // An open viewer is returned as it is, without reading Globals::fileToDisplay again.
    if (exists())
        return current();
    // The qualified name matters: a plain instance() would call this function again without end.
    LicenseView* v = OneWindow::instance();
    if (!v->Event_Open()) {
        // A failed load leaves no window to close, so WA_DeleteOnClose cannot free it. Callers
        // must be ready for a null pointer.
        delete v;
        return nullptr;
    }
    return v;
}

bool LicenseView::LoadRichText(QTextEdit* area, const QString& path) {
    QFile f(path);
    // The size is checked before anything is read, so an oversized file never fills memory;
    // exactly 8 MiB still passes.
    if (!f.exists() || f.size() > kMaxRtfBytes || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    // readAll() can return partial data when a read fails. This check keeps a cut-off text from
    // being shown as the whole.
    if (f.error() != QFileDevice::NoError)
        return false;
    RtfReader::load(area->document(), data);
    area->moveCursor(QTextCursor::Start);
    return true;
}

LicenseView::LicenseView() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(765, 503);
    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setReadOnly(true);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setGeometry(10, 10, 745, 443);
    ProgressWheel1 = new QProgressBar(this);
    ProgressWheel1->setRange(0, 0);
    ProgressWheel1->setTextVisible(false);
    ProgressWheel1->setGeometry(366, 215, 32, 32);
    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setAutoDefault(false);
    PushButton1->setGeometry(675, 465, 80, 20);
    // Rejecting closes the dialog, and WA_DeleteOnClose then destroys it, so a pointer to it must
    // not be used afterwards.
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::reject);
    // With no active window, the viewer is not moved and the platform picks its position.
    if (QWidget* over = QApplication::activeWindow())
        move(PlaceOver(over->geometry(), size(),
                       over->screen() ? over->screen()->availableGeometry() : QRect()));
}

// The viewer is wider than the about box that opens it: centred over a box near the
// screen's edge it would hang off the screen, so it is pushed back inside.
QPoint LicenseView::PlaceOver(const QRect& opener, const QSize& size, const QRect& avail) {
    return WindowKit::CentredOver(opener, size, avail);
}

LicenseView::~LicenseView() = default;

bool LicenseView::Event_Open() {
    WindowKit::EnlargeButtons(this);
    ProgressWheel1->show();
    QCoreApplication::processEvents();
    const QString name = Globals::fileToDisplay;
    setWindowTitle(name.compare(QLatin1String("License.rtf"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("Z6 License Agreement")
                       : name);
    // An empty name is turned down before the path is built, since joined to the folder it names
    // no file.
    if (!name.isEmpty() && LoadRichText(TextArea1, QDir(Globals::appHelpFolder).filePath(name))) {
        ProgressWheel1->hide();
        TextArea1->repaint();
        return true;
    }
    ProgressWheel1->hide();
    UserDialogs::MsgBox(QStringLiteral("ERROR: File not found! (") + name + QStringLiteral(")"));
    return false;
}
