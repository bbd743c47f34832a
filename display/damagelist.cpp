#include "display/damagelist.h"

#include <algorithm>
#include <limits>

namespace {

// Pixels a merge adds: the bounding box less both parts. Overlapping parts give less than
// nothing, since their shared pixels would be drawn twice.
int64_t MergeCost(const GdiRect& a, const GdiRect& b) {
  return DamageList::Area(Union(a, b)) - DamageList::Area(a) - DamageList::Area(b);
}

// Beyond this many parts the pairwise search costs more than it can save: everything
// becomes one box.
constexpr size_t kPairwiseLimit = 64;

}  // namespace

int64_t DamageList::Area() const {
  int64_t area = 0;
  for (const GdiRect& part : m_parts) area += Area(part);
  return area;
}

bool DamageList::Covers(const GdiRect& box) const {
  return std::any_of(m_parts.begin(), m_parts.end(), [&](const GdiRect& part) {
    return part.left <= box.left && part.top <= box.top && box.right <= part.right && box.bottom <= part.bottom;
  });
}

void DamageList::Add(const GdiRect& box) {
  if (!box.IsEmpty()) m_parts.push_back(box);
}

void DamageList::Add(const DamageList& other) {
  m_parts.insert(m_parts.end(), other.m_parts.begin(), other.m_parts.end());
}

void DamageList::Coalesce(int maxParts) {
  if (m_parts.size() <= 1) return;
  MergeAlongX();
  MergeCheapestPairs(std::max(maxParts, 1));
}

// One pass from left to right: each part joins the cluster it adds the fewest pixels to, if
// that pays, or starts a cluster of its own. Changes lie side by side along a row of
// channels, so this gathers most of them with a few clusters to try for each part.
void DamageList::MergeAlongX() {
  std::sort(m_parts.begin(), m_parts.end(), [](const GdiRect& a, const GdiRect& b) { return a.left < b.left; });
  std::vector<GdiRect> clusters;
  for (const GdiRect& part : m_parts) {
    GdiRect* best = nullptr;
    int64_t bestCost = PIXELS_PER_PART;
    for (GdiRect& cluster : clusters) {
      const int64_t cost = MergeCost(cluster, part);
      if (cost <= bestCost) {
        best = &cluster;
        bestCost = cost;
      }
    }
    if (best != nullptr) {
      *best = Union(*best, part);
    } else {
      clusters.push_back(part);
    }
  }
  m_parts.swap(clusters);
}

// Merges the pair that adds the fewest pixels while that pays or too many parts are left.
void DamageList::MergeCheapestPairs(int maxParts) {
  if (m_parts.size() > kPairwiseLimit) {
    GdiRect all = m_parts.front();
    for (const GdiRect& part : m_parts) all = Union(all, part);
    m_parts.assign(1, all);
    return;
  }
  while (m_parts.size() > 1) {
    size_t bestA = 0;
    size_t bestB = 0;
    int64_t bestCost = std::numeric_limits<int64_t>::max();
    for (size_t a = 0; a < m_parts.size(); ++a) {
      for (size_t b = a + 1; b < m_parts.size(); ++b) {
        const int64_t cost = MergeCost(m_parts[a], m_parts[b]);
        if (cost < bestCost) {
          bestA = a;
          bestB = b;
          bestCost = cost;
        }
      }
    }
    if (bestCost > PIXELS_PER_PART && m_parts.size() <= static_cast<size_t>(maxParts)) return;
    m_parts[bestA] = Union(m_parts[bestA], m_parts[bestB]);
    m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(bestB));
  }
}
