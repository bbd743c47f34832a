// Draws the program's icon into an icon-theme tree, once per size:
//   iconsizes <icon.svg> <theme directory> <icon name> <size>...
// gives <theme directory>/<size>x<size>/apps/<icon name>.png.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

namespace {

// Rendered from the drawing at each size, so the large sizes get smooth edges of their own and
// the small ones no blur from scaling a picture down.
QImage Drawn(QSvgRenderer& icon, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.render(&painter, QRectF(0, 0, size, size));
  return image;
}

bool WriteSize(QSvgRenderer& icon, const QString& themeDirectory, const QString& name, int size) {
  const QString folder = QStringLiteral("%1/%2x%2/apps").arg(themeDirectory).arg(size);
  if (!QDir().mkpath(folder)) return false;
  return Drawn(icon, size).save(QStringLiteral("%1/%2.png").arg(folder, name), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: iconsizes ICON.svg THEME-DIRECTORY NAME SIZE...\n", stderr);
    return 2;
  }
  QSvgRenderer icon(QString::fromLocal8Bit(argv[1]));
  if (!icon.isValid()) {
    std::fprintf(stderr, "iconsizes: cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    if (size <= 0 || !WriteSize(icon, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), size)) {
      std::fprintf(stderr, "iconsizes: cannot write the %s icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
