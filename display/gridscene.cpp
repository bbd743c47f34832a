#include "display/gridscene.h"

#include "display/gridgeometry.h"
#include "display/gridpainter.h"
#include "display/pixelcanvas.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Rows drawn together: a band of a full-width image this high stays in the core's cache
// while every pass of the paint goes over it.
constexpr int kBandRows = 64;
// Parts a cell's change and a tick's damage are merged down to.
constexpr int kCellParts = 32;
constexpr int kTickParts = 64;

}  // namespace

void GridScene::Update(const Layout& layout, const CellSnapshots& cells, bool overIndication, bool overlay,
                       TextMaskCache& texts) {
  const GridGeometry geometry(layout.width, layout.height, layout.rows, layout.cols, layout.showVerdict);
  GridPainter painter(geometry, texts, layout.rows, layout.cols);
  // The cache starts over only here, where everything is recorded anew before it is drawn.
  const bool startedOver = texts.StartOverIfFull();
  const bool relayout = startedOver || !m_recorded || !(layout == m_layout);
  if (relayout) {
    m_layout = layout;
    m_recorded = true;
    Relayout(geometry, painter);
    DamageAll();
  }
  for (int r = 0; r < layout.rows; ++r) {
    for (int c = 0; c < layout.cols; ++c) {
      const CellSnapshot drawn = cells[c][r].AsDrawn(overIndication);
      if (!relayout && drawn.SameAs(m_cells[c][r].drawn)) continue;
      RecordCell(painter, r, c, drawn);
    }
  }
  if (overlay != m_overlayShown) AddDamage(m_overlay.Bounds());
  m_overlayShown = overlay;
}

void GridScene::Relayout(const GridGeometry& geometry, GridPainter& painter) {
  m_rowTops.clear();
  for (int r = 1; r < m_layout.rows; ++r) m_rowTops.push_back(GridGeometry::Trunc(geometry.Y0(r)));
  m_background.Clear();
  painter.DrawBackground(m_background);
  m_overlay.Clear();
  painter.DrawPassOverlay(m_overlay);
  for (int r = 0; r < m_layout.rows; ++r) {
    for (int c = 0; c < m_layout.cols; ++c) {
      CellPieces& cell = m_cells[c][r];
      cell.frames.Clear();
      painter.DrawCellFrames(r, c, m_layout.showVerdict == 1, cell.frames);
      cell.channelFrames.Clear();
      painter.DrawChannelFrames(r, c, cell.channelFrames);
    }
  }
  DrawBase();
}

void GridScene::DrawBase() {
  QImage full(m_layout.width, m_layout.height, QImage::Format_RGB32);
  m_base = QImage();
  m_baseRow.clear();
  if (full.isNull()) return;
  PixelCanvas canvas(full);
  ForEachBand({0, 0, m_layout.width, m_layout.height}, [&](const GdiRect& band) {
    canvas.SetClip(band);
    DrawLayoutPasses(canvas);
  });
  KeepDistinctRows(full);
}

// Copying repeated rows from the few distinct ones reads a little memory that stays in the
// cache instead of a whole second image.
void GridScene::KeepDistinctRows(const QImage& full) {
  const qsizetype bytes = qsizetype{m_layout.width} * qsizetype{sizeof(QRgb)};
  std::vector<int> distinct;  // rows of full, in order of appearance
  QMultiHash<size_t, int> byHash;
  for (int y = 0; y < m_layout.height; ++y) {
    const uchar* line = full.constScanLine(y);
    const size_t hash = qHashBits(line, static_cast<size_t>(bytes));
    int index = -1;
    for (auto it = byHash.constFind(hash); it != byHash.constEnd() && it.key() == hash; ++it) {
      if (std::memcmp(full.constScanLine(distinct[static_cast<size_t>(*it)]), line, static_cast<size_t>(bytes)) == 0) {
        index = *it;
        break;
      }
    }
    if (index < 0) {
      index = static_cast<int>(distinct.size());
      distinct.push_back(y);
      byHash.insert(hash, index);
    }
    m_baseRow.push_back(index);
  }
  m_base = QImage(m_layout.width, static_cast<int>(distinct.size()), QImage::Format_RGB32);
  for (size_t i = 0; i < distinct.size(); ++i)
    std::memcpy(m_base.scanLine(static_cast<int>(i)), full.constScanLine(distinct[i]), static_cast<size_t>(bytes));
}

