#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

// Hands changes of the main window from any thread to the user-interface thread, queued and
// in order, without ever waiting for it. The frame-counter title is coalesced: at most one
// waits in the queue, and it shows the newest count when it runs.
//
// Threads: every call from any thread; the changes run on the window's thread, and only while
// the window exists.
class WindowPoster {
 public:
  // `frameTitle` gives the title for a frame count; it runs on the user-interface thread.
  WindowPoster(QWidget& window, std::function<QString(std::int32_t)> frameTitle);

  void Post(std::function<void()> change);
  void PostTitle(const QString& title);
  void PostFrameTitle(std::int32_t frame);

 private:
  QWidget& m_window;
  std::function<QString(std::int32_t)> m_frameTitle;
  std::atomic<std::int32_t> m_latestFrame{0};
  std::atomic<bool> m_frameTitlePending{false};
};
