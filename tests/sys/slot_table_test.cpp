// The request slot table, and the checks kx_driver_request makes before
// anything is sent (no device behind the handle).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "dedoda.h"
#include "transport/device.h"
#include "transport/interface/simulator_device.h"
#include "handle/handle.h"
#include "handle/slot_table.h"
#include "handle/slots.h"
#include "protocol/driver_records.h"

namespace {

using kx::sys::Slot;
using kx::sys::Slots;

// A handle with its fixed slots and no device: requests that pass the checks
// fail at the device.
struct BareHandle {
  // The handle is made directly and never opened. Only its magic, ticket and fixed slots are set,
  // so the handle checks pass and anything that reaches the device fails.
  std::unique_ptr<kx_handle> kx = std::make_unique<kx_handle>();
  BareHandle() {
    kx->magic = kx::sys::kHandleMagic;
    // DriverRequest rows that get past the handle and record-mark checks expect this ticket in the
    // record's magic word afterwards.
    kx->ticket = 0x5a5a;
    EXPECT_EQ(kx::sys::create_fixed_slots(kx->locked), KX_OK);
  }
  // Frees what create_fixed_slots made, even when an expectation above has failed.
  ~BareHandle() { kx::sys::release_slots(kx->locked); }
};

// The two words after the header are the selectors that choose_slot reads; the test sets them per
// row, and rest pads the record behind them.
struct Record {
  kx::wire::morvantex_header header{};
  std::uint32_t word16 = 0;
  std::uint32_t word20 = 0;
  std::uint32_t rest[6] = {};
};

// Turns a slot pointer into a readable name by comparing addresses, so a failure names the slot. A
// null pointer gives "none" and an address outside every slot gives "?".
std::string slot_name(const Slots& s, const Slot* slot) {
  const struct {
    const Slot* slot;
    const char* name;
  } fixed[] = {{&s.spare1, "spare1"},      {&s.spare2, "spare2"},     {&s.pair1, "pair1"},
               {&s.pair3, "pair3"},        {&s.call, "call"},         {&s.open, "open"},
               {&s.shared95, "shared95"},  {&s.single65, "single65"}, {&s.window, "window"},
               {&s.nolock152, "nolock152"}};
  if (slot == nullptr) return "none";
  for (const auto& entry : fixed) {
    if (entry.slot == slot) return entry.name;
  }
  // Both fifo and direct are searched with the same bound, kFifoSlots.
  for (int i = 0; i < kx::sys::kFifoSlots; ++i) {
    if (slot == &s.fifo[i]) return "fifo[" + std::to_string(i) + "]";
    if (slot == &s.direct[i]) return "direct[" + std::to_string(i) + "]";
  }
  return "?";
}

// Only fifo[3] and direct[15] are made ready. So code 54 with word16 3 gets fifo[3] while word16 4
// is refused, and code 150 with 15 succeeds while 0 is refused. For code 16, word20 decides the
// slot: 5 gives pair3, 6 gives pair1 and 7 gives the locked call slot. Code 54 with word20 17
// takes the call slot even though fifo[3] is ready.
TEST(SlotTable, ChoosesSlotAndLock) {
  BareHandle h;
  Slots& slots = h.kx->locked;
  ASSERT_EQ(kx::sys::make_slot_ready(slots.fifo[3]), KX_OK);
  ASSERT_EQ(kx::sys::make_slot_ready(slots.direct[15]), KX_OK);

  const struct {
    std::uint32_t code, word16, word20;
    const char* slot;
    bool locked;
    int refusal;
  } cases[] = {
      {16, 0, 5, "pair3", false, KX_OK},
      {16, 0, 6, "pair1", false, KX_OK},
      {16, 0, 7, "call", true, KX_OK},
      {54, 3, 17, "call", true, KX_OK},
      {54, 3, 0, "fifo[3]", true, KX_OK},
      {54, 4, 0, "none", false, KX_ERROR_FIFOCLOSED},
      {65, 0, 0, "single65", true, KX_OK},
      {89, 1, 0, "pair3", true, KX_OK},
      {89, 3, 0, "pair3", true, KX_OK},
      {89, 2, 0, "pair1", true, KX_OK},
      {95, 0, 0, "shared95", true, KX_OK},
      {146, 0, 0, "shared95", true, KX_OK},
      {150, 15, 0, "direct[15]", true, KX_OK},
      {150, 0, 0, "none", false, KX_ERROR_DIRECT_CLOSED},
      {152, 0, 0, "nolock152", false, KX_OK},
      {74, 0, 0, "call", true, KX_OK},
      {18, 1, 5, "call", true, KX_OK},
      {0x10000 + 16, 0, 5, "call", true, KX_OK},  // a large code is none of the small codes' rows
  };
  for (const auto& c : cases) {
    Record record;
    record.word16 = c.word16;
    record.word20 = c.word20;
    // choose_slot reads word16 and word20 from the record passed as the request.
    kx::sys::SlotChoice choice = kx::sys::choose_slot(slots, c.code, &record);
    EXPECT_EQ(slot_name(slots, choice.slot), c.slot)
        << "code " << c.code << " word16 " << c.word16 << " word20 " << c.word20;
    EXPECT_EQ(choice.locked, c.locked) << "code " << c.code << " word16 " << c.word16;
    EXPECT_EQ(choice.refusal, c.refusal) << "code " << c.code << " word16 " << c.word16;
  }
}

// The asserted condition is jack < arraysize, and the rows expect jack 16 to fail it for both fifo
// and direct. The choice is then refused with no slot.
TEST(SlotTable, JackBeyondTheArrayIsRefusedWithAnAssertion) {
  BareHandle h;
  const struct {
    std::uint32_t code;
    int refusal;
    const char* condition;
  } cases[] = {
      {54, KX_ERROR_FIFOCLOSED, "((morvantex_fifo *) pointer)->jack < arraysize(kx->locked.fifo)"},
      {150, KX_ERROR_DIRECT_CLOSED,
       "((morvantex_direct *) pointer)->jack < arraysize(kx->locked.direct)"},
  };
  for (const auto& c : cases) {
    Record record;
    record.word16 = 16;
    // The assertion report goes to standard error. It is checked for its tag, the condition's text
    // and the source path.
    testing::internal::CaptureStderr();
    kx::sys::SlotChoice choice = kx::sys::choose_slot(h.kx->locked, c.code, &record);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(choice.slot, nullptr) << "code " << c.code;
    EXPECT_EQ(choice.refusal, c.refusal) << "code " << c.code;
    EXPECT_NE(report.find("Assert:DEDODA"), std::string::npos) << report;
    EXPECT_NE(report.find(c.condition), std::string::npos) << report;
    EXPECT_NE(report.find("dedoda/kx_sys"), std::string::npos) << report;
  }
}

// The rows run through the checks in order: null handle, handle magic, then the record's mark. In
// those three rows the magic word is left as it was. Debug sub-commands 115 and 116 return KX_OK
// even though this handle has no device. In every row the status word stays 0.
TEST(DriverRequest, RefusesBeforeSending) {
  BareHandle h;
  // A zeroed handle has magic 0, so it fails the magic check with KX_ERROR_KXMAGIC rather than the
  // null check.
  kx_handle zeroed{};
  const struct {
    const char* what;
    kx_handle* kx;
    std::uint32_t magic;
    int code;
    std::uint32_t word16;
    int wanted;
    std::uint32_t magic_after;  // what the record's magic word holds afterwards
  } cases[] = {
      {"null handle", nullptr, KX_RECORD_MAGIC, 74, 0, KX_ERROR_KXNULL, KX_RECORD_MAGIC},
      {"zeroed handle", &zeroed, KX_RECORD_MAGIC, 74, 0, KX_ERROR_KXMAGIC, KX_RECORD_MAGIC},
      {"record without mark", h.kx.get(), 1234, 74, 0, KX_ERROR_INTERNALMAGIC, 1234},
      {"debug 115", h.kx.get(), KX_RECORD_MAGIC, KX_DEBUG_REQUEST, 115, KX_OK, 0x5a5a},
      {"debug 116", h.kx.get(), KX_RECORD_MAGIC, KX_DEBUG_REQUEST, 116, KX_OK, 0x5a5a},
      {"fifo never ready", h.kx.get(), KX_RECORD_MAGIC, 54, 2, KX_ERROR_FIFOCLOSED, 0x5a5a},
      {"direct never ready", h.kx.get(), KX_RECORD_MAGIC, 150, 2, KX_ERROR_DIRECT_CLOSED, 0x5a5a},
  };
  for (const auto& c : cases) {
    Record record;
    record.header.size = sizeof record;
    record.header.magic = c.magic;
    record.word16 = c.word16;
    EXPECT_EQ(kx_driver_request(c.kx, c.code, &record), c.wanted) << c.what;
    EXPECT_EQ(record.header.magic, c.magic_after) << c.what;
    EXPECT_EQ(record.header.status, 0) << c.what;
  }
  // A null record is refused as a missing mark, not as a null handle.
  EXPECT_EQ(kx_driver_request(h.kx.get(), 74, nullptr), KX_ERROR_INTERNALMAGIC);
}

// When the I/O control fails, the record's magic word ends up back at KX_RECORD_MAGIC rather than
// the ticket, its code word holds the request code, and an error report is written to standard
// error.
TEST(DriverRequest, DeviceFailureIsReportedAndPutsTheMarkBack) {
  BareHandle h;  // no device: the I/O control itself fails
  Record record;
  record.header.size = sizeof record;
  record.header.magic = KX_RECORD_MAGIC;
  testing::internal::CaptureStderr();
  int result = kx_driver_request(h.kx.get(), KX_QUERY_REQUEST, &record);
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, KX_ERROR_IOCTL_FAILED);
  EXPECT_EQ(record.header.magic, static_cast<std::uint32_t>(KX_RECORD_MAGIC));
  EXPECT_EQ(record.header.code, static_cast<std::uint32_t>(KX_QUERY_REQUEST));
  EXPECT_NE(report.find("Error:DEDODA"), std::string::npos) << report;
  EXPECT_NE(report.find("KX_ERROR_IOCTL_FAILED:GetLastError:"), std::string::npos) << report;
}

