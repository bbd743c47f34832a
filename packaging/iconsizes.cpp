// Writes the program's icon into an icon-theme tree, one PNG per size:
//   iconsizes <icon.png> <theme directory> <icon name> <size>...
// gives <theme directory>/<size>x<size>/apps/<icon name>.png.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

namespace {

// Smaller sizes are averaged down; larger ones repeat whole pixels, so the flat shapes of
// our artwork stay sharp instead of turning into a blur.
QImage Scaled(const QImage& icon, int size) {
  const Qt::TransformationMode mode =
      size < icon.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
  return icon.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

bool WriteSize(const QImage& icon, const QString& themeDirectory, const QString& name, int size) {
  const QString folder = QStringLiteral("%1/%2x%2/apps").arg(themeDirectory).arg(size);
  if (!QDir().mkpath(folder)) return false;
  return Scaled(icon, size).save(QStringLiteral("%1/%2.png").arg(folder, name), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: iconsizes ICON.png THEME-DIRECTORY NAME SIZE...\n", stderr);
    return 2;
  }
  const QImage icon = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
  if (icon.isNull()) {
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
