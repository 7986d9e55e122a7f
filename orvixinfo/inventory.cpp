#include "orvixinfo/inventory.h"

#include <cstdio>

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
    status_ = kx_openex(&kx_, setup, kOpenProgram, 0, 0, 0);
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
  int status() const { return status_; }

 private:
  // An ordinary program, as kx_open opens; the open's trace lines are
  // written when the driver's trace flags ask for them.
  static constexpr int kOpenProgram = 1;
  kx_handle* kx_ = nullptr;
  int status_ = KX_OK;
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

FirmwareInfo read_firmware(kx_handle* kx) {
  FirmwareInfo info;
  char current[kFirmwareTextSize] = {};
  char recommended[kFirmwareTextSize] = {};
  char message[kFirmwareMessageSize] = {};
  info.version_status = kx_firmware_version(kx, current, sizeof current, recommended, sizeof recommended);
  info.check_status = kx_firmware_check(kx, message, sizeof message);
  info.current = current;
  info.recommended = recommended;
  info.check_message = message;
  return info;
}

// The facts, firmware and flash contents of an Orvix board, then the
// verdict. Stops at the first call that fails.
void read_orvix_board(kx_handle* kx, BoardInfo& board, const orvixup::ImageSet& set) {
  orvixup::BoardFacts facts;
  for (const FactQuery& query : kFactQueries) {
    const int status = kx_query(kx, query.code, 0, &(facts.*query.value));
    if (status != KX_OK) {
      board.error = InventoryError{status, query.name};
      return;
    }
  }
  board.facts = facts;
  // The firmware calls only describe the board: what they find is shown, not
  // counted as an error. A board that stopped answering fails the walk below.
  board.firmware = read_firmware(kx);
  board.contents = orvixup::read_flash_contents(kx, orvixup::WalkEnd::whole);
  if (!board.contents->walk_complete()) {
    board.error = InventoryError{board.contents->status, "flash contents (kx_version_status)"};
    return;
  }
  board.verdict = orvixup::judge_board(facts, set, *board.contents);
}

}  // namespace

bool BoardInfo::is_orvix() const { return device_type == orvixup::kOrvixDeviceType; }

std::optional<orvixup::VersionFields> BoardInfo::cpld_version() const {
  if (!contents) return std::nullopt;
  for (const orvixup::FlashModule& module : contents->modules)
    if (module.name == "cpld") return module.version;
  return std::nullopt;
}

std::optional<BoardInfo> read_board(int index, const orvixup::ImageSet& set) {
  OpenBoard open(index);
  kx_handle* kx = open.get();
  BoardInfo board;
  board.index = index;
  if (kx == nullptr) {
    // No device at this index: no board, as orvixup sees it.
    if (open.status() == KX_ERROR_DEVICENOTFOUND) return std::nullopt;
    board.opened = false;
    board.type_name = "unknown";
    board.error = InventoryError{open.status(), "open"};
    return board;
  }

  int status = kx_query(kx, KX_QUERY_DEVTYPE, 0, &board.device_type);
  if (status != KX_OK) {
    board.device_type = 0;
    board.type_name = "unknown";
    board.error = InventoryError{status, "device type query"};
    return board;
  }
  board.type_name = kx_query_value_name(kx, KX_QUERY_DEVTYPE, board.device_type);
  int serial = 0;
  status = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
  if (status != KX_OK) {
    board.error = InventoryError{status, "serial number query"};
    return board;
  }
  board.serial = serial;
  if (board.is_orvix()) read_orvix_board(kx, board, set);
  return board;
}

std::vector<BoardInfo> read_boards(int first, int last, const orvixup::ImageSet& set) {
  std::vector<BoardInfo> boards;
  for (int index = first; index <= last; ++index) {
    auto board = read_board(index, set);
    if (!board) continue;
    const bool opened = board->opened;
    boards.push_back(std::move(*board));
    if (!opened) break;
  }
  return boards;
}

}  // namespace orvixinfo
