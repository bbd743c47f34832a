#pragma once

#include "display/damagelist.h"
#include "display/gdirect.h"
#include "display/pixelcanvas.h"
#include "display/textmask.h"

#include <QRgb>

#include <vector>

// Drawing calls recorded in order with the box each one touches, so the same drawing can be
// replayed into any part of an image: clipped to that part it gives exactly the pixels the
// whole drawing gives there.
class PaintList {
 public:
  void Clear();
  bool IsEmpty() const { return m_ops.empty(); }
  // Every pixel any recorded call touches lies inside this box.
  const GdiRect& Bounds() const { return m_bounds; }

  void Fill(const GdiRect& rect, const PixelCanvas::Brush& brush) { Add({Op::FILL, rect, brush, 0, nullptr, 0, 0}); }
  void Fill(const GdiRect& rect, QRgb colour) { Fill(rect, {PixelCanvas::Brush::SOLID, colour}); }
  // Border in the pen colour, inside filled with the brush.
  void Outline(const GdiRect& rect, QRgb pen, const PixelCanvas::Brush& brush);
  // Pixels x0..x1-1 of row y.
  void HorizontalLine(int x0, int x1, int y, QRgb colour) { Fill({x0, y, x1, y + 1}, colour); }
  // Pixels y0..y1-1 of column x.
  void VerticalLine(int x, int y0, int y1, QRgb colour) { Fill({x, y0, x + 1, y1}, colour); }
  // The mask must outlive the list (the text cache keeps it until the drawing is recorded anew).
  void Stamp(const TextMask& mask, int x, int y, QRgb colour);
  void AndStamp(const TextMask& mask, int x, int y, QRgb bits);

  // Replays every call that reaches into the canvas's clip box.
  void Replay(PixelCanvas& canvas) const;
  // Adds to out the boxes where replaying after may differ from replaying before. Calls are
  // compared in order: a fill that only moved its top or bottom (or its left or right) edges
  // changes only the rows (or columns) between the old and the new edges, anything else
  // changed changes both its boxes. Lists of different length (a call that came to touch no
  // pixel, such as a value bar at zero, is left out) match at their common start and end;
  // between those, every box of either list may differ.
  static void Changes(const PaintList& before, const PaintList& after, DamageList& out);

 private:
  struct Op {
    enum Kind { FILL, OUTLINE, STAMP, AND_STAMP } kind;
    GdiRect box;  // the fill's or outline's box, or the mask's bounds where it is stamped
    PixelCanvas::Brush brush;
    QRgb pen;
    const TextMask* mask;
    int x, y;
    bool SameAs(const Op& other) const;
    bool SameCall(const Op& other) const;  // the same call, wherever it draws
  };

  // A call that touches no pixel anywhere is left out, so it widens no bounds.
  void Add(const Op& op) {
    if (op.box.IsEmpty()) return;
    m_bounds = Union(m_bounds, op.box);
    m_ops.push_back(op);
  }
  void AddStamp(Op::Kind kind, const TextMask& mask, int x, int y, QRgb colour);
  static void ChangesBetweenEnds(const std::vector<Op>& before, const std::vector<Op>& after, DamageList& out);

  std::vector<Op> m_ops;
  GdiRect m_bounds{0, 0, 0, 0};
};
