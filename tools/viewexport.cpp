/*
 * Both writers open a QSaveFile, write everything, then call Commit, which replaces the target
 * only when commit succeeds; any failure comes back as a message in `error`. WriteCsv builds each
 * line through CsvLine and CsvField and asks the progress callback whether to go on. WritePlot
 * draws the widget either onto a PDF page or into a PNG image.
 */
#include "tools/viewexport.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTableWidget>
#include <QWidget>

namespace tools {

namespace {

// The progress callback runs at rows 0, 200, 400 and so on: a 450-row table gets three calls.
constexpr int kRowsPerProgress = 200;

QString CsvLine(const QStringList& fields) {
  QStringList quoted;
  for (const QString& field : fields) quoted << ViewExport::CsvField(field);
  return quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool Commit(QSaveFile& file, const QString& path, QString& error) {
  if (file.commit()) return true;
  error = ViewExport::tr("无法写入 %1：%2").arg(path, file.errorString());
  return false;
}

}  // namespace

QString ViewExport::CsvField(const QString& text) {
  // Example: a"b becomes "a""b", while plain text is returned unchanged.
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))) {
    return text;
  }
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool ViewExport::WriteCsv(const QTableWidget& table, const QString& path, const Progress& progress, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = ViewExport::tr("无法写入 %1：%2").arg(path, file.errorString());
    return false;
  }
  QStringList header;
  for (int column = 0; column < table.columnCount(); ++column) {
    const QTableWidgetItem* item = table.horizontalHeaderItem(column);
    // A column without a header item gets an empty field, so the header still lines up with the
    // data.
    header << (item ? item->text() : QString());
  }
  file.write(CsvLine(header).toUtf8());
  for (int row = 0; row < table.rowCount(); ++row) {
    // The check comes before a row is written. cancelWriting makes commit fail, so an earlier file
    // at `path` is left as it was.
    if (row % kRowsPerProgress == 0 && progress && !progress(row, table.rowCount())) {
      file.cancelWriting();
      error = ViewExport::tr("导出已取消");
      return false;
    }
    QStringList fields;
    for (int column = 0; column < table.columnCount(); ++column) {
      const QTableWidgetItem* item = table.item(row, column);
      fields << (item ? item->text() : QString());
    }
    // The result of write is not checked here. QSaveFile records a failed write, and the later
    // commit then fails.
    file.write(CsvLine(fields).toUtf8());
  }
  return Commit(file, path, error);
}

bool ViewExport::WritePlot(QWidget& plot, const QString& path, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = ViewExport::tr("无法写入 %1：%2").arg(path, file.errorString());
    return false;
  }
  if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    // At 150 dots per inch, the page's pixel size follows from A4 in landscape.
    pdf.setResolution(150);
    QPainter painter(&pdf);
    // The widget as it looks on screen, scaled to fill the page's width or height.
    const QRect page = painter.viewport();
    // The smaller ratio keeps the whole widget on the page. Example: with a page of 1700×1200 and
    // a widget of 850×400, the ratios are 2 and 3, so the scale is 2 and the width fills the page.
    const double scale = std::min(static_cast<double>(page.width()) / plot.width(),
                                  static_cast<double>(page.height()) / plot.height());
    painter.scale(scale, scale);
    plot.render(&painter);
    // The painter is ended before Commit, so the PDF is complete in the file before it is renamed
    // into place.
    painter.end();
  } else if (!plot.grab().toImage().save(&file, "PNG")) {
    file.cancelWriting();
    error = ViewExport::tr("无法生成 %1 的图像").arg(path);
    return false;
  }
  return Commit(file, path, error);
}

}  // namespace tools
