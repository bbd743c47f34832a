#pragma once

#include <QWidget>
#include <vector>

#include "records/recordquery.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;

namespace tools {

// The records every view looks at: a period of end times (local time here, UTC in the
// queries), a serial (all attempts of that panel), a verdict, a station, a limit set.
class FilterBar : public QWidget {
  Q_OBJECT

 public:
  explicit FilterBar(QWidget* parent = nullptr);

  records::QueryFilter Filter() const;
  // The choices of the station and limit-set lists; the current choice stays when still offered.
  void SetStations(const std::vector<QString>& stations);
  void SetFingerprints(const std::vector<QString>& fingerprints);
  void SetSerial(const QString& serial);

 signals:
  void Applied();

 private:
  // Limit sets are long digests: the list shows their first `shownLength` characters (-1: all).
  static void SetChoices(QComboBox* box, const std::vector<QString>& choices, int shownLength);

  QCheckBox* m_useFrom;
  QDateTimeEdit* m_from;
  QCheckBox* m_useTo;
  QDateTimeEdit* m_to;
  QLineEdit* m_serial;
  QComboBox* m_verdict;
  QComboBox* m_station;
  QComboBox* m_fingerprint;
};

}  // namespace tools
