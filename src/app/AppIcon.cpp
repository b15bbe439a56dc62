/*
 * Loads the icon from the Help folder, so Globals::appHelpFolder must be set first, and otherwise
 * draws one.
 */
#include "app/AppIcon.h"

#include "app/Globals.h"

#include <QDir>
#include <QPainter>

QPixmap AppIcon::pixmap48() {
    QPixmap pm(QDir(Globals::appHelpFolder).filePath(QStringLiteral("icon-48.png")));
    // The proportions are kept, so a file of 64 by 32 pixels comes out as 48 by 24.
    if (!pm.isNull())
        return pm.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap drawn(48, 48);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x00, 0x46, 0xD7));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 44, 44, 8, 8);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(QRect(2, 2, 44, 44), Qt::AlignCenter, QStringLiteral("Z6"));
    return drawn;
}