void GridScene::RecordCell(GridPainter& painter, int row, int col, const CellSnapshot& drawn) {
  CellPieces& cell = m_cells[col][row];
  cell.drawn = drawn;
  // Recorded into the spare lists, which then change places with the cell's, so recording
  // again reuses storage instead of allocating it.
  PaintList& channels = m_spareChannels;
  channels.Clear();
  // The over-marks in drawn already say whether the indication shows them.
  painter.DrawChannels(row, col, drawn, true, channels);
  PaintList& verdict = m_spareVerdict;
  verdict.Clear();
  if (m_layout.showVerdict == 1) painter.DrawVerdict(row, col, drawn, verdict);
  GdiRect covered{0, 0, 0, 0};
  for (const PaintList* list : {&cell.channels, &channels, &cell.verdict, &verdict}) covered = Union(covered, list->Bounds());
  const GdiRect box = Intersection(covered, {0, 0, m_layout.width, m_layout.height});
  // Already damaged (after a complete paint, or a drawing nobody took yet): nothing to find out.
  if (!box.IsEmpty() && !m_damage.Covers(box)) {
    m_cellDamage.Clear();
    PaintList::Changes(cell.channels, channels, m_cellDamage);
    PaintList::Changes(cell.verdict, verdict, m_cellDamage);
    m_cellDamage.Coalesce(kCellParts);
    m_damage.Add(m_cellDamage);
    // Damage over half the image becomes the whole image (see TakeDamage), so the cells
    // still to come need not find out what of theirs changed.
    if (IsMostOfTheImage(m_damage)) DamageAll();
  }
  std::swap(cell.channels, channels);
  std::swap(cell.verdict, verdict);
}

void GridScene::AddDamage(const GdiRect& box) {
  if (!m_damage.Covers(box)) m_damage.Add(box);
}

void GridScene::DamageAll() {
  m_damage.Clear();
  AddDamage(GdiRect{0, 0, m_layout.width, m_layout.height});
}

// Damage over half the image or more is drawn as the whole image, one part, which a complete
// paint draws fastest.
bool GridScene::IsMostOfTheImage(const DamageList& damage) const {
  return damage.Area() * 2 >= DamageList::Area({0, 0, m_layout.width, m_layout.height});
}

std::vector<GdiRect> GridScene::TakeDamage() {
  const GdiRect image{0, 0, m_layout.width, m_layout.height};
  DamageList inside;
  for (const GdiRect& part : m_damage.Parts()) inside.Add(Intersection(part, image));
  m_damage.Clear();
  if (IsMostOfTheImage(inside)) return {image};
  inside.Coalesce(kTickParts);
  return inside.Parts();
}

// The first passes come as a copy of the base, which holds exactly what they draw.
void GridScene::Draw(QImage& image, const GdiRect& area) const {
  PixelCanvas canvas(image);
  ForEachBand(area, [&](const GdiRect& band) {
    canvas.SetClip(band);
    canvas.CopyRows(m_base, m_baseRow);
    DrawCellPasses(canvas);
  });
}

template <typename DrawPart>
void GridScene::ForEachBand(const GdiRect& area, DrawPart draw) const {
  for (int top = area.top; top < area.bottom;) {
    const int bottom = std::min(BandEnd(top), area.bottom);
    draw(GdiRect{area.left, top, area.right, bottom});
    top = bottom;
  }
}

// Bands end where cell rows do, since most drawing stays inside its cell; a tall cell row is
// cut into equal bands.
int GridScene::BandEnd(int top) const {
  const auto next = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top);
  const int rowTop = next == m_rowTops.begin() ? 0 : *(next - 1);
  const int rowEnd = next == m_rowTops.end() ? m_layout.height : *next;
  const int bands = std::max(1, (rowEnd - rowTop + kBandRows - 1) / kBandRows);
  const int height = (rowEnd - rowTop + bands - 1) / bands;
  return std::min(rowEnd, rowTop + (top - rowTop) / height * height + height);
}

void GridScene::DrawLayoutPasses(PixelCanvas& canvas) const {
  const int rows = m_layout.rows;
  const int cols = m_layout.cols;
  m_background.Replay(canvas);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m_cells[c][r].frames.Replay(canvas);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m_cells[c][r].channelFrames.Replay(canvas);
}

void GridScene::DrawCellPasses(PixelCanvas& canvas) const {
  const int rows = m_layout.rows;
  const int cols = m_layout.cols;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m_cells[c][r].channels.Replay(canvas);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m_cells[c][r].verdict.Replay(canvas);
  if (m_overlayShown) m_overlay.Replay(canvas);
}
