/*
 * Helpers for the fault tests that drive the simulator from outside the library.
 * wait_for_device_flash_read maps the device endpoint file and scans its recorded requests.
 * BackgroundUpdater runs orvixup on its own thread. expected_region and count_mismatches compare
 * flash words, read one at a time through the driver's debug request, with the embedded images.
 * RawSimulatorClient speaks the shared-memory protocol itself: open() gets a ticket. Each send()
 * takes the host-to-device mutex, writes the area, resets ready, sets the trigger, waits for ready
 * and releases the mutex; the two *_leave methods stop partway and keep the mutex.
 */
#include "fault_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "images/flash_image.h"
#include "protocol/device_endpoint.h"
#include "platform/named_event.h"
#include "platform/named_mutex.h"
#include "platform/object_names.h"
#include "platform/shared_file.h"
#include "platform/shared_section.h"
#include "protocol/simulator_extension.h"
#include "protocol/simulator_interface.h"
#include "protocol/driver_records.h"

namespace kxtest {
namespace {

namespace wire = kx::wire;

// Image table entry of each region the upgrade writes.
struct RegionImage {
  // Flash region number as tests and logs use it.
  int region;
  // Index into the embedded image table.
  int entry;
};
// Region 5 has no entry, so expected_region(5) yields only zeros.
constexpr RegionImage kRegionImages[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 4}};

}  // namespace

bool wait_for_device_flash_read(const std::string& endpoint, std::uint32_t address,
                                int timeout_ms) {
  namespace channel = platform::detail;
  const channel::SharedMapping mapping =
      channel::open_shared_file(endpoint, channel::kEndpointSize);
  if (mapping.data == nullptr) return false;
  const auto* header = static_cast<const channel::EndpointHeader*>(mapping.data);
  const auto start = std::chrono::steady_clock::now();
  bool seen = false;
  while (!seen && elapsed_ms(start) < timeout_ms) {
    // Clamped so a high-water count above the slot array never indexes past it.
    const std::uint32_t used = std::min(header->high_water.load(), channel::kSlotCount);
    for (std::uint32_t i = 0; i < used && !seen; ++i) {
      const unsigned char* record = header->slots[i].record;
      // A slot matches when its size word equals a flash-read record's size, the word at byte 16
      // is the flash-read sub-command and the offset at byte 20 is at or past `address`. For
      // example, kFlashRegionSize + 4000 matches any read 1000 words or more into region 1.
      seen = wire::word_at(record, 0) == sizeof(wire::morvantex_debug_flash_read) &&
             wire::word_at(record, 16) == wire::kDebugReadFlash &&
             wire::word_at(record, 20) >= address;
    }
    if (!seen) usleep(1000);
  }
  channel::unmap_shared(mapping);
  return seen;
}

std::string persistent_board(const std::string& flash, const std::string& log,
                             const std::string& more) {
  // Example: ("f", "l", "x=1") gives "flash=f,log=l,x=1".
  std::string keys = "flash=" + flash + ",log=" + log;
  if (!more.empty()) keys += "," + more;
  return keys;
}

BackgroundUpdater::BackgroundUpdater(const std::string& input, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  // `start` is taken before the thread exists, so seconds_ also counts thread startup. result_ and
  // seconds_ are written only by the thread and are safe to read after join().
  thread_ = std::thread([this, input, timeout_ms, start] {
    result_ = run_program({program_path("ORVIXUP_PATH"), "PCI,card:0"}, input, {}, timeout_ms);
    seconds_ = elapsed_ms(start) / 1000.0;
  });
}

BackgroundUpdater::~BackgroundUpdater() { join(); }

// joined_ makes repeated calls return the same result; the destructor relies on this so the thread
// is never destroyed while still joinable.
const RunResult& BackgroundUpdater::join() {
  if (!joined_) {
    thread_.join();
    joined_ = true;
  }
  return result_;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An absent file reads as empty, so wait_for_text keeps polling until the file appears.
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  while (elapsed_ms(start) < timeout_ms) {
    if (read_file(path).find(text) != std::string::npos) return true;
    usleep(2000);
  }
  return false;
}

std::vector<unsigned char> expected_region(int region) {
  // The image fills the front of the buffer; the rest of the verified length stays zero.
  std::vector<unsigned char> bytes(wire::kFlashVerifyLength, 0);
  for (const RegionImage& r : kRegionImages) {
    if (r.region != region) continue;
    const orvix::images::FlashImage image = orvix::images::embedded_image(r.entry);
    std::memcpy(bytes.data(), image.data, static_cast<std::size_t>(image.size));
  }
  return bytes;
}

int read_flash_word(kx_handle* kx, std::uint32_t address, std::uint32_t* word) {
  wire::morvantex_debug_flash_read record{};
  record.header.size = sizeof record;
  record.header.magic = wire::kRecordMagic;
  record.subcommand = wire::kDebugReadFlash;
  record.offset = address;
  // The record is passed in and out; `value` is copied even when the request failed, so callers
  // must check the result first.
  const int result = kx_driver_request(kx, static_cast<int>(wire::kDebugRequest), &record);
  *word = record.value;
  return result;
}

