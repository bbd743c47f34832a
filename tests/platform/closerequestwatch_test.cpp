#include <gtest/gtest.h>

#include <QByteArray>

#include <xcb/xcb.h>

#include "platform/closerequestwatch.h"

namespace {

constexpr plat::CloseRequestWatch::Atoms kAtoms{.wmProtocols = 281, .wmDeleteWindow = 238};
constexpr std::uint32_t kWindow = 0x200006;

xcb_client_message_event_t Message(std::uint32_t window, std::uint32_t type, std::uint32_t protocol) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE | 0x80;  // sent by another client
  event.format = 32;
  event.window = window;
  event.type = type;
  event.data.data32[0] = protocol;
  return event;
}

// Only the window system's request to close this very window counts; every other event, and
// every event of another window system, passes unseen.
TEST(CloseRequestWatch, RecognisesOnlyADeleteRequestForItsWindow) {
  struct Case {
    const char* name;
    QByteArray type;
    xcb_client_message_event_t event;
    bool close;
  };
  xcb_client_message_event_t notClient = Message(kWindow, 281, 238);
  notClient.response_type = XCB_KEY_PRESS;
  xcb_client_message_event_t narrow = Message(kWindow, 281, 238);
  narrow.format = 8;
  const Case cases[] = {
      {"delete request", "xcb_generic_event_t", Message(kWindow, 281, 238), true},
      {"another window", "xcb_generic_event_t", Message(kWindow + 1, 281, 238), false},
      {"another protocol (take focus)", "xcb_generic_event_t", Message(kWindow, 281, 239), false},
      {"another message type", "xcb_generic_event_t", Message(kWindow, 300, 238), false},
      {"not a client message", "xcb_generic_event_t", notClient, false},
      {"8-bit data", "xcb_generic_event_t", narrow, false},
      {"another window system", "windows_generic_MSG", Message(kWindow, 281, 238), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::CloseRequestWatch::IsCloseRequest(c.type, &c.event, kWindow, kAtoms), c.close) << c.name;
  }
  EXPECT_FALSE(plat::CloseRequestWatch::IsCloseRequest("xcb_generic_event_t", &cases[0].event, kWindow, {}))
      << "without atoms, as off X11";
}

}  // namespace
