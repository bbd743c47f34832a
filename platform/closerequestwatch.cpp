#include "platform/closerequestwatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>

#include <xcb/xcb.h>

namespace plat {
namespace {

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return 0;
  const std::uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}

CloseRequestWatch::Atoms AtomsOfThisDisplay() {
  const auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return {};
  return {InternAtom(x11->connection(), "WM_PROTOCOLS"), InternAtom(x11->connection(), "WM_DELETE_WINDOW")};
}

}  // namespace

CloseRequestWatch::CloseRequestWatch(QWidget* window, std::function<void()> onBlockedClose)
    : m_window(window), m_onBlockedClose(std::move(onBlockedClose)), m_atoms(AtomsOfThisDisplay()) {
  if (m_atoms.wmDeleteWindow != 0) QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseRequestWatch::~CloseRequestWatch() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseRequestWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (m_window == nullptr || QGuiApplication::modalWindow() == nullptr) return false;
  if (IsCloseRequest(eventType, message, static_cast<std::uint32_t>(m_window->winId()), m_atoms)) m_onBlockedClose();
  return false;
}

bool CloseRequestWatch::IsCloseRequest(const QByteArray& eventType, const void* message, std::uint32_t windowId,
                                       const Atoms& atoms) {
  if (eventType != "xcb_generic_event_t" || message == nullptr || atoms.wmDeleteWindow == 0) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  return client->format == 32 && client->window == windowId && client->type == atoms.wmProtocols &&
         client->data.data32[0] == atoms.wmDeleteWindow;
}

}  // namespace plat
