#include "orvixinfo/inventory.h"

#include <cstdio>

#include "orvixinfo/flash_verify.h"
#include "orvixinfo/unanswered.h"
#include "updater/package.h"

namespace orvixinfo {
namespace {

constexpr int kFirmwareTextSize = 128;
constexpr int kFirmwareMessageSize = 256;

// Opens board `index` with kx_openex, which keeps the open's error code, so
// that a board that is there but in use or not answering is told apart from
// an index without a board. Closes the board when the inventory of it ends.
class OpenBoard {
 public:
  explicit OpenBoard(int index) {
    char setup[32];
    std::snprintf(setup, sizeof setup, "PCI,card:%d", index);
    CallClock clock;
    status_ = kx_openex(&kx_, setup, kOpenProgram, 0, 0, 0);
    took_ms_ = clock.elapsed_ms();
    if (status_ != KX_OK && kx_ != nullptr) {
      kx_close(kx_);
      kx_ = nullptr;
    }
  }
  ~OpenBoard() {
    if (kx_ != nullptr) kx_close(kx_);
  }
  OpenBoard(const OpenBoard&) = delete;
  OpenBoard& operator=(const OpenBoard&) = delete;
  kx_handle* get() const { return kx_; }
  // Leaves the handle open to the end of the process: closing it sends the
  // board one more message, which a board that does not answer would keep
  // waiting for its whole limit again.
  void abandon() { kx_ = nullptr; }
  int status() const { return status_; }
  std::int64_t took_ms() const { return took_ms_; }

