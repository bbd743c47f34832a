#include "app/windowposter.h"

#include <QMetaObject>
#include <QWidget>

WindowPoster::WindowPoster(QWidget& window, std::function<QString(std::int32_t)> frameTitle)
    : m_window(window), m_frameTitle(std::move(frameTitle)) {}

void WindowPoster::Post(std::function<void()> change) {
  QMetaObject::invokeMethod(&m_window, std::move(change), Qt::QueuedConnection);
}

void WindowPoster::PostTitle(const QString& title) {
  Post([this, title] { m_window.setWindowTitle(title); });
}

void WindowPoster::PostFrameTitle(std::int32_t frame) {
  m_latestFrame.store(frame, std::memory_order_relaxed);
  if (m_frameTitlePending.exchange(true)) return;
  Post([this] {
    m_frameTitlePending.store(false);
    m_window.setWindowTitle(m_frameTitle(m_latestFrame.load(std::memory_order_relaxed)));
  });
}
