// The setup string of kx_openex: which device family, board index and
// channel to open, and overrides of the caller's opentype and openprogram.
#pragma once

namespace kx::sys {

// Transport kinds chosen by the leading keyword.
enum TransportKind : int {
  kTransportPci = 0,
  kTransportRaw = 23,
  kTransportRed = 24,
  kTransportUsb = -1,
};

// Bit that the setup keyword "openprogram" sets; such a value is accepted
// without checking it against the known program kinds.
inline constexpr int kOpenProgramFromSetup = 0x1000000;

struct SetupValues {
  int card = 0;
  int channel = 0;  // 0: none given, else the given channel + 1
  int opentype = 0;
  int openprogram = 0;
  int transport = kTransportPci;
};

// Picks the text to parse: the caller's setup when it is not empty, else
// `morvantex` when set, else `kaltrix` unless it names one of the network or
// SCSI transports. nullptr when there is none.
const char* choose_setup_text(const char* setup, const char* morvantex, const char* kaltrix);

// Parses `text` (nullptr: nothing to parse) into `values`. Sets card to 0
// first; the other fields keep what the caller put there unless an option
// overrides them. Returns KX_OK or KX_ERROR_KXOPENSTRING.
int parse_setup_text(const char* text, SetupValues& values);

// The whole setup step of kx_openex: chooses the text with the environment
// variables "MORVANTEX" and "KALTRIX_CMD" and parses it.
int parse_setup(const char* setup, SetupValues& values);

// Reads a decimal number the way a setup value is read: leading white space,
// an optional sign, digits up to the first non-digit, none gives 0. A number
// beyond the int range saturates at INT_MIN / INT_MAX.
int read_setup_number(const char* text);

}  // namespace kx::sys
