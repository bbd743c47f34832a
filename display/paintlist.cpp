#include "display/paintlist.h"

#include <algorithm>

void PaintList::Clear() {
  m_ops.clear();
  m_bounds = {0, 0, 0, 0};
}

void PaintList::Outline(const GdiRect& rect, QRgb pen, const PixelCanvas::Brush& brush) {
  Add({Op::OUTLINE, rect, brush, pen, nullptr, 0, 0});
}

void PaintList::AddStamp(Op::Kind kind, const TextMask& mask, int x, int y, QRgb colour) {
  const GdiRect& b = mask.Bounds();
  const GdiRect box{x + b.left, y + b.top, x + b.right, y + b.bottom};
  Add({kind, box, {PixelCanvas::Brush::SOLID, colour}, 0, &mask, x, y});
}

void PaintList::Stamp(const TextMask& mask, int x, int y, QRgb colour) { AddStamp(Op::STAMP, mask, x, y, colour); }

void PaintList::AndStamp(const TextMask& mask, int x, int y, QRgb bits) { AddStamp(Op::AND_STAMP, mask, x, y, bits); }

void PaintList::Replay(PixelCanvas& canvas) const {
  const GdiRect& clip = canvas.Clip();
  if (!m_bounds.Intersects(clip)) return;
  for (const Op& op : m_ops) {
    if (!op.box.Intersects(clip)) continue;
    switch (op.kind) {
      case Op::FILL:
        canvas.Fill(op.box, op.brush);
        break;
      case Op::OUTLINE:
        canvas.Outline(op.box, op.pen, op.brush);
        break;
      case Op::STAMP:
        canvas.Stamp(*op.mask, op.x, op.y, op.brush.colour);
        break;
      case Op::AND_STAMP:
        canvas.AndStamp(*op.mask, op.x, op.y, op.brush.colour);
        break;
    }
  }
}

namespace {

// The pixels one box covers and the other does not, as at most two boxes: the rows between
// the old and the new top and bottom when only those moved, likewise the columns, and both
// boxes otherwise.
void AddMoved(const GdiRect& a, const GdiRect& b, DamageList& out) {
  if (a.left == b.left && a.right == b.right) {
    out.Add({a.left, std::min(a.top, b.top), a.right, std::max(a.top, b.top)});
    out.Add({a.left, std::min(a.bottom, b.bottom), a.right, std::max(a.bottom, b.bottom)});
  } else if (a.top == b.top && a.bottom == b.bottom) {
    out.Add({std::min(a.left, b.left), a.top, std::max(a.left, b.left), a.bottom});
    out.Add({std::min(a.right, b.right), a.top, std::max(a.right, b.right), a.bottom});
  } else {
    out.Add(a);
    out.Add(b);
  }
}

}  // namespace

bool PaintList::Op::SameCall(const Op& other) const {
  return kind == other.kind && brush.kind == other.brush.kind && brush.colour == other.brush.colour &&
         pen == other.pen && mask == other.mask && x == other.x && y == other.y;
}

bool PaintList::Op::SameAs(const Op& other) const {
  return SameCall(other) && box.left == other.box.left && box.top == other.box.top &&
         box.right == other.box.right && box.bottom == other.box.bottom;
}

// Replaying the same calls before and after the differing middle paints every pixel that no
// middle call touches the same in both, whatever the middle calls did.
void PaintList::ChangesBetweenEnds(const std::vector<Op>& before, const std::vector<Op>& after, DamageList& out) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t head = 0;
  while (head < shorter && before[head].SameAs(after[head])) ++head;
  size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail].SameAs(after[after.size() - 1 - tail])) ++tail;
  for (size_t i = head; i < before.size() - tail; ++i) out.Add(before[i].box);
  for (size_t i = head; i < after.size() - tail; ++i) out.Add(after[i].box);
}

void PaintList::Changes(const PaintList& before, const PaintList& after, DamageList& out) {
  if (before.m_ops.size() != after.m_ops.size()) {
    ChangesBetweenEnds(before.m_ops, after.m_ops, out);
    return;
  }
  for (size_t i = 0; i < before.m_ops.size(); ++i) {
    const Op& a = before.m_ops[i];
    const Op& b = after.m_ops[i];
    if (a.SameAs(b)) continue;
    // The same fill over another box paints the pixels both boxes share just as before.
    if (a.kind == Op::FILL && a.SameCall(b)) {
      AddMoved(a.box, b.box, out);
    } else {
      out.Add(a.box);
      out.Add(b.box);
    }
  }
}
