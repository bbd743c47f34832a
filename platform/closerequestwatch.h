#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <cstdint>
#include <functional>

class QWidget;

namespace plat {

// Sees the window system's request to close a window even while a modal window blocks it.
// Qt drops such a request before the window hears of it; on X11 the request is a
// WM_DELETE_WINDOW client message, which this filter recognises on its way in (it never takes
// the event away from Qt). On other window systems it sees nothing.
class CloseRequestWatch final : public QAbstractNativeEventFilter {
 public:
  // The two atoms of a close request on X11.
  struct Atoms {
    std::uint32_t wmProtocols = 0;
    std::uint32_t wmDeleteWindow = 0;
  };

  // Calls `onBlockedClose` on the user-interface thread when `window` is asked to close while
  // a modal window blocks it. Installs itself on the application; removes itself when destroyed.
  CloseRequestWatch(QWidget* window, std::function<void()> onBlockedClose);
  ~CloseRequestWatch() override;
  CloseRequestWatch(const CloseRequestWatch&) = delete;
  CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  // True when `message` (of `eventType`) asks the X11 window `windowId` to close.
  static bool IsCloseRequest(const QByteArray& eventType, const void* message, std::uint32_t windowId,
                             const Atoms& atoms);

 private:
  QWidget* m_window;
  std::function<void()> m_onBlockedClose;
  Atoms m_atoms;
};

}  // namespace plat
