#include "display/gridpainter.h"

#include <QCoreApplication>
#include <QString>

#include <array>

namespace {

constexpr QRgb kOutline = 0xff646464u;         // 100,100,100; also MASK_SHOWN value bars
constexpr QRgb kAbove = 0xffffc8c8u;           // 255,200,200
constexpr QRgb kBelow = 0xffffffc8u;           // 255,255,200
constexpr QRgb kWithin = 0xffc8ffc8u;          // 200,255,200
constexpr QRgb kValueBar = 0xff9696ffu;        // 150,150,255
constexpr QRgb kMarkedValueBar = 0xff64ff64u;  // 100,255,100
constexpr QRgb kReference = 0xffff0000u;       // 255,0,0
constexpr QRgb kValueText = 0xffff3232u;       // 255,50,50
constexpr QRgb kBelowText = 0xffffff32u;       // 255,255,50
constexpr QRgb kWithinText = 0xff329b32u;      // 50,155,50
constexpr QRgb kStripText = 0xff323296u;       // 50,50,150
constexpr QRgb kFailText = 0xfffa3232u;        // 250,50,50
constexpr QRgb kPassText = 0xff329632u;        // 50,150,50
constexpr QRgb kLoadText = 0xff969696u;        // 150,150,150
constexpr QRgb kOverlayAnd = 0xff00ff00u;      // green letters on white, combined by AND
constexpr QRgb kNoReading = 0xffdcdcdcu;       // 220,220,220: no reading, no verdict
constexpr QRgb kNoReadingText = 0xff505050u;   // 80,80,80

constexpr PixelCanvas::Brush kWhiteBrush{PixelCanvas::Brush::SOLID, 0xffffffffu};
constexpr PixelCanvas::Brush kHatchBrush{PixelCanvas::Brush::HATCH, PixelCanvas::HATCH_COLOUR};

const QString& ChannelNumber(int k) {
  static const std::array<QString, GRID_CHANNELS> numbers = [] {
    std::array<QString, GRID_CHANNELS> n;
    for (int i = 0; i < GRID_CHANNELS; ++i) n[i] = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return n;
  }();
  return numbers[k];
}

}  // namespace

GridPainter::GridPainter(const GridGeometry& geometry, TextMaskCache& texts, int rows, int cols)
    : m_geometry(geometry), m_texts(texts), m_rows(rows), m_cols(cols) {}

void GridPainter::DrawBackground(PaintList& out) const {
  const int width = m_geometry.Width();
  const int height = m_geometry.Height();
  out.Fill({0, 0, width, height}, kWhiteBrush);
  // A client one pixel high or wide has cells of size 0: only the first line is drawn, where
  // stepping by the cell size would never reach the edge.
  const double rowStep = m_geometry.CellHeight() > 0 ? m_geometry.CellHeight() : height;
  const double colStep = m_geometry.CellWidth() > 0 ? m_geometry.CellWidth() : width;
  for (double y = 0; y < height; y += rowStep) out.HorizontalLine(0, width, GridGeometry::Trunc(y), kOutline);
  for (double x = 0; x < width; x += colStep) out.VerticalLine(GridGeometry::Trunc(x), 0, height, kOutline);
}

void GridPainter::DrawCellFrames(int row, int col, bool withLabels, PaintList& out) const {
  if (withLabels) out.Outline(m_geometry.Label(row, col), kOutline, kWhiteBrush);
  out.Outline(m_geometry.StripFrame(row, col), kOutline, kWhiteBrush);
}

void GridPainter::DrawChannelFrames(int row, int col, PaintList& out) const {
  for (int k = 0; k < GRID_CHANNELS; ++k) out.Outline(m_geometry.ChannelFrame(row, col, k), kOutline, kWhiteBrush);
}

// Every pass of a cell asks for the same 32 channel boxes and the same scale, so they are
// worked out once a cell.
void GridPainter::DrawChannels(int row, int col, const CellSnapshot& cell, bool overIndication, PaintList& out) {
  for (int k = 0; k < GRID_CHANNELS; ++k) m_channels[k] = m_geometry.ChannelAt(row, col, k);
  m_scale = m_geometry.Scale(cell.viewMin, cell.viewMax);
  DrawZones(cell, out);
  // Without a reading there is no value to draw: limits, references and masks stay.
  if (cell.noReading == 0) DrawValueBars(cell, overIndication, out);
  DrawReferenceLines(cell, out);
  DrawClosedColumns(cell, out);
  if (cell.noReading == 0) {
    DrawValueNumbers(cell, out);
    DrawDifferenceNumbers(cell, out);
  }
  DrawStrip(row, col, cell, out);
}

