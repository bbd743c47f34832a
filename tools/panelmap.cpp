/*
 * Draws a panel as a grid of cells, each split into a block of channel squares, and turns clicks
 * and tooltip requests back into a row, column and channel. SetPanel stores the squares, and
 * paintEvent and HitAt both derive geometry from the current widget size through CellRect and
 * ChannelRect, so painting and hit-testing always agree. A panel whose square count does not match
 * its grid is shown as empty, and every geometry call is guarded by that empty state.
 */
#include "tools/panelmap.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "verdict/verdict.h"

namespace tools {

namespace {

// Space around the whole grid, in pixels.
constexpr int kMargin = 6;
// Space between neighbouring cells, in pixels.
constexpr int kCellGap = 8;

// Black on light colours, white on dark ones, so a mark stays readable on any square.
QColor TextOn(const QColor& background) { return background.lightness() > 140 ? Qt::black : Qt::white; }

}  // namespace

PanelMap::PanelMap(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Only a complete panel is kept: a 2 × 3 grid needs exactly 2 × 3 × 32 = 192 entries, and any
// other count clears the map to zero rows so that paintEvent draws nothing.
void PanelMap::SetPanel(int rows, int cols, std::vector<Channel> channels) {
  const bool complete = rows > 0 && cols > 0 &&
                        channels.size() == static_cast<size_t>(rows) * cols * verdict::kChannels;
  m_rows = complete ? rows : 0;
  m_cols = complete ? cols : 0;
  m_channels = complete ? std::move(channels) : std::vector<Channel>{};
  update();
}

const PanelMap::Channel& PanelMap::At(int row, int col, int channel) const {
  // Same layout as SetPanel expects; for example, cell (1,2) of a 3-column panel, channel 5, is at
  // (1×3+2)×32+5 = 165.
  return m_channels[(static_cast<size_t>(row) * m_cols + col) * verdict::kChannels + channel];
}

QRect PanelMap::CellRect(int row, int col) const {
  // Integer division leaves any remainder unused at the right and bottom; for example, a width of
  // 640 with 3 columns gives (640−12−16)/3 = 204. It divides by m_cols, so it is only reached when
  // the panel is non-empty.
  const int width = (this->width() - 2 * kMargin - (m_cols - 1) * kCellGap) / m_cols;
  const int height = (this->height() - 2 * kMargin - (m_rows - 1) * kCellGap) / m_rows;
  return {kMargin + col * (width + kCellGap), kMargin + row * (height + kCellGap), width, height};
}

QRect PanelMap::ChannelRect(int row, int col, int channel) const {
  if (row < 0 || row >= m_rows || col < 0 || col >= m_cols || channel < 0 || channel >= verdict::kChannels) return {};
  const QRect cell = CellRect(row, col);
  const int title = fontMetrics().height();
  // The cell's top line, one font height tall, is kept for its title, and the channel block fills
  // the rest; the −1 on each side leaves a one-pixel gap between squares.
  const int width = cell.width() / kChannelCols;
  const int height = (cell.height() - title) / kChannelRows;
  return {cell.left() + (channel % kChannelCols) * width, cell.top() + title + (channel / kChannelCols) * height,
          width - 1, height - 1};
}

void PanelMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (m_rows == 0) return;
  // Every square has the same size, so the first square decides for all of them whether a mark
  // fits; when it does not, marked squares still get their frame.
  const bool roomForMarks = ChannelRect(0, 0, 0).height() >= fontMetrics().height();
  for (int row = 0; row < m_rows; ++row) {
    for (int col = 0; col < m_cols; ++col) {
      const QRect cell = CellRect(row, col);
      painter.setPen(palette().windowText().color());
      painter.drawText(cell.left(), cell.top(), cell.width(), fontMetrics().height(), Qt::AlignLeft | Qt::AlignVCenter,
                       tr("单元 %1,%2").arg(row).arg(col));
      for (int channel = 0; channel < verdict::kChannels; ++channel) {
        const Channel& shown = At(row, col, channel);
        const QRect square = ChannelRect(row, col, channel);
        painter.fillRect(square, shown.color);
        if (shown.mark.isEmpty()) continue;
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(square.adjusted(1, 1, -1, -1));
        if (!roomForMarks) continue;
        painter.setPen(TextOn(shown.color));
        painter.drawText(square, Qt::AlignCenter, shown.mark);
      }
    }
  }
}

std::optional<PanelMap::Hit> PanelMap::HitAt(QPoint point) const {
  for (int row = 0; row < m_rows; ++row) {
    for (int col = 0; col < m_cols; ++col) {
      if (!CellRect(row, col).contains(point)) continue;
      for (int channel = 0; channel < verdict::kChannels; ++channel) {
        // The one-pixel gap is added back, so a point in the gap counts for the square to its left
        // or above it instead of missing.
        if (ChannelRect(row, col, channel).adjusted(0, 0, 1, 1).contains(point)) return Hit{row, col, channel};
      }
    }
  }
  return std::nullopt;
}

void PanelMap::mousePressEvent(QMouseEvent* event) {
  if (const std::optional<Hit> hit = HitAt(event->position().toPoint())) {
    emit ChannelClicked(hit->row, hit->col, hit->channel);
  }
}

bool PanelMap::event(QEvent* event) {
  // Only tooltip events are handled here; everything else goes to QWidget.
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const std::optional<Hit> hit = HitAt(help->pos());
  if (hit && !At(hit->row, hit->col, hit->channel).tip.isEmpty()) {
    QToolTip::showText(help->globalPos(), At(hit->row, hit->col, hit->channel).tip, this);
  } else {
    QToolTip::hideText();
    // Hides any earlier tip when the point is not on a square that has a tip; the event is still
    // reported as handled.
    event->ignore();
  }
  return true;
}

}  // namespace tools
