#include "resources/artwork.h"

#include <QBrush>
#include <QPalette>
#include <QWidget>

namespace resources {

QPixmap Bitmap(int id) { return QPixmap(QStringLiteral(":/art/%1.png").arg(id)); }

QIcon Icon(int id) { return QIcon(Bitmap(id)); }

void TileBackground(QWidget* window, int id) {
  const QPixmap tile = Bitmap(id);
  if (tile.isNull()) return;
  QPalette palette = window->palette();
  palette.setBrush(QPalette::Window, QBrush(tile));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

}  // namespace resources
