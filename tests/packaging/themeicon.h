#pragma once

#include <QColor>
#include <QDir>
#include <QImage>

// Reading an icon theme tree that the build drew: the sizes it holds, the one icon at a size,
// and a point of the 64-unit drawing as the pixel that covers it at that size.
namespace themeicon {

inline constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

inline QImage Icon(const QString& theme, int size) {
  const QDir apps(theme + QStringLiteral("/%1x%1/apps").arg(size));
  const QStringList files = apps.entryList({QStringLiteral("*.png")}, QDir::Files);
  if (files.size() != 1) return {};
  return QImage(apps.filePath(files.front())).convertToFormat(QImage::Format_ARGB32);
}

inline QColor At(const QImage& icon, double x, double y) {
  const double scale = icon.width() / 64.0;
  return icon.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

}  // namespace themeicon
