#pragma once

#include "display/gdirect.h"

#include <cstdint>
#include <vector>

// The parts of an image that must be drawn again, kept few. Every part costs a replay of the
// drawing clipped to it, one copy to the widget and one request to the window system, which
// together cost about as much as drawing and copying PIXELS_PER_PART pixels; so parts are
// merged into their bounding box wherever that adds fewer pixels than a part costs, and then
// down to at most a given number of parts.
class DamageList {
 public:
  static constexpr int64_t PIXELS_PER_PART = 4096;

  static int64_t Area(const GdiRect& box) {
    return box.IsEmpty() ? 0 : int64_t{box.right - box.left} * (box.bottom - box.top);
  }

  const std::vector<GdiRect>& Parts() const { return m_parts; }
  // The sum of the parts' areas (pixels where parts overlap count more than once).
  int64_t Area() const;
  // True when one part holds all of box, so adding it would change nothing.
  bool Covers(const GdiRect& box) const;

  // An empty box is left out.
  void Add(const GdiRect& box);
  void Add(const DamageList& other);
  void Clear() { m_parts.clear(); }
  // Merges parts as described above, leaving at most maxParts.
  void Coalesce(int maxParts);

 private:
  void MergeAlongX();
  void MergeCheapestPairs(int maxParts);

  std::vector<GdiRect> m_parts;
};
