#include "app/FileDialogSize.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace FileDialogSize {

namespace {
// Room for a long firmware or configuration file name, its size, kind and date.
constexpr int kWidth = 860;
constexpr int kHeight = 500;
constexpr int kScreenMargin = 40;
constexpr int kSidebarMin = 110;

QTreeView* detailView(QFileDialog& dialog) {
    return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}
} // namespace

void FitColumns(QFileDialog& dialog) {
    QTreeView* view = detailView(dialog);
    if (!view || !view->model())
        return;
    QHeaderView* header = view->header();
    const int columns = header->count();
    int wanted = 0;
    for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int w =
            qMax(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), header->sectionSizeHint(c)) + 8;
        header->resizeSection(c, w);
        wanted += w;
    }
    // Wider when the screen allows it, so no column has to be scrolled to; on a small
    // screen the list of places at the left gives up room first.
    int missing = wanted - view->viewport()->width();
    if (missing > 0) {
        if (auto* split = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
            split && split->count() == 2) {
            QList<int> sizes = split->sizes();
            const int give = qMin(missing, qMax(0, sizes[0] - kSidebarMin));
            sizes[0] -= give;
            sizes[1] += give;
            split->setSizes(sizes);
            missing -= give;
        }
    }
    if (missing > 0) {
        int limit = dialog.width() + missing;
        if (const QScreen* s = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen())
            limit = qMin(limit, s->availableGeometry().width() - kScreenMargin);
        if (limit > dialog.width())
            dialog.resize(limit, dialog.height());
    }
}

void Apply(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    QSize size(kWidth, kHeight);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(kScreenMargin, kScreenMargin));
    dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
    // The folder's entries arrive after the dialog opens (they are read in the background).
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        QPointer<QFileDialog> d(&dialog);
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog, [d] {
            if (d)
                FitColumns(*d);
        });
    }
}

} // namespace FileDialogSize
