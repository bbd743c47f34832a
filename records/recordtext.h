#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "records/record.h"

// The texts that stand for the record's enumerations in both stores and in exports
// ('PASS', 'PANEL_REMOVED', 'OPEN', ...). Pure functions: callable from any thread.
namespace records {

class RecordText {
 public:
  static QString FromVerdict(Verdict verdict);
  static QString FromEnding(Ending ending);
  static QString FromReason(Reason reason);
  // Case-sensitive; nullopt for any other text.
  static std::optional<Verdict> ToVerdict(const QString& text);
  static std::optional<Ending> ToEnding(const QString& text);
  static std::optional<Reason> ToReason(const QString& text);
  // "2026-12-13T07:21:00.123Z": UTC with milliseconds (cheaper than QDateTime, which exports
  // call for every record).
  static QString IsoTime(std::int64_t ms);
};

}  // namespace records