double GridPainter::LevelOf(const CellSnapshot& cell, uint16_t value) const {
  return m_geometry.LevelAt(value, cell.viewMin, m_scale);
}

// Every cell asks for the same few fonts, so a font is looked up again only when the request
// differs from the last one made at the same place.
TextMaskCache::Face& GridPainter::FaceFor(const GdiFont::Request& request, FaceMemo& memo) {
  if (memo.face == nullptr || !(memo.request == request)) {
    memo.face = &m_texts.ForFont(request);
    memo.request = request;
  }
  return *memo.face;
}

const TextMask& GridPainter::StripNumber(TextMaskCache::Face& face, int k) {
  if (&face != m_stripNumbersFace) {
    m_stripNumbers.fill(nullptr);
    m_stripNumbersFace = &face;
  }
  if (m_stripNumbers[k] == nullptr) m_stripNumbers[k] = &face.Mask(ChannelNumber(k));
  return *m_stripNumbers[k];
}

void GridPainter::DrawZones(const CellSnapshot& cell, PaintList& out) const {
  // Upper zones, lower zones and bands are three passes, so a later one may cover an earlier.
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const auto& ch = m_channels[k];
    const double high = LevelOf(cell, cell.thresholdHigh[k]);
    if (high > 0) out.Fill({ch.colL, ch.top0, ch.colR, GridGeometry::Trunc(ch.top0 + high)}, kAbove);
  }
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const auto& ch = m_channels[k];
    const double low = LevelOf(cell, cell.thresholdLow[k]);
    if (low > 0) out.Fill({ch.colL, GridGeometry::Trunc(ch.top0 + low), ch.colR, ch.barBottom}, kBelow);
  }
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const auto& ch = m_channels[k];
    const double a = LevelOf(cell, cell.thresholdHigh[k]);
    const double b = LevelOf(cell, cell.thresholdLow[k]);
    if (!(a > 0 || b > 0)) continue;
    const int bandTop = GridGeometry::Trunc(ch.top0 + a);
    out.Fill({ch.colL, bandTop, ch.colR, GridGeometry::Trunc(bandTop + b - a)}, kWithin);
  }
}

void GridPainter::DrawValueBars(const CellSnapshot& cell, bool overIndication, PaintList& out) const {
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const GdiRect bar = GridGeometry::ValueBar(m_channels[k], LevelOf(cell, cell.data[k]));
    if (cell.mask[k] == MASK_OPEN) {
      out.Fill(bar, cell.overMark[k] != 0 && overIndication ? kMarkedValueBar : kValueBar);
    } else if (cell.mask[k] == MASK_SHOWN) {
      out.Outline(bar, kOutline, {PixelCanvas::Brush::SOLID, kOutline});
    }
  }
}

void GridPainter::DrawReferenceLines(const CellSnapshot& cell, PaintList& out) const {
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const double level = LevelOf(cell, cell.reference[k]);
    if (!(level > 0)) continue;
    const auto& ch = m_channels[k];
    const int y1 = GridGeometry::Trunc(ch.top0 + level - 2);
    out.Fill({ch.colL, y1, ch.colR, y1 + 2}, kReference);
  }
}

void GridPainter::DrawClosedColumns(const CellSnapshot& cell, PaintList& out) const {
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    if ((cell.mask[k] & 1) == 0) continue;
    const auto& ch = m_channels[k];
    out.Outline({ch.colL, ch.top0, ch.colR, ch.barBottom}, kOutline, kHatchBrush);
  }
}

GdiFont::Request GridPainter::NumberFont(int escapement) const {
  return {QStringLiteral("Arial"), GridGeometry::Trunc(2 * m_geometry.SlotWidth() / 3), m_rows > 1 ? 5 : 8,
          escapement, 0};
}

