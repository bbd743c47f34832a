#pragma once

#include <QMetaType>
#include <QString>
#include <optional>

#include "records/record.h"

namespace records {

// What the operator sees of the recorder: the serial the next or current record gets, the
// verdict of the record written last, and how many finished records wait to be written and why.
struct RecorderStatus {
  QString serial;
  std::optional<Verdict> lastVerdict;
  int waiting = 0;
  QString fault;  // empty while the records file takes every record

  friend bool operator==(const RecorderStatus&, const RecorderStatus&) = default;
};

}  // namespace records

Q_DECLARE_METATYPE(records::RecorderStatus)
