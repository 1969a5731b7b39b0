#pragma once
// Windows only, free of Qt: the card reader through the raw keyboard input.
// The application's main window is registered for raw keyboard input (usage
// page 1, usage 6, no flags: input arrives only while the program is in the
// foreground). Every WM_INPUT of that window is read here; keystrokes of the
// device whose raw-input device name contains the prefix are mapped to their
// unshifted characters at key release, and that device's pending key
// messages are removed from the queue so they never reach the focused field.
// Keystrokes of other keyboards are left alone.
#include <windows.h>

#include <string>

// What the raw keyboard reports back to its owner (the buffer and the run
// log live on the Qt side). Called on the GUI thread.
class TRawKeyboardSink {
 public:
  // A key of the reader released, as its unshifted character (digits, capital
  // letters, the carriage return for Enter); never 0.
  virtual void ReaderKey(wchar_t character) = 0;
  // A keyboard device seen for the first time in a row (its name looked up).
  virtual void KeyboardDeviceName(const std::wstring &name) = 0;
  // A pending key message of the reader removed from the queue.
  virtual void KeyMessageRemoved(UINT message, HWND window) = 0;
  // GetRawInputData read another size than it announced; the input is dropped.
  virtual void RawInputSizeMismatch() = 0;

 protected:
  ~TRawKeyboardSink() = default;
};

class TRawInputKeyboardWin {
 public:
  // targetWindow receives WM_INPUT; nullptr lets the input follow the
  // keyboard focus within the program.
  TRawInputKeyboardWin(std::wstring devicePathPrefix, HWND targetWindow, TRawKeyboardSink &sink);
  ~TRawInputKeyboardWin();  // Unregister()
  TRawInputKeyboardWin(const TRawInputKeyboardWin &) = delete;
  TRawInputKeyboardWin &operator=(const TRawInputKeyboardWin &) = delete;

  // False when Windows refused the registration.
  bool Register();
  void Unregister();

  // For every message the GUI thread dispatches. Reads a WM_INPUT of the
  // target window and returns true; the message still needs the system's
  // default handling afterwards (DefWindowProc cleans up the raw input).
  bool HandleMessage(const MSG &message);

 private:
  void ProcessInput(const RAWINPUT &input);
  bool IsReader(HANDLE device);
  void RemovePendingKeyMessages();

  const std::wstring m_devicePathPrefix;
  const HWND m_targetWindow;
  TRawKeyboardSink &m_sink;
  bool m_registered = false;
  // The device of the last keystroke and whether it is the reader: a burst of
  // keystrokes from one device costs one name look-up.
  HANDLE m_lastDevice = INVALID_HANDLE_VALUE;
  bool m_lastDeviceIsReader = false;
};
