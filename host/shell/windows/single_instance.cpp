#include "shell/windows/single_instance.h"

namespace veltrane {

std::optional<SingleInstance> SingleInstance::take(std::chrono::milliseconds wait) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\network.veltrane.Node");
  if (!mutex) return std::nullopt;
  // Abandoned: the last holder ended without letting go; the hold is ours now.
  const DWORD got = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
  if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return SingleInstance(mutex);
  CloseHandle(mutex);
  return std::nullopt;
}

SingleInstance::~SingleInstance() {
  if (!mutex_) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

UINT show_window_message() {
  static const UINT message = RegisterWindowMessageW(L"network.veltrane.Node.Show");
  return message;
}

}  // namespace veltrane
