#pragma once

#include <QColor>
#include <optional>

// The colours of the panel maps, one scale per quantity. Values outside the limits and poor
// capability are red, so the eye finds trouble first; the in-between runs through colours
// that stay apart for the common red-green colour blindness (blue to yellow).
namespace tools {

class HeatColors {
 public:
  // A value at rest against its limits: below the lower one red, above the upper one magenta,
  // between them from blue (at the lower) through green to yellow (at the upper).
  static QColor OfValue(double value, double low, double high);
  // A failure rate from 0 (white) up to `worst` and beyond (dark red).
  static QColor OfRate(double rate, double worst);
  // Cpk: under 1 red, 1 to 1.33 orange, from 1.33 green; none (no spread or no limits) grey.
  static QColor OfCpk(std::optional<double> cpk);
  static QColor Masked() { return QColor(0xc8, 0xc8, 0xc8); }
  static QColor Unmeasured() { return QColor(0x90, 0x90, 0x90); }
};

}  // namespace tools
