// board_info_cxx: the C++ twin of board_info.c, on the same C API. The handle
// lives in a std::unique_ptr that closes it, and a failing call becomes an
// exception caught in main (none crosses the library: its calls return codes).
//
//   board_info_cxx [SETUP]
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <dedoda.h>

namespace {

// Lets the unique_ptr call kx_close when the Board goes out of scope, including during unwinding
// from a CallFailed.
struct Close {
  void operator()(kx_handle* kx) const { kx_close(kx); }
};
using Board = std::unique_ptr<kx_handle, Close>;

class CallFailed : public std::runtime_error {
 public:
  // Builds "<call> failed: <code> <library text>", the same text that board_info.c prints.
  CallFailed(const std::string& call, int code)
      : std::runtime_error(call + " failed: " + std::to_string(code) + " " +
                           kx_geterrortext(nullptr, code)) {}
};

Board open_board(const char* setup) {
  kx_handle* kx = nullptr;
  // The handle is wrapped only after KX_OK, so a failed open leaves nothing for Close.
  if (const int code = kx_openex(&kx, setup, 1, 0, 0, 0); code != KX_OK)
    throw CallFailed("kx_openex", code);
  return Board(kx);
}

int query(const Board& board, int code, const char* name) {
  int value = 0;
  if (const int result = kx_query(board.get(), code, 0, &value); result != KX_OK)
    throw CallFailed(std::string("kx_query(") + name + ")", result);
  return value;
}

struct Firmware {
  std::string current;
  std::string recommended;
  bool differs = false;
};

Firmware firmware_versions(const Board& board) {
  char current[128];
  char recommended[128];
  // KX_ERROR_FIRMWARE is not a failure here: both texts are filled in, and the fact that they
  // differ is kept in `differs`.
  const int code =
      kx_firmware_version(board.get(), current, sizeof current, recommended, sizeof recommended);
  if (code != KX_OK && code != KX_ERROR_FIRMWARE) throw CallFailed("kx_firmware_version", code);
  return {current, recommended, code == KX_ERROR_FIRMWARE};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Because board is local to the try block, it is closed during unwinding, before the catch
    // block prints.
    const Board board = open_board(argc > 1 ? argv[1] : nullptr);
    const int devtype = query(board, KX_QUERY_DEVTYPE, "KX_QUERY_DEVTYPE");
    std::printf("Type:             %s (%d)\n", kx_devtype_name(devtype), devtype);
    // Unlike board_info.c, the first failing call ends the run, so the calls after it are not
    // made.
    std::printf("Serial number:    %d\n",
                query(board, KX_QUERY_SERIALNUMBER, "KX_QUERY_SERIALNUMBER"));
    const Firmware firmware = firmware_versions(board);
    std::printf("Firmware:         %s\n", firmware.current.c_str());
    std::printf("Recommended:      %s%s\n", firmware.recommended.c_str(),
                firmware.differs ? " (the board's firmware differs)" : "");
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "board_info_cxx: %s\n", failure.what());
    return 1;
  }
}