long count_mismatches(kx_handle* kx, int region, const std::vector<unsigned char>& wanted,
                      std::uint32_t step) {
  long mismatches = 0;
  // Region 2 starts at 2 * kFlashRegionSize; a step of 64 compares every sixteenth word.
  const std::uint32_t base = static_cast<std::uint32_t>(region) * wire::kFlashRegionSize;
  for (std::uint32_t offset = 0; offset < wire::kFlashVerifyLength; offset += step) {
    std::uint32_t word = 0;
    // The first failed read returns -1 and discards the count so far.
    if (read_flash_word(kx, base + offset, &word) != KX_OK) return -1;
    std::uint32_t expected = 0;
    // The expected word is built from `wanted` in host byte order, as the read word is compared.
    std::memcpy(&expected, wanted.data() + offset, sizeof expected);
    if (word != expected) ++mismatches;
  }
  return mismatches;
}

IdleChild::IdleChild() {
  // The child never returns from here. On fork failure pid_ stays negative and the destructor does
  // nothing.
  pid_ = fork();
  if (pid_ == 0) {
    for (;;) pause();
  }
}

IdleChild::~IdleChild() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

void remove_leftover_objects(const std::string& sim_namespace) {
  // Named objects live in the user's folder of them as
  // kx-<uid>-<kind>-<namespace><name>.
  const std::string marker = "-" + sim_namespace;
  // The uid prefix keeps other users' objects; the namespace marker may appear anywhere after it.
  const std::string mine = "kx-" + std::to_string(geteuid()) + "-";
  // The error_code overloads keep a missing folder or a failed remove from throwing.
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::shared_object_dir(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(mine, 0) == 0 && name.find(marker) != std::string::npos)
      std::filesystem::remove(entry.path(), error);
  }
}

RawSimulatorClient::RawSimulatorClient() = default;
RawSimulatorClient::~RawSimulatorClient() = default;

bool RawSimulatorClient::open() {
  namespace sim = kx::simulator;
  map_ = platform::SharedSection::open(sim::kMapName);
  trigger_ = platform::NamedEvent::open(sim::kHostToDeviceTriggerName);
  ready_ = platform::NamedEvent::open(sim::kHostToDeviceReadyName);
  mutex_ = platform::NamedMutex::open(sim::kHostToDeviceMutexName);
  // The section must be large enough before area_ is offset into it.
  if (!map_ || !trigger_ || !ready_ || !mutex_ || map_->size() < sim::kMapSize) return false;
  area_ = static_cast<unsigned char*>(map_->data()) + sim::kHostToDeviceOffset;
  // Opening counts only if the simulator answered with result 0; its ticket then goes into every
  // later message.
  if (!send(sim::kCommandOpen, [](unsigned char*) {}) || word(sim::kResultOffset) != 0)
    return false;
  ticket_ = word(sim::kTicketOffset);
  return true;
}

void RawSimulatorClient::close() {
  // Only sends the close when open() got as far as mapping the area.
  if (area_ != nullptr) send(kx::simulator::kCommandClose, [](unsigned char*) {});
}

bool RawSimulatorClient::write_and_trigger(std::uint32_t command,
                                           const std::function<void(unsigned char*)>& fill) {
  namespace sim = kx::simulator;
  const platform::WaitResult taken = mutex_->wait(20000);
  // An abandoned mutex is taken as owned: its previous holder died, which is exactly what these
  // tests stage.
  if (taken != platform::WaitResult::signaled && taken != platform::WaitResult::abandoned)
    return false;
  // Clears every word so nothing from the previous message is sent along.
  std::memset(area_, 0, sim::kAreaSize);
  sim::store_word(area_, sim::kCommandOffset, command);
  sim::store_word(area_, sim::kProcessIdOffset, static_cast<std::uint32_t>(getpid()));
  sim::store_word(area_, sim::kTicketOffset, ticket_);
  sim::store_word(area_, sim::kResultOffset, 0x7777);
  // `fill` runs last, so it can overwrite the command, process id or ticket.
  fill(area_);
  // Reset before the trigger so that an earlier ready signal is not mistaken for this message's
  // answer.
  ready_->reset();
  trigger_->set();
  return true;
}

bool RawSimulatorClient::send(std::uint32_t command,
                              const std::function<void(unsigned char*)>& fill) {
  if (!write_and_trigger(command, fill)) return false;
  const bool answered = ready_->wait(20000) == platform::WaitResult::signaled;
  // Released whether or not the answer came, so a timeout never leaves the mutex held.
  mutex_->release();
  return answered;
}

bool RawSimulatorClient::trigger_and_leave(std::uint32_t command,
                                           const std::function<void(unsigned char*)>& fill) {
  return write_and_trigger(command, fill);
}

bool RawSimulatorClient::reset_ready_and_leave() {
  const platform::WaitResult taken = mutex_->wait(20000);
  if (taken != platform::WaitResult::signaled && taken != platform::WaitResult::abandoned)
    return false;
  ready_->reset();
  return true;
}

std::uint32_t RawSimulatorClient::word(std::size_t offset) const {
  return kx::simulator::load_word(area_, offset);
}
std::int32_t RawSimulatorClient::result() const {
  return static_cast<std::int32_t>(word(kx::simulator::kResultOffset));
}
std::int32_t RawSimulatorClient::record_status() const {
  // The record's status word sits at byte 12 of the record.
  return static_cast<std::int32_t>(word(kx::simulator::kRecordOffset + 12));
}

}  // namespace kxtest