void GridPainter::DrawValueNumbers(const CellSnapshot& cell, PaintList& out) {
  TextMaskCache::Face& face = FaceFor(NumberFont(900), m_valueFace);
  const double sw = m_geometry.SlotWidth();
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    if (!cell.IsOpen(k)) continue;
    const auto& ch = m_channels[k];
    out.Stamp(face.NumberMask(cell.data[k]), GridGeometry::Trunc(ch.colL + sw / 8),
                   ch.barBottom - 1, kValueText);
  }
}

void GridPainter::DrawDifferenceNumbers(const CellSnapshot& cell, PaintList& out) {
  TextMaskCache::Face& face = FaceFor(NumberFont(2700), m_differenceFace);
  const double sw = m_geometry.SlotWidth();
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    if (!cell.IsOpen(k)) continue;
    const auto& ch = m_channels[k];
    const QRgb colour = cell.IsAbove(k) ? kValueText : cell.IsBelow(k) ? kBelowText : kWithinText;
    const int difference = int{cell.data[k]} - int{cell.reference[k]};
    out.Stamp(face.NumberMask(difference), GridGeometry::Trunc(ch.colL + 2 * sw / 3 + sw / 8),
                   ch.top0 + 1, colour);
  }
}

void GridPainter::DrawStrip(int row, int col, const CellSnapshot& cell, PaintList& out) {
  const GdiRect label = m_geometry.Label(row, col);
  TextMaskCache::Face& face =
      FaceFor({QStringLiteral("Arial"), m_geometry.StripFontHeight(row), (label.right - label.left) / 128, 0, 0},
              m_stripFace);
  for (int k = 0; k < GRID_CHANNELS; ++k) {
    const GdiRect strip = GridGeometry::StripCell(m_channels[k]);
    if (cell.IsOpen(k) && cell.noReading != 0) {
      out.Fill(strip, kNoReading);
    } else if (cell.IsOpen(k)) {
      out.Fill(strip, cell.IsAbove(k) ? kAbove : cell.IsBelow(k) ? kBelow : kWithin);
    } else {
      out.Outline(strip, kOutline, kHatchBrush);
    }
    out.Stamp(StripNumber(face, k), strip.left + 1, strip.top - 1, kStripText);
  }
}

void GridPainter::DrawVerdict(int row, int col, const CellSnapshot& cell, PaintList& out) {
  const GdiRect label = m_geometry.Label(row, col);
  TextMaskCache::Face& face = FaceFor({QStringLiteral("Arial"), label.bottom - label.top, 30, 0, 0}, m_verdictFace);
  const GdiRect box{label.left + 2, label.top + 2, label.right - 2, label.bottom - 2};
  QString text;
  QRgb colour;
  switch (cell.Verdict()) {
    case CELL_NO_READING: {
      // Centred, unlike the verdicts: its length differs by language.
      const TextMask& mask = face.Mask(QCoreApplication::translate("CColorBar", "无读数"));
      out.Fill(box, kNoReading);
      const int middle = label.left + (label.right - label.left) / 2;
      out.Stamp(mask, middle - (mask.Bounds().left + mask.Bounds().right) / 2, label.top + 1, kNoReadingText);
      return;
    }
    case CELL_FAIL:
      text = QStringLiteral("FAIL");
      colour = kFailText;
      out.Fill(box, kAbove);
      break;
    case CELL_PASS:
      text = QStringLiteral("PASS");
      colour = kPassText;
      out.Fill(box, kWithin);
      break;
    default:
      text = QStringLiteral("LOAD");
      colour = kLoadText;
      out.Fill(box, kHatchBrush);
      break;
  }
  out.Stamp(face.Mask(text), label.left + (label.right - label.left) / 2 - 90, label.top + 1, colour);
}

void GridPainter::DrawPassOverlay(PaintList& out) {
  const int right = m_geometry.Width();
  const int bottom = m_geometry.Height();
  const int fh = bottom / 5;
  const int fw = right / (4 + 5);
  // The face is heavy by design; the weight keeps a substitute face heavy too.
  TextMaskCache::Face& face = m_texts.ForFont({QStringLiteral("Arial Black"), fh, fw, 0, 900});
  out.AndStamp(face.Mask(QStringLiteral("PASS")), GridGeometry::Trunc(right - 1.3 * 4 * fw) / 2,
                    GridGeometry::Trunc(bottom - 1.5 * fh) / 2, kOverlayAnd);
}
