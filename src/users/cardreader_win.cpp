// Windows only, free of Qt: raw keyboard input for the card reader.
#include "users/cardreader_win.h"

#include <utility>
#include <vector>

namespace {

constexpr USHORT GenericDesktopUsagePage = 1;
constexpr USHORT KeyboardUsage = 6;

// The reader's key-down, key-up and the characters already translated from
// them: none of them may reach the focused field.
constexpr UINT FirstReaderKeyMessage = WM_KEYDOWN;
constexpr UINT LastReaderKeyMessage = WM_CHAR;

RAWINPUTDEVICE KeyboardDevice(DWORD flags, HWND target) {
  RAWINPUTDEVICE device{};
  device.usUsagePage = GenericDesktopUsagePage;
  device.usUsage = KeyboardUsage;
  device.dwFlags = flags;
  device.hwndTarget = target;
  return device;
}

std::wstring DeviceName(HANDLE device) {
  UINT length = 0;  // in characters, with the terminating zero
  if (GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, nullptr, &length) != 0 || length == 0)
    return {};
  std::wstring name(length, L'\0');
  const UINT copied = GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, name.data(), &length);
  if (copied == static_cast<UINT>(-1) || copied == 0) return {};
  name.resize(copied);
  while (!name.empty() && name.back() == L'\0') name.pop_back();
  return name;
}

}  // namespace

TRawInputKeyboardWin::TRawInputKeyboardWin(std::wstring devicePathPrefix, HWND targetWindow,
                                           TRawKeyboardSink &sink)
    : m_devicePathPrefix(std::move(devicePathPrefix)), m_targetWindow(targetWindow), m_sink(sink) {}

TRawInputKeyboardWin::~TRawInputKeyboardWin() { Unregister(); }

bool TRawInputKeyboardWin::Register() {
  if (m_registered) return true;
  RAWINPUTDEVICE device = KeyboardDevice(0, m_targetWindow);
  m_registered = RegisterRawInputDevices(&device, 1, sizeof(device)) != FALSE;
  return m_registered;
}

void TRawInputKeyboardWin::Unregister() {
  if (!m_registered) return;
  // Removal takes no target window.
  RAWINPUTDEVICE device = KeyboardDevice(RIDEV_REMOVE, nullptr);
  RegisterRawInputDevices(&device, 1, sizeof(device));
  m_registered = false;
}

bool TRawInputKeyboardWin::HandleMessage(const MSG &message) {
  if (!m_registered || message.message != WM_INPUT) return false;
  if (m_targetWindow != nullptr && message.hwnd != m_targetWindow) return false;
  const HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(message.lParam);
  UINT announced = 0;
  if (GetRawInputData(handle, RID_INPUT, nullptr, &announced, sizeof(RAWINPUTHEADER)) != 0 ||
      announced < sizeof(RAWINPUTHEADER))
    return true;
  // RAWINPUT holds pointer-sized members: read into suitably aligned storage.
  std::vector<RAWINPUT> storage((announced + sizeof(RAWINPUT) - 1) / sizeof(RAWINPUT));
  UINT size = announced;
  const UINT read =
      GetRawInputData(handle, RID_INPUT, storage.data(), &size, sizeof(RAWINPUTHEADER));
  if (read != announced) {
    m_sink.RawInputSizeMismatch();
    return true;
  }
  ProcessInput(storage.front());
  PRAWINPUT input = storage.data();
  DefRawInputProc(&input, 1, sizeof(RAWINPUTHEADER));
  return true;
}

void TRawInputKeyboardWin::ProcessInput(const RAWINPUT &input) {
  if (input.header.dwType != RIM_TYPEKEYBOARD) return;
  if (!IsReader(input.header.hDevice)) return;  // another keyboard: left alone
  if (input.data.keyboard.Message == WM_KEYUP) {
    // The low word is the unshifted character; the top bit marks a dead key.
    const UINT mapped = MapVirtualKeyW(input.data.keyboard.VKey, MAPVK_VK_TO_CHAR);
    const wchar_t character = static_cast<wchar_t>(mapped & 0xFFFF);
    if (character != 0) m_sink.ReaderKey(character);
  }
  RemovePendingKeyMessages();
}

bool TRawInputKeyboardWin::IsReader(HANDLE device) {
  if (device == m_lastDevice) return m_lastDeviceIsReader;
  const std::wstring name = DeviceName(device);
  m_sink.KeyboardDeviceName(name);
  m_lastDevice = device;
  m_lastDeviceIsReader =
      !m_devicePathPrefix.empty() && name.find(m_devicePathPrefix) != std::wstring::npos;
  return m_lastDeviceIsReader;
}

void TRawInputKeyboardWin::RemovePendingKeyMessages() {
  // Key messages go to the focused window, which lies within the active
  // window of this thread; PeekMessage takes the window's children too.
  const HWND active = GetActiveWindow();
  if (active == nullptr) return;
  MSG pending;
  while (PeekMessageW(&pending, active, FirstReaderKeyMessage, LastReaderKeyMessage, PM_REMOVE))
    m_sink.KeyMessageRemoved(pending.message, pending.hwnd);
}
