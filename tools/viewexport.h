#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>

class QTableWidget;
class QWidget;

namespace tools {

// Writes what a view shows: its table as CSV (header row, then every row as shown) and its
// plot as PNG or PDF. A file is complete or not there: each is written under a temporary name
// and renamed when done, so a failed or cancelled export leaves an earlier file as it was.
class ViewExport {
  Q_DECLARE_TR_FUNCTIONS(ViewExport)

 public:
  // Called every so many rows with (done, total); returning false cancels.
  using Progress = std::function<bool(int done, int total)>;

  static bool WriteCsv(const QTableWidget& table, const QString& path, const Progress& progress, QString& error);
  // PDF when `path` ends in .pdf (any case), otherwise PNG.
  static bool WritePlot(QWidget& plot, const QString& path, QString& error);
  // A field quoted when it holds a comma, a quote or a line break.
  static QString CsvField(const QString& text);
};

}  // namespace tools
