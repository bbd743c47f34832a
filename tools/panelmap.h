#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace tools {

// The panel as the tester sees it: its grid of cells, each cell's 32 channels as a block of
// 4 × 8 squares (channel 0 top left, row by row), every square in the colour a view gives it.
// A marked square (a failing channel) gets a dark frame and its mark written in it.
class PanelMap : public QWidget {
  Q_OBJECT

 public:
  struct Channel {
    QColor color = Qt::lightGray;
    QString mark;  // empty: not marked
    QString tip;   // shown when the pointer rests on the square
  };
  static constexpr int kChannelRows = 4;
  static constexpr int kChannelCols = 8;

  explicit PanelMap(QWidget* parent = nullptr);

  // `channels` holds rows × cols × 32 entries, cell by cell in rows, channel by channel.
  void SetPanel(int rows, int cols, std::vector<Channel> channels);
  int Rows() const { return m_rows; }
  int Cols() const { return m_cols; }
  // The square of a channel in widget coordinates (empty outside the panel).
  QRect ChannelRect(int row, int col, int channel) const;

  QSize sizeHint() const override { return {640, 420}; }
  QSize minimumSizeHint() const override { return {240, 160}; }

 signals:
  void ChannelClicked(int row, int col, int channel);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Hit {
    int row, col, channel;
  };
  QRect CellRect(int row, int col) const;
  std::optional<Hit> HitAt(QPoint point) const;
  const Channel& At(int row, int col, int channel) const;

  int m_rows = 0;
  int m_cols = 0;
  std::vector<Channel> m_channels;
};

}  // namespace tools
