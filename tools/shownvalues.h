#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <optional>

#include "records/record.h"

namespace tools {

// How the window writes the records' values: times in local time, ISO order; the record's
// enumerations in the interface's language; numbers with the decimals that matter.
class ShownValues {
  Q_DECLARE_TR_FUNCTIONS(ShownValues)

 public:
  static QString LocalTime(std::int64_t ms);
  static QString Ending(records::Ending ending);
  static QString Reason(records::Reason reason);
  static QColor VerdictColor(records::Verdict verdict);
  // "—" when there is none.
  static QString Number(std::optional<double> value, int decimals);
  static QString Percent(double share);
  // "单元 0,1 通道 4"; channel -1 is the whole cell.
  static QString Channel(int row, int col, int channel);
};

}  // namespace tools