 private:
  // An ordinary program, as kx_open opens; the open's trace lines are
  // written when the driver's trace flags ask for them.
  static constexpr int kOpenProgram = 1;
  kx_handle* kx_ = nullptr;
  int status_ = KX_OK;
  std::int64_t took_ms_ = 0;
};

// One query of the inventory: its code, where the value goes, and what the
// error names.
struct FactQuery {
  int code;
  int orvixup::BoardFacts::*value;
  const char* name;
};

constexpr FactQuery kFactQueries[] = {
    {KX_QUERY_VERSION_DRIVER, &orvixup::BoardFacts::driver_version, "driver version query"},
    {KX_QUERY_HW_EPLDTYPE, &orvixup::BoardFacts::chip_pair, "chip pair query"},
    {KX_QUERY_HW_FLASHSIZE, &orvixup::BoardFacts::flash_size, "flash size query"},
    {KX_QUERY_HW_CARDOPTIONS, &orvixup::BoardFacts::card_options, "card options query"},
};

// The firmware texts and check. A call left unanswered up to its limit sets
// `error` and the check is not asked.
FirmwareInfo read_firmware(kx_handle* kx, std::optional<InventoryError>& error) {
  FirmwareInfo info;
  char current[kFirmwareTextSize] = {};
  char recommended[kFirmwareTextSize] = {};
  char message[kFirmwareMessageSize] = {};
  CallClock clock;
  info.version_status =
      kx_firmware_version(kx, current, sizeof current, recommended, sizeof recommended);
  info.current = current;
  info.recommended = recommended;
  if (left_unanswered(info.version_status, clock.elapsed_ms())) {
    error = InventoryError{info.version_status, "firmware version (kx_firmware_version)", true};
    return info;
  }
  clock = CallClock();
  info.check_status = kx_firmware_check(kx, message, sizeof message);
  info.check_message = message;
  if (left_unanswered(info.check_status, clock.elapsed_ms()))
    error = InventoryError{info.check_status, "firmware check (kx_firmware_check)", true};
  return info;
}

// A failed call as the board's error.
InventoryError failed_call(int code, const char* during, const CallClock& clock) {
  return InventoryError{code, during, left_unanswered(code, clock.elapsed_ms())};
}

// The facts, firmware and flash contents of an Orvix board, the verdict,
// and with --verify the read-back. Stops at the first call that fails.
void read_orvix_board(kx_handle* kx, BoardInfo& board, const orvixup::ImageSet& set,
                      const ReadSettings& settings) {
  orvixup::BoardFacts facts;
  for (const FactQuery& query : kFactQueries) {
    CallClock clock;
    const int status = kx_query(kx, query.code, 0, &(facts.*query.value));
    if (status != KX_OK) {
      board.error = failed_call(status, query.name, clock);
      return;
    }
  }
  board.facts = facts;
  // The firmware calls only describe the board: what they find is shown, not
  // counted as an error, unless the board left one of them unanswered.
  board.firmware = read_firmware(kx, board.error);
  if (board.error) {
    board.firmware.reset();  // half read: its check would show as passed
    return;
  }
  CallClock clock;
  board.contents = orvixup::read_flash_contents(kx, orvixup::WalkEnd::whole);
  if (!board.contents->walk_complete()) {
    board.error = failed_call(board.contents->status, "flash contents (kx_version_status)", clock);
    return;
  }
  board.verdict = orvixup::judge_board(facts, set, *board.contents);
  if (settings.verify)
    board.verify = verify_board(kx, board.index, *board.contents, set, settings.stop, board.error);
}

struct CheckName {
  RegionCheck check;
  const char* name;
};
constexpr CheckName kCheckNames[] = {
    {RegionCheck::matches, "matches"},
    {RegionCheck::differs, "differs"},
    {RegionCheck::not_compared, "not compared"},
    {RegionCheck::unread, "unread"},
};

}  // namespace

const char* region_check_name(RegionCheck check) {
  for (const CheckName& row : kCheckNames)
    if (row.check == check) return row.name;
  return "unknown";
}

const char* verify_state(const BoardVerify& verify) {
  bool all_match = true;
  for (const RegionVerify& region : verify.regions) {
    if (region.result == RegionCheck::differs) return "differs";
    if (region.result != RegionCheck::matches) all_match = false;
  }
  return all_match ? "matches" : "incomplete";
}

bool BoardInfo::is_orvix() const { return device_type == orvixup::kOrvixDeviceType; }

std::optional<orvixup::VersionFields> BoardInfo::cpld_version() const {
  if (!contents) return std::nullopt;
  for (const orvixup::FlashModule& module : contents->modules)
    if (module.name == "cpld") return module.version;
  return std::nullopt;
}

std::optional<BoardInfo> read_board(int index, const orvixup::ImageSet& set,
                                    const ReadSettings& settings) {
  OpenBoard open(index);
  kx_handle* kx = open.get();
  BoardInfo board;
  board.index = index;
  if (kx == nullptr) {
    // No device at this index: no board, as orvixup sees it.
    if (open.status() == KX_ERROR_DEVICENOTFOUND) return std::nullopt;
    board.opened = false;
    board.type_name = "unknown";
    // An open that the driver leaves unanswered ends with the same limit.
    board.error =
        InventoryError{open.status(), "open", left_unanswered(open.status(), open.took_ms())};
    return board;
  }

  CallClock clock;
  int status = kx_query(kx, KX_QUERY_DEVTYPE, 0, &board.device_type);
  if (status != KX_OK) {
    board.device_type = 0;
    board.type_name = "unknown";
    board.error = failed_call(status, "device type query", clock);
    if (board.error->unanswered) open.abandon();
    return board;
  }
  board.type_name = kx_query_value_name(kx, KX_QUERY_DEVTYPE, board.device_type);
  int serial = 0;
  clock = CallClock();
  status = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
  if (status != KX_OK) {
    board.error = failed_call(status, "serial number query", clock);
    if (board.error->unanswered) open.abandon();
    return board;
  }
  board.serial = serial;
  if (board.is_orvix()) read_orvix_board(kx, board, set, settings);
  if (board.error && board.error->unanswered) open.abandon();
  return board;
}

std::vector<BoardInfo> read_boards(int first, int last, const orvixup::ImageSet& set,
                                   const ReadSettings& settings) {
  std::vector<BoardInfo> boards;
  for (int index = first; index <= last; ++index) {
    auto board = read_board(index, set, settings);
    if (!board) continue;
    const bool ends_walk = !board->opened || (board->error && board->error->unanswered) ||
                           (board->verify && board->verify->stopped);
    boards.push_back(std::move(*board));
    if (ends_walk) break;
  }
  return boards;
}

}  // namespace orvixinfo
