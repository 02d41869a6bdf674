// Stands in for the browser in the Windows desktop program's tests: appends
// its command line to the file VELTRANE_STAND_IN_LOG names, shows a window
// as the browser's application window would, and notes when it is closed.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void note(const std::wstring& line) {
  wchar_t log[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VELTRANE_STAND_IN_LOG", log, MAX_PATH)) return;
  if (FILE* f = _wfopen(log, L"ab")) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), n, nullptr, nullptr);
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }
}

LRESULT CALLBACK on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    note(L"closed");
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  note(std::wstring(L"launched ") + GetCommandLineW());
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = on_message;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"BrowserStandIn";
  RegisterClassW(&window_class);
  HWND window = CreateWindowW(L"BrowserStandIn", L"Veltrane Node", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
