// The system backend of wait_policy.h on Win32.
//
// Words of one process sleep with WaitOnAddress, looked up at run time so
// that the library still loads on systems without it (a short sleep stands
// in there; every caller re-checks its condition after a wake). Words shared
// between processes are never slept on through these calls here: the named
// objects of this folder sleep on system events of their own.
#include "platform/wait_policy.h"

#include <windows.h>

namespace platform::detail {
namespace {

using WaitOnAddressCall = BOOL(WINAPI*)(volatile VOID*, PVOID, SIZE_T, DWORD);
using WakeByAddressCall = VOID(WINAPI*)(PVOID);

struct AddressWaits {
  WaitOnAddressCall wait = nullptr;
  WakeByAddressCall wake_one = nullptr;
  WakeByAddressCall wake_all = nullptr;
};

template <typename Call>
Call look_up(HMODULE module, const char* name) {
  return module == nullptr
             ? nullptr
             : reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const AddressWaits& address_waits() {
  static const AddressWaits waits = [] {
    AddressWaits found;
    HMODULE module = GetModuleHandleA("kernelbase.dll");
    if (module == nullptr) module = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
    found.wait = look_up<WaitOnAddressCall>(module, "WaitOnAddress");
    found.wake_one = look_up<WakeByAddressCall>(module, "WakeByAddressSingle");
    found.wake_all = look_up<WakeByAddressCall>(module, "WakeByAddressAll");
    if (found.wait == nullptr || found.wake_one == nullptr || found.wake_all == nullptr)
      found = AddressWaits{};
    return found;
  }();
  return waits;
}

std::uint64_t counter_frequency() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<std::uint64_t>(f.QuadPart);
  }();
  return frequency;
}

}  // namespace

void sleep_on_word(std::atomic<std::uint32_t>* word, std::uint32_t expected, int timeout_ms,
                   bool shared) {
  const AddressWaits& waits = address_waits();
  if (shared || waits.wait == nullptr) {
    if (word->load(std::memory_order_acquire) == expected) Sleep(timeout_ms == 0 ? 0 : 1);
    return;
  }
  waits.wait(reinterpret_cast<volatile VOID*>(word), &expected, sizeof expected,
             timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

void wake_word(std::atomic<std::uint32_t>* word, int count, bool shared) {
  const AddressWaits& waits = address_waits();
  if (shared || waits.wait == nullptr) return;
  if (count == 1) {
    waits.wake_one(reinterpret_cast<PVOID>(word));
  } else {
    waits.wake_all(reinterpret_cast<PVOID>(word));
  }
}

void yield_processor() { SwitchToThread(); }

int current_processor() { return static_cast<int>(GetCurrentProcessorNumber()); }

std::uint64_t now_ns() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const std::uint64_t frequency = counter_frequency();
  return ticks / frequency * 1000000000ULL + ticks % frequency * 1000000000ULL / frequency;
}

}  // namespace platform::detail
