#pragma once

// A close request that the window system could not deliver because a menu command ran a modal
// window: the main window closes as soon as that command has ended. Outside a command such a
// request is dropped, as a window blocked by a modal dialog drops it anywhere.
//
// Threads: the user-interface thread only.
class DeferredClose {
 public:
  void BeginCommand() { m_commandRunning = true; }
  // The command has ended; true when a close was requested while it ran.
  bool EndCommand() {
    m_commandRunning = false;
    return m_closeRequested;
  }
  void Request() {
    if (m_commandRunning) m_closeRequested = true;
  }
  bool CommandRunning() const { return m_commandRunning; }

 private:
  bool m_commandRunning = false;
  bool m_closeRequested = false;
};
