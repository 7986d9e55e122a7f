/*
 * Emulates a board by answering driver request records in place inside the caller's buffer.
 * handle_request checks the control code, the header's size against the buffer, and the per-code
 * minimum in kRequests before answer reads any field. answer then applies the sleep countdown and
 * the configured fail rules, and only after that routes the record to a member helper or to a
 * records:: filler that gets a BoardState snapshot. The recursive mutex_ serializes every request,
 * and log and transfer take it again from inside. create must finish (flash, log, module list)
 * before any request arrives, and each open request restarts the sleep countdown and the block
 * stream.
 */
#include "sim/board/board.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "sim/board/record_io.h"
#include "sim/board/records.h"
#include "dedoda.h"
#include "platform/process.h"
#include "protocol/driver_records.h"

namespace board {
namespace {

namespace wire = kx::wire;

// Uses the steady clock, so the elapsed time that answer passes in BoardState never goes backwards
// when the wall clock is changed.
std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// The smallest record each request code is answered for; a shorter record is
// refused with KX_ERROR_BUFFERSIZE before any of its fields is read.
struct RequestRow {
  std::uint32_t code;
  std::size_t min_size;
};

// find_request scans this table linearly and takes the first row with a matching code. A code
// missing from it is answered KX_ERROR_NOTIMPLEMENTED without any handler running.
constexpr std::array<RequestRow, 20> kRequests{{
    {wire::kOpenRequest, sizeof(wire::morvantex_open)},
    {wire::kDebugRequest, sizeof(wire::morvantex_debug_flash_read)},  // 64 or 1072
    {wire::kQueryRequest, sizeof(wire::morvantex_query)},
    {wire::kTraceRequest, sizeof(wire::morvantex_trace)},
    {wire::kVersionRequest, sizeof(wire::morvantex_version)},
    {wire::kFirmwareRequest, sizeof(wire::morvantex_firmware)},
    {wire::kFlashProgramRequest, sizeof(wire::morvantex_flash_program)},
    {wire::kStatusRequest, sizeof(wire::morvantex_status21)},
    {wire::kStatus2Request, sizeof(wire::morvantex_status26)},
    {wire::kStatus3Request, sizeof(wire::morvantex_status42)},
    {wire::kStatus4Request, sizeof(wire::morvantex_status17)},
    {wire::kBlockReadRequest, sizeof(wire::morvantex_block_read)},
    {wire::kRasterRequest, sizeof(wire::morvantex_raster)},
    {wire::kMonitorRequest, sizeof(wire::morvantex_monitor)},
    {wire::kInfoRequest, sizeof(wire::morvantex_info)},
    {wire::kHwVerifyRequest, sizeof(wire::morvantex_hwverify)},
    {wire::kRealTimeClockRequest, sizeof(wire::morvantex_rtc)},
    {wire::kWindowRequest, sizeof(wire::morvantex_window)},
    {wire::kTransferRequest, sizeof(wire::morvantex_transfer)},
    {wire::kFifoRequest, sizeof(wire::morvantex_fifo)},
}};

// Returns nullptr for an unknown code; handle_request turns that into KX_ERROR_NOTIMPLEMENTED.
const RequestRow* find_request(std::uint32_t code) {
  for (const RequestRow& row : kRequests)
    if (row.code == code) return &row;
  return nullptr;
}

// Copies a text into a fixed field, cut so that it stays NUL-terminated.
template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  // Zeroing the whole field first leaves every byte after the text at zero. Copying at most N - 1
  // bytes keeps the last byte NUL, so with N = 8, "verylongname" becomes "verylon".
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// Byte `position` of the block stream with the given selector.
unsigned char stream_byte(std::uint32_t position, std::int32_t selector) {
  // The bytes are deterministic, so a client can check them. Position 300 with selector 2 gives
  // 39300 + 1 + 14 = 39315, whose low byte is 147.
  return static_cast<unsigned char>(position * 131u + (position >> 8) +
                                    static_cast<std::uint32_t>(selector) * 7u);
}

// The driver's own module entries (before the flash modules).
constexpr std::uint32_t kDriverDate = 0x12092014;  // 12 Sep 2014
// kDriverDate and this value are reported as the date and time words of the "driver" module.
constexpr std::uint32_t kDriverTime = 0x00301000;  // 10:30

}  // namespace

// Board memory starts zero-filled at kMemorySize bytes, and start_ms_ is taken here, so tick
// counters count from the board's creation.
Board::Board(const BoardConfig& config, int index)
    : config_(config), index_(index), memory_(kMemorySize, 0), start_ms_(now_ms()) {}

// stderr is never closed; only a log opened from config.log_file is.
Board::~Board() {
  if (log_ != nullptr && log_ != stderr) std::fclose(log_);
}

std::unique_ptr<Board> Board::create(const BoardConfig& config, int index, std::string& error) {
  std::unique_ptr<Board> board(new Board(config, index));
  // On failure Flash::open fills `error`, and the half-built board is destroyed with log_ still
  // null, so its destructor closes nothing.
  board->flash_ = Flash::open(config.flashsize, config.flash_file, error);
  if (!board->flash_) return nullptr;
  // Every corrupt entry is checked up front, so debug_request never has to handle a region outside
  // the flash. With 4 regions, region 4 is refused.
  for (const BoardConfig::Corrupt& corrupt : config.corrupt) {
    if (corrupt.region >= board->flash_->region_count()) {
      error = "corrupt region " + std::to_string(corrupt.region) + " is outside the flash of " +
              std::to_string(board->flash_->region_count()) + " regions";
      return nullptr;
    }
  }
  if (config.log_file.empty()) {
    board->log_ = stderr;
  } else {
    // The log is opened in append mode, so an existing log file keeps its earlier lines.
    board->log_ = std::fopen(config.log_file.c_str(), "ae");
    if (board->log_ == nullptr) {
      error = "cannot open board log '" + config.log_file + "'";
      return nullptr;
    }
    // Line buffering makes each log line reach the file as soon as it is written.
    std::setvbuf(board->log_, nullptr, _IOLBF, 0);
  }
  // The module list must exist before the first version request, which indexes modules_ directly.
  board->refresh_modules();
  return board;
}

void Board::log(std::string_view line) {
  // Holding the lock keeps lines written from several threads from interleaving. Trailing CR and
  // LF are stripped so that every line ends with exactly one newline.
  std::lock_guard lock(mutex_);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::fprintf(log_, "orvixsim: board %d: %.*s\n", index_, static_cast<int>(line.size()),
               line.data());
  std::fflush(log_);
}

std::vector<VersionModule> Board::modules() const {
  // Returns a copy made under the lock, so the caller can read it while a later flash information
  // request rebuilds modules_.
  std::lock_guard lock(mutex_);
  return modules_;
}

// Takes no lock itself: it is called from create, before the board is shared, and from
// debug_request, under the request lock. Regions without a record are skipped, so module indices
// need not follow region numbers. If only regions 0 and 2 hold records, modules 2 and 3 are
// "pciflash0" and "pciflash2".
void Board::refresh_modules() {
  modules_.clear();
  modules_.push_back(
      {"driver", "orvixsim board driver", config_.driver, kDriverDate, kDriverTime, 0});
  modules_.push_back({"cpld", "board logic", config_.cpld, 0, 0, 0});
  for (int region = 0; region < flash_->region_count(); ++region) {
    const auto record = flash_->region_record(region);
    if (!record) continue;
    modules_.push_back({"pciflash" + std::to_string(region), record->label, record->package_version,
                        record->date, record->time, 0});
  }
}

void Board::open_ended(std::uint32_t) {}

Completion Board::handle_request(std::uint32_t control_code, void* record, std::size_t size,
                                 std::uint32_t client_pid) {
  // Rejections happen before the lock is taken and leave the buffer untouched.
  if (record == nullptr || size < wire::kHeaderSize) return Completion::rejected;
  if (control_code != wire::kIoControlRequest && control_code != wire::kIoControlPost)
    return Completion::rejected;
  unsigned char* bytes = static_cast<unsigned char*>(record);
  // The header is copied out; nothing is written back until the status word is set.
  auto header = load_record<wire::morvantex_header>(bytes);

  std::lock_guard lock(mutex_);
  Completion completion = Completion::done;
  std::int32_t status = KX_OK;
  const RequestRow* row = find_request(header.code);
  // The checks run in a fixed order, so a bad header size wins over an unknown code. For example,
  // header.size 40 for a code whose minimum is 64 gives KX_ERROR_BUFFERSIZE.
  if (header.size > size || header.size < wire::kHeaderSize) {
    status = KX_ERROR_BUFFERSIZE;
  } else if (row == nullptr) {
    status = KX_ERROR_NOTIMPLEMENTED;
  } else if (header.size < row->min_size) {
    status = KX_ERROR_BUFFERSIZE;
  } else if (header.code == wire::kTransferRequest && control_code != wire::kIoControlPost) {
    status = KX_ERROR_NOTIMPLEMENTED;
  } else {
    status = answer(header.code, bytes, header.size, client_pid, completion);
  }
  // The reply fields are in place; the status word goes last.
  header = load_record<wire::morvantex_header>(bytes);
  // A pending open reports KX_OK in its status word.
  header.status = completion == Completion::pending ? KX_OK : status;
  store_record(bytes, header);
  return completion;
}

std::int32_t Board::answer(std::uint32_t code, unsigned char* record, std::size_t size,
                           std::uint32_t client_pid, Completion& completion) {
  // Every request except open is refused while the countdown lasts. With sleep = 2, the two
  // requests after an open get KX_ERROR_SLEEPING and the third is answered.
  if (code != wire::kOpenRequest && sleep_left_ > 0) {
    --sleep_left_;
    return KX_ERROR_SLEEPING;
  }
  // Rules are tried in configuration order, and the first one that matches returns its status. A
  // rule with a selector matches only records of at least 20 bytes whose word at byte 16 equals
  // the selector. Fail rules also apply to debug requests.
  for (const FailRule& rule : config_.fail) {
    const bool selected =
        !rule.selector || (size >= 20 && wire::word_at(record, 16) == *rule.selector);
    if (rule.request_code == code && selected) return rule.status;
  }

  // The flash word read comes first: verification sends one per word.
  if (code == wire::kDebugRequest) return debug_request(record, size);
  // BoardState carries region 1's package version, or 0 when that region has no record.
  const auto region1 = flash_->region_record(1);
  const records::BoardState state{&config_, now_ms() - start_ms_,
                                  region1 ? region1->package_version : 0};
  switch (code) {
    case wire::kOpenRequest:
      return open_request(record, completion);
    case wire::kQueryRequest: {
      auto query = load_record<wire::morvantex_query>(record);
      // Clearing the value first means a failing query still returns 0 in it.
      query.value = 0;
      const std::int32_t status =
          records::query_value(state, query.query, query.parameter, query.value);
      store_record(record, query);
      return status;
    }
    case wire::kVersionRequest:
      return version_request(record);
    case wire::kFlashProgramRequest:
      return flash_program_request(record, client_pid);
    case wire::kTraceRequest:
      return trace_request(record);
    case wire::kBlockReadRequest:
      return block_read_request(record);
    case wire::kWindowRequest:
      return window_request(record);
    case wire::kStatusRequest:
      return records::fill_status21(state, record);
    case wire::kStatus2Request:
      return records::fill_status26(state, record);
    case wire::kStatus3Request:
      return records::fill_status42(state, record);
    case wire::kStatus4Request:
      return records::fill_status17(state, record);
    case wire::kFirmwareRequest:
      return records::fill_firmware(state, record);
    case wire::kRasterRequest:
      return records::fill_raster(state, record);
    case wire::kMonitorRequest:
      return records::fill_monitor(state, record);
    case wire::kInfoRequest:
      return records::fill_block_status(state, record);
    case wire::kHwVerifyRequest:
      return records::fill_hwverify(state, record);
    case wire::kRealTimeClockRequest:
      return records::fill_realtimeclock(state, record);
    case wire::kTransferRequest: {
      const auto transfer_record = load_record<wire::morvantex_transfer>(record);
      // transfer takes mutex_ again while answer already holds it; this works because the mutex is
      // recursive.
      return transfer(transfer_record.read != 0, client_pid,
                      wire::join_address(transfer_record.buffer_low, transfer_record.buffer_high),
                      transfer_record.count,
                      wire::join_address(transfer_record.offset_low, transfer_record.offset_high));
    }
    // Codes listed in kRequests without a case here also end up as KX_ERROR_NOTIMPLEMENTED.
    default:
      return KX_ERROR_NOTIMPLEMENTED;
  }
}

std::int32_t Board::open_request(unsigned char* bytes, Completion& completion) {
  auto record = load_record<wire::morvantex_open>(bytes);
  // The running number wraps at 16 bits, and the index is masked to 4 bits. Index 1 at the third
  // open gives 0x015A0003, and index 17 is written as 1.
  ++opens_;
  // Ticket: the device index in bits 24 to 27 (the simulator transport
  // takes its unit word from there), a fixed mark and a running number; it
  // never equals the record mark.
  record.ticket = static_cast<std::uint32_t>(index_ & 0xF) << 24 | 0x5Au << 16 | (opens_ & 0xFFFFu);
  record.traceflags = config_.trace;
  record.driverversion = config_.driver;
  record.reply40 = static_cast<std::uint32_t>(config_.serial);
  record.reply44 = static_cast<std::uint32_t>(config_.devtype);
  record.reply56 = static_cast<std::uint32_t>(index_);
  store_record(bytes, record);
  // Each open restarts the sleep countdown and the block stream from position 0.
  sleep_left_ = config_.sleep;
  block_position_ = 0;
  // The request stays pending until the front ends it, which reaches the board through open_ended.
  completion = Completion::pending;
  return KX_OK;
}

std::int32_t Board::debug_request(unsigned char* bytes, std::size_t size) {
  // Only the first 64 bytes are common to both forms of the record.
  auto record = load_record<wire::morvantex_debug_flash_read>(bytes);
  std::int32_t status = KX_OK;
  switch (record.subcommand) {
    case wire::kDebugReadFlash: {
      std::uint32_t word = 0;
      // An offset the flash cannot read gives KX_ERROR_PARAMETER, and the value field is written
      // back as the client sent it.
      if (!flash_->read_word(record.offset, word)) {
        status = KX_ERROR_PARAMETER;
        break;
      }
      for (const BoardConfig::Corrupt& corrupt : config_.corrupt) {
        // The corrupt offset is rounded down to a word, so offset 7 in region 1 hits region
        // address kFlashRegionSize + 4. Two entries that hit the same word invert it twice and
        // cancel out.
        const std::uint64_t address =
            static_cast<std::uint64_t>(corrupt.region) * wire::kFlashRegionSize +
            (corrupt.offset & ~3u);
        if (address == record.offset) word = ~word;
      }
      record.value = word;
      break;
    }
    case wire::kDebugFlashInfo:
      // Rebuilding the list here is the only way a programmed region appears in the version
      // modules after create.
      refresh_modules();
      break;
    case wire::kDebugText: {
      // The text is read only from the long form of the record, so a short record gets
      // KX_ERROR_BUFFERSIZE.
      if (size < sizeof(wire::morvantex_debug)) {
        status = KX_ERROR_BUFFERSIZE;
        break;
      }
      const auto text = load_record<wire::morvantex_debug>(bytes);
      log("text command: " + std::string(text.text, strnlen(text.text, sizeof text.text)));
      break;
    }
    case wire::kDebugSignal:
      ++signals_;
      break;
    case wire::kDebugPeek:
      record.value = 0;  // no register answers anything but 0 here
      break;
    default:
      status = KX_ERROR_NOTIMPLEMENTED;
      break;
  }
  // Store only the reply word, so a long record's text stays as it was.
  wire::set_word_at(bytes, offsetof(wire::morvantex_debug_flash_read, value), record.value);
  return status;
}

std::int32_t Board::version_request(unsigned char* bytes) {
  auto record = load_record<wire::morvantex_version>(bytes);
  record.devices = 1;
  record.modules = static_cast<std::int32_t>(modules_.size());
  // devices and modules are written back even for a bad index, so the client learns the module
  // count. With 4 modules, module 4 is refused.
  if (record.device != 0 || record.module < 0 || record.module >= record.modules) {
    store_record(bytes, record);
    return KX_ERROR_PARAMETER;
  }
  const VersionModule& module = modules_[static_cast<std::size_t>(record.module)];
  record.version = module.version;
  record.date = module.date;
  record.time = module.time;
  record.flags = module.flags;
  put_text(record.name, module.name);
  put_text(record.comment, module.comment);
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t Board::flash_program_request(unsigned char* bytes, std::uint32_t client_pid) {
  const auto record = load_record<wire::morvantex_flash_program>(bytes);
  // A configured failure status wins over every parameter check.
  if (config_.failprogram) return *config_.failprogram;
  // Only a whole-region image is accepted: the image size must equal kFlashRegionSize exactly.
  if (record.image_size != wire::kFlashRegionSize || record.region < 0 ||
      record.region >= flash_->region_count())
    return KX_ERROR_PARAMETER;
  const std::uint64_t image_address = wire::join_address(record.image_low, record.image_high);
  const std::uint64_t label_address = wire::join_address(record.label_low, record.label_high);
  if (image_address == 0) return KX_ERROR_BUFFER_NULL;
  std::vector<unsigned char> image(wire::kFlashRegionSize);
  // The whole region image is copied from the client process before anything is written to flash.
  if (!platform::read_process_memory(client_pid, image_address, image.data(), image.size())) {
    // Also what a system that forbids reading another process's memory gives.
    log("programming region " + std::to_string(record.region) +
        ": cannot read the image from process " + std::to_string(client_pid));
    return KX_ERROR_PARAMETER;
  }
  RegionRecord region_record;
  region_record.package_version = record.package_version;
  if (label_address != 0) {
    char label[wire::kFlashLabelSize] = {};
    // One byte less than the buffer is read, so the label stays NUL-terminated.
    if (!platform::read_process_memory(client_pid, label_address, label, sizeof label - 1))
      return KX_ERROR_PARAMETER;
    region_record.label.assign(label, strnlen(label, sizeof label));
    // The label is cut to kRegionLabelMax characters.
    if (region_record.label.size() > kRegionLabelMax) region_record.label.resize(kRegionLabelMax);
  }
  // The region's date comes from its label, not from the client's record.
  region_record.date = label_date_word(region_record.label);
  std::string error;
  // modules_ is not refreshed here; the version request shows the new region only after a flash
  // information debug request.
  if (!flash_->program_region(record.region, image.data(), region_record, error)) {
    log("programming region " + std::to_string(record.region) + " failed: " + error);
    return KX_ERROR_FLASH_WRITE;
  }
  log("programmed region " + std::to_string(record.region) + " '" + region_record.label + "'");
  return KX_OK;
}

std::int32_t Board::trace_request(unsigned char* bytes) {
  const auto record = load_record<wire::morvantex_trace>(bytes);
  log("trace: " + std::string(record.text, strnlen(record.text, sizeof record.text)));
  return KX_OK;
}

std::int32_t Board::block_read_request(unsigned char* bytes) {
  auto record = load_record<wire::morvantex_block_read>(bytes);
  // Lengths outside 0..kBlockPieceSize are refused before any data byte is written.
  if (record.length < 0 || record.length > static_cast<std::int32_t>(wire::kBlockPieceSize))
    return KX_ERROR_PARAMETER;
  const std::uint32_t total = static_cast<std::uint32_t>(config_.blocks);
  // With blocks 100, position 90 and length 32: left is 10, 10 bytes are delivered and the
  // position reaches 100. A later read delivers 0 bytes until the next open resets the position.
  const std::uint32_t left = total > block_position_ ? total - block_position_ : 0;
  const std::uint32_t delivered = std::min(static_cast<std::uint32_t>(record.length), left);
  for (std::uint32_t i = 0; i < delivered; ++i)
    record.data[i] = stream_byte(block_position_ + i, record.selector);
  block_position_ += delivered;
  // With overreport the board claims 64 bytes more than it was asked for.
  record.length = config_.overreport ? record.length + 64 : static_cast<std::int32_t>(delivered);
  store_record(bytes, record);
  return KX_OK;
}

std::int32_t Board::window_request(unsigned char* bytes) {
  auto record = load_record<wire::morvantex_window>(bytes);
  std::int32_t status = KX_OK;
  switch (record.subcommand) {
    case 0:  // information of the first two windows: registers
      record.base = 0;
      record.limit = 0x10000;
      record.info = 1;
      break;
    case wire::kWindowInfoThird:  // the board memory window
      record.base = 0;
      record.limit = kMemorySize;
      record.info = 2;
      break;
    case wire::kWindowUnmap:
      break;
    case wire::kWindowMap:
      // Board memory cannot be mapped into another process here; transfers
      // (request 77) reach it instead.
      status = KX_ERROR_NOTIMPLEMENTED;
      break;
    default:
      status = KX_ERROR_PARAMETER;
      break;
  }
  // The record is stored even on an error status, and it is left unchanged for the unmap
  // subcommand.
  store_record(bytes, record);
  return status;
}

std::int32_t Board::transfer(bool read, std::uint32_t client_pid, std::uint64_t address,
                             std::uint32_t count, std::uint64_t device_offset) {
  // The lock is taken here as well because fronts may call transfer directly rather than through a
  // request.
  std::lock_guard lock(mutex_);
  // The offset is compared first, so the subtraction cannot underflow. With 4 MiB of memory,
  // offset 4 MiB - 16 and count 32, the request is refused.
  if (device_offset > memory_.size() || count > memory_.size() - device_offset)
    return KX_ERROR_PARAMETER;
  if (address == 0) return KX_ERROR_BUFFER_NULL;
  unsigned char* at = memory_.data() + device_offset;
  // A read copies board memory into the client process; a write fills board memory from it. A
  // failed cross-process copy gives KX_ERROR_TRANSFER.
  const bool moved = read ? platform::write_process_memory(client_pid, address, at, count)
                          : platform::read_process_memory(client_pid, address, at, count);
  return moved ? KX_OK : KX_ERROR_TRANSFER;
}

}  // namespace board
