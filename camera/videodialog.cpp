#include "camera/videodialog.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include "camera/samplegrabbercb.h"
#include "resources/cameratemplate.h"
#include "resources/dialogbuilder.h"

namespace {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

void StyleVideoArea(QFrame* area) {
  area->setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette palette = area->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  area->setPalette(palette);
}

}  // namespace

CVideoDialog::CVideoDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
  resources::DialogBuilder builder(resources::Dialog(resources::video::kDialog));
  builder.Build(this);
  m_cameraList = qobject_cast<QComboBox*>(builder.Item(resources::video::kCameraList));
  m_preview = qobject_cast<QFrame*>(builder.Item(resources::video::kVideoArea));
  // The template's height includes the drop-down part; the closed box is as high as its text.
  m_cameraList->resize(m_cameraList->width(), m_cameraList->sizeHint().height());
  StyleVideoArea(m_preview);
  connect(qobject_cast<QPushButton*>(builder.Item(resources::video::kStartCamera)), &QPushButton::clicked,
          this, &CVideoDialog::OnStartCamera);
  connect(qobject_cast<QPushButton*>(builder.Item(resources::video::kSnapshot)), &QPushButton::clicked,
          this, &CVideoDialog::OnSnapshot);
  connect(qobject_cast<QPushButton*>(builder.Item(IDOK)), &QPushButton::clicked, this,
          &QDialog::accept);
  connect(qobject_cast<QPushButton*>(builder.Item(IDCANCEL)), &QPushButton::clicked, this,
          &QDialog::reject);
  OnInitDialog();
}

void CVideoDialog::OnInitDialog() {
  m_capture.ListCameras(m_cameraList);
  m_cameraList->setCurrentIndex(0);
}

void CVideoDialog::OnStartCamera() { m_capture.StartCapture(m_cameraList->currentIndex(), m_preview); }

void CVideoDialog::OnSnapshot() { s_snapshotRequested.store(true); }

void CVideoDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnSize();
}

QRect CVideoDialog::VideoArea(const QMargins& frame, const QSize& client) {
  // The window's outer rectangle in client coordinates.
  const int left = -frame.left();
  const int top = -frame.top();
  const int right = client.width() + frame.right();
  const int bottom = client.height() + frame.bottom();
  const QRect area(left + 20, top + 75, right - 30, bottom - 60);
  return area.intersected(QRect(QPoint(0, 0), client));
}

void CVideoDialog::OnSize() {
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  m_preview->setGeometry(VideoArea(frame, inner.size()));
  m_capture.FitPreview();
}

// Enter ends the window as its hidden default button would, unless a visible button has the
// focus and takes it.
void CVideoDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