TEST(MemoryWindow, AddressNeedsAMappedWindowAndAnOffsetInside) {
  BareHandle h;
  uintptr_t address = 0;
  // Before any window is mapped, both the address lookup and the attach fail with
  // KX_ERROR_PROGRAM.
  EXPECT_EQ(kx_window_address(h.kx.get(), 8192, &address), KX_ERROR_PROGRAM);
  EXPECT_EQ(kx_window_attach(h.kx.get(), 1, 0, 1), KX_ERROR_PROGRAM);
  // The rows expect kx_window_address to use windows[2] once it is marked mapped. With size
  // 0x10000, offsets 4096 through 0x10000 inclusive are accepted, while 4095, 0x10001 and -1 are
  // refused.
  kx::sys::Window& window = h.kx->locked.windows[2];
  window.mapped = 1;
  window.mapped_address = static_cast<std::uintptr_t>(0x7f0000100000ull);
  window.mapped_size = 0x10000;
  const struct {
    int offset;
    int wanted;
  } cases[] = {{4095, KX_ERROR_PARAMETER},
               {4096, KX_OK},
               {0x10000, KX_OK},
               {0x10001, KX_ERROR_PARAMETER},
               {-1, KX_ERROR_PARAMETER}};
  for (const auto& c : cases) {
    address = 0;
    EXPECT_EQ(kx_window_address(h.kx.get(), c.offset, &address), c.wanted) << "offset " << c.offset;
    if (c.wanted == KX_OK) {
      // For example, offset 4096 gives 0x7f0000100000 + 0x1000 = 0x7f0000101000.
      EXPECT_EQ(address, window.mapped_address + static_cast<unsigned>(c.offset))
          << "offset " << c.offset;
    }
  }
  // A null output pointer is still answered with KX_OK.
  EXPECT_EQ(kx_window_address(h.kx.get(), 4096, nullptr), KX_OK);
}

// Paths with the QMXDriver name reach the simulator. The digits after the name give the index, no
// digits give 0, and a non-digit gives -1. For other paths, or the empty one, the index is not
// checked; the preset 99 shows whether it was written.
TEST(DeviceWrappers, SimulatorIndexOfAPath) {
  const struct {
    const char* path;
    bool reaches;
    int index;
  } cases[] = {
      {"\\\\.\\QMXDriver0", true, 0},
      {"\\\\.\\QMXDriver12", true, 12},
      {"\\\\.\\QMXDriverX3", true, -1},
      {"\\\\.\\QMXDriver", true, 0},
      {"\\\\.\\NyxaroRAW0", false, 0},
      {"\\\\.\\ZUZAravarX0", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    int index = 99;
    EXPECT_EQ(kx::sys::simulator_index_of(c.path, &index), c.reaches) << c.path;
    if (c.reaches) {
      EXPECT_EQ(index, c.index) << c.path;
    }
  }
}

}  // namespace
