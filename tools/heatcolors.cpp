/*
 * Maps measured values, failure rates and Cpk figures to colours by linear blends between fixed
 * anchor colours. Out-of-range and poor cases get fixed colours of their own.
 */
#include "tools/heatcolors.h"

#include <algorithm>

namespace tools {

namespace {

// Blends each RGB channel linearly, clamping t to [0,1], so overshooting ratios stick to an end
// colour. Alpha is not blended.
QColor Blend(const QColor& from, const QColor& to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

QColor HeatColors::OfValue(double value, double low, double high) {
  if (value < low) return QColor(0xd7, 0x19, 0x1c);
  if (value > high) return QColor(0xc0, 0x1f, 0xc0);
  // If high is not above low, the value is placed at the midpoint. Example: low 10, high 20, value
  // 17.5 gives t 0.75, so green and yellow blend at 0.5.
  const double t = high > low ? (value - low) / (high - low) : 0.5;
  const QColor blue(0x2c, 0x7b, 0xb6), green(0x4d, 0xb8, 0x5a), yellow(0xf4, 0xe0, 0x4d);
  return t < 0.5 ? Blend(blue, green, t * 2) : Blend(green, yellow, (t - 0.5) * 2);
}

QColor HeatColors::OfRate(double rate, double worst) {
  // If worst is not positive, t is 0 (the first colour). A rate above worst gives t > 1, which
  // Blend clamps to the last colour.
  const double t = worst > 0 ? rate / worst : 0;
  const QColor none(0xff, 0xff, 0xff), some(0xfd, 0xae, 0x61), most(0xa5, 0x00, 0x26);
  return t < 0.5 ? Blend(none, some, t * 2) : Blend(some, most, (t - 0.5) * 2);
}

// The thresholds are tested in order, so 1.0 exactly falls in the middle band and 1.33 exactly in
// the top one.
QColor HeatColors::OfCpk(std::optional<double> cpk) {
  if (!cpk) return QColor(0xb0, 0xb0, 0xb0);
  if (*cpk < 1.0) return QColor(0xd7, 0x19, 0x1c);
  if (*cpk < 1.33) return QColor(0xfd, 0xae, 0x61);
  return QColor(0x4d, 0xb8, 0x5a);
}

}  // namespace tools
