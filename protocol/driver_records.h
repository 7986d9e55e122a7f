// Byte layouts of the board driver's request records.
//
// Every record is a plain struct of little-endian 32-bit words (texts are
// byte arrays) that travels in place through I/O control 0x103: the caller
// fills the header and its inputs, the driver writes the status word and the
// reply fields into the same bytes. The library and the board emulator both
// include this header, so each layout exists exactly once.
//
// Where a record carries a host address it is split into two 32-bit words at
// the offsets the driver expects (low and high half); helpers below join and
// split them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dedoda.h"

namespace kx::wire {

// ---------------------------------------------------------------------------
// Common constants
// ---------------------------------------------------------------------------

// Mark in the magic word of a record handed to the transport (11203).
inline constexpr std::uint32_t kRecordMagic = 0x2BC3;
static_assert(kRecordMagic == KX_RECORD_MAGIC);

// Device I/O control codes (device type 0, function 0x40, any access).
inline constexpr std::uint32_t kIoControlRequest = 0x103;  // in place, METHOD_NEITHER
inline constexpr std::uint32_t kIoControlPost = 0x100;     // posted, METHOD_BUFFERED

// Status word values besides KX_OK / KX_ERROR_*: -1 is success after a
// pending completion.
inline constexpr std::int32_t kStatusCompletedLater = -1;

// Request codes (public ones mirror dedoda.h; the rest are codes whose only
// fixed property is the request slot they use in the transport).
inline constexpr std::uint32_t kOpenRequest = KX_OPEN_REQUEST;             // 15
inline constexpr std::uint32_t kPairRequest = 16;                          // sub-code at 20
inline constexpr std::uint32_t kStatus4Request = KX_STATUS4_REQUEST;       // 17
inline constexpr std::uint32_t kDebugRequest = KX_DEBUG_REQUEST;           // 18
inline constexpr std::uint32_t kStatusRequest = KX_STATUS_REQUEST;         // 21
inline constexpr std::uint32_t kStatus2Request = KX_STATUS2_REQUEST;       // 26
inline constexpr std::uint32_t kBlockReadRequest = KX_BLOCK_READ_REQUEST;  // 38
inline constexpr std::uint32_t kTraceRequest = KX_TRACE_REQUEST;           // 39
inline constexpr std::uint32_t kStatus3Request = KX_STATUS3_REQUEST;       // 42
inline constexpr std::uint32_t kFifoRequest = 54;                          // jack at 16
inline constexpr std::uint32_t kVersionRequest = KX_VERSION_REQUEST;       // 63
inline constexpr std::uint32_t kRasterRequest = KX_RASTER_REQUEST;         // 64
inline constexpr std::uint32_t kSingleRequest = 65;
inline constexpr std::uint32_t kQueryRequest = KX_QUERY_REQUEST;                 // 74
inline constexpr std::uint32_t kTransferRequest = 77;                            // posted transfer
inline constexpr std::uint32_t kFlashProgramRequest = KX_FLASH_PROGRAM_REQUEST;  // 78
inline constexpr std::uint32_t kWindowRequest = KX_WINDOW_REQUEST;               // 79
inline constexpr std::uint32_t kPairLockedRequest = 89;                          // selector at 16
inline constexpr std::uint32_t kSharedRequest = 95;
inline constexpr std::uint32_t kFirmwareRequest = KX_FIRMWARE_REQUEST;  // 96
inline constexpr std::uint32_t kMonitorRequest = KX_MONITOR_REQUEST;    // 99
inline constexpr std::uint32_t kInfoRequest = KX_INFO_REQUEST;          // 100
inline constexpr std::uint32_t kHwVerifyRequest = KX_HWVERIFY_REQUEST;  // 108
inline constexpr std::uint32_t kRealTimeClockRequest = KX_RTC_REQUEST;  // 128
inline constexpr std::uint32_t kShared146Request = 146;
inline constexpr std::uint32_t kDirectRequest = 150;  // jack at 16
inline constexpr std::uint32_t kNoLockRequest = 152;

// Debug sub-commands (word at offset 16 of a debug record).
inline constexpr std::uint32_t kDebugPeek = 55;          // what 114 travels as
inline constexpr std::uint32_t kDebugReadFlash = 61;     // MVX_DEBUG_R_FLASH: one flash word
inline constexpr std::uint32_t kDebugFlashInfo = 73;     // MVX_DEBUG_FLASH_INFO: refresh
inline constexpr std::uint32_t kDebugText = 85;          // text command at offset 48
inline constexpr std::uint32_t kDebugSignal = 87;        // no parameter
inline constexpr std::uint32_t kDebugPeekDeliver = 114;  // library: send as 55, store result
inline constexpr std::uint32_t kDebugNoOp115 = 115;      // library answers KX_OK itself
inline constexpr std::uint32_t kDebugNoOp116 = 116;      // library answers KX_OK itself

// Configuration flash geometry: the flash is a row of 4 MiB regions; region
// n begins at byte n * kFlashRegionSize. A programming request always carries
// one whole region; read-back verification leaves out its last 64 bytes.
inline constexpr std::uint32_t kFlashRegionSize = 4194304;
inline constexpr std::uint32_t kFlashRegionTail = 64;
inline constexpr std::uint32_t kFlashVerifyLength = kFlashRegionSize - kFlashRegionTail;
inline constexpr std::uint32_t kFlashLabelSize = 256;
inline constexpr std::uint32_t kFlashProgramCommand = 10;  // word at 36 of a programming record
inline constexpr std::uint32_t kFlashProgramFlag = 1;      // word at 48 of a programming record

// Joins / splits a 64-bit host address carried as two 32-bit words.
constexpr std::uint64_t join_address(std::uint32_t low, std::uint32_t high) {
  return (static_cast<std::uint64_t>(high) << 32) | low;
}
constexpr std::uint32_t address_low(std::uint64_t address) {
  return static_cast<std::uint32_t>(address & 0xFFFFFFFFu);
}
constexpr std::uint32_t address_high(std::uint64_t address) {
  return static_cast<std::uint32_t>(address >> 32);
}

// ---------------------------------------------------------------------------
// Header common to every record
// ---------------------------------------------------------------------------

struct morvantex_header {
  std::uint32_t size;   //  0: whole record in bytes (input and output length)
  std::uint32_t magic;  //  4: kRecordMagic; the handle's ticket while in flight
  std::uint32_t code;   //  8: request code (transport)
  std::int32_t status;  // 12: driver's result: 0, -1 (completed later) or KX_ERROR_*
};
static_assert(sizeof(morvantex_header) == 16);
static_assert(offsetof(morvantex_header, magic) == 4);
static_assert(offsetof(morvantex_header, code) == 8);
static_assert(offsetof(morvantex_header, status) == 12);

inline constexpr std::uint32_t kHeaderSize = sizeof(morvantex_header);

// Reads / writes the 32-bit word at `offset` of a record in raw bytes (for
// records whose words have no names of their own, such as the status records).
inline std::uint32_t word_at(const void* record, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}
inline void set_word_at(void* record, std::size_t offset, std::uint32_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// ---------------------------------------------------------------------------
// 15: open request (kept pending by the driver for the life of the handle)
// ---------------------------------------------------------------------------

struct morvantex_open {
  morvantex_header header;      //  0
  std::int32_t openprogram;     // 16 in
  std::int32_t opentype;        // 20 in
  std::uint32_t ticket;         // 24 out
  std::uint32_t reserved28;     // 28
  std::uint32_t traceflags;     // 32 out
  std::uint32_t driverversion;  // 36 out, driver form
  std::uint32_t reply40;        // 40 out, first reply word
  std::uint32_t reply44;        // 44 out, second reply word
  std::int32_t card;            // 48 in
  std::int32_t channel;         // 52 in: 0 none, else channel + 1
  std::uint32_t reply56;        // 56 out, third reply word
  std::uint32_t reserved60;     // 60
};
static_assert(sizeof(morvantex_open) == 64);
static_assert(offsetof(morvantex_open, openprogram) == 16);
static_assert(offsetof(morvantex_open, ticket) == 24);
static_assert(offsetof(morvantex_open, traceflags) == 32);
static_assert(offsetof(morvantex_open, driverversion) == 36);
static_assert(offsetof(morvantex_open, reply40) == 40);
static_assert(offsetof(morvantex_open, card) == 48);
static_assert(offsetof(morvantex_open, channel) == 52);
static_assert(offsetof(morvantex_open, reply56) == 56);

// ---------------------------------------------------------------------------
// 18: debug request, long form (1072 bytes) and flash word read form (64)
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kDebugTextSize = 1024;  // text field; at most 1023 characters

struct morvantex_debug {
  morvantex_header header;    //  0
  std::uint32_t subcommand;   // 16
  std::uint32_t value1;       // 20: flash byte address for 61
  std::uint32_t value2;       // 24: low half of the result pointer for 114
  std::uint32_t result;       // 28 out
  std::uint32_t reserved32;   // 32
  std::uint32_t reserved36;   // 36
  std::uint32_t value2_high;  // 40: high half of the result pointer for 114
  std::uint32_t reserved44;   // 44
  char text[kDebugTextSize];  // 48: text command for 85
};
static_assert(sizeof(morvantex_debug) == 1072);
static_assert(offsetof(morvantex_debug, subcommand) == 16);
static_assert(offsetof(morvantex_debug, value1) == 20);
static_assert(offsetof(morvantex_debug, value2) == 24);
static_assert(offsetof(morvantex_debug, result) == 28);
static_assert(offsetof(morvantex_debug, value2_high) == 40);
static_assert(offsetof(morvantex_debug, text) == 48);

// The short form that the flash read-back sends (sub-command 61).
struct morvantex_debug_flash_read {
  morvantex_header header;    //  0
  std::uint32_t subcommand;   // 16: kDebugReadFlash
  std::uint32_t offset;       // 20: flash byte address
  std::uint32_t reserved24;   // 24: 0
  std::uint32_t value;        // 28 out: the word read
  std::uint32_t reserved[8];  // 32..63
};
static_assert(sizeof(morvantex_debug_flash_read) == 64);
static_assert(offsetof(morvantex_debug_flash_read, offset) == 20);
static_assert(offsetof(morvantex_debug_flash_read, value) == 28);

// ---------------------------------------------------------------------------
// 39: trace line for the driver's log
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kTraceTextSize = 512;

struct morvantex_trace {
  morvantex_header header;    //  0
  std::uint32_t reserved16;   // 16
  std::uint32_t reserved20;   // 20
  char text[kTraceTextSize];  // 24: NUL-terminated line
};
static_assert(sizeof(morvantex_trace) == 536);
static_assert(offsetof(morvantex_trace, text) == 24);

// ---------------------------------------------------------------------------
// 63: version of one module of one device
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kVersionNameSize = 32;
inline constexpr std::uint32_t kVersionCommentSize = 64;

struct morvantex_version {
  morvantex_header header;            //  0
  std::int32_t device;                // 16 in
  std::int32_t module;                // 20 in: driver module index
  std::int32_t devices;               // 24 out
  std::int32_t modules;               // 28 out: the driver's module count
  std::uint32_t version;              // 32 out, driver form
  std::uint32_t date;                 // 36 out, BCD day<<24 | month<<16 | year
  std::uint32_t time;                 // 40 out, BCD minutes<<16 | hours<<8
  std::uint32_t flags;                // 44 out, bit 0: beta
  char name[kVersionNameSize];        // 48 out
  char comment[kVersionCommentSize];  // 80 out
};
static_assert(sizeof(morvantex_version) == 144);
static_assert(offsetof(morvantex_version, device) == 16);
static_assert(offsetof(morvantex_version, module) == 20);
static_assert(offsetof(morvantex_version, devices) == 24);
static_assert(offsetof(morvantex_version, modules) == 28);
static_assert(offsetof(morvantex_version, version) == 32);
static_assert(offsetof(morvantex_version, date) == 36);
static_assert(offsetof(morvantex_version, time) == 40);
static_assert(offsetof(morvantex_version, flags) == 44);
static_assert(offsetof(morvantex_version, name) == 48);
static_assert(offsetof(morvantex_version, comment) == 80);

// ---------------------------------------------------------------------------
// 74: query
// ---------------------------------------------------------------------------

struct morvantex_query {
  morvantex_header header;  //  0
  std::int32_t query;       // 16 in: KX_QUERY_*
  std::int32_t parameter;   // 20 in
  std::int32_t value;       // 24 out
};
static_assert(sizeof(morvantex_query) == 28);
static_assert(offsetof(morvantex_query, query) == 16);
static_assert(offsetof(morvantex_query, parameter) == 20);
static_assert(offsetof(morvantex_query, value) == 24);

// ---------------------------------------------------------------------------
// 78: flash programming of one whole region
// ---------------------------------------------------------------------------

struct morvantex_flash_program {
  morvantex_header header;        //  0
  std::uint32_t image_low;        // 16: host address of the image buffer, low half
  std::uint32_t image_high;       // 20: high half
  std::uint32_t label_low;        // 24: host address of the label buffer, low half
  std::uint32_t label_high;       // 28: high half
  std::uint32_t image_size;       // 32: kFlashRegionSize
  std::uint32_t command;          // 36: kFlashProgramCommand
  std::int32_t region;            // 40: flash region number
  std::uint32_t package_version;  // 44: driver form
  std::uint32_t flag;             // 48: kFlashProgramFlag
  std::uint32_t reserved[3];      // 52..63
};
static_assert(sizeof(morvantex_flash_program) == 64);
static_assert(offsetof(morvantex_flash_program, image_low) == 16);
static_assert(offsetof(morvantex_flash_program, image_high) == 20);
static_assert(offsetof(morvantex_flash_program, label_low) == 24);
static_assert(offsetof(morvantex_flash_program, label_high) == 28);
static_assert(offsetof(morvantex_flash_program, image_size) == 32);
static_assert(offsetof(morvantex_flash_program, command) == 36);
static_assert(offsetof(morvantex_flash_program, region) == 40);
static_assert(offsetof(morvantex_flash_program, package_version) == 44);
static_assert(offsetof(morvantex_flash_program, flag) == 48);

// ---------------------------------------------------------------------------
// 96: firmware versions, current and recommended
// ---------------------------------------------------------------------------

struct morvantex_firmware {
  morvantex_header header;           //  0
  std::uint32_t current[4];          // 16: a, b, c, d
  std::uint32_t recommended[4];      // 32: a, b, c, d
  std::uint32_t layout;              // 48: 4..10
  std::uint32_t current_extra1;      // 52
  std::uint32_t recommended_extra1;  // 56
  std::uint32_t current_extra2;      // 60
  std::uint32_t recommended_extra2;  // 64
  std::uint32_t current_extra3;      // 68
  std::uint32_t recommended_extra3;  // 72
  std::uint32_t reserved[18];        // 76..147
};
static_assert(sizeof(morvantex_firmware) == 148);
static_assert(offsetof(morvantex_firmware, current) == 16);
static_assert(offsetof(morvantex_firmware, recommended) == 32);
static_assert(offsetof(morvantex_firmware, layout) == 48);
static_assert(offsetof(morvantex_firmware, current_extra1) == 52);
static_assert(offsetof(morvantex_firmware, recommended_extra1) == 56);
static_assert(offsetof(morvantex_firmware, current_extra2) == 60);
static_assert(offsetof(morvantex_firmware, recommended_extra2) == 64);
static_assert(offsetof(morvantex_firmware, current_extra3) == 68);
static_assert(offsetof(morvantex_firmware, recommended_extra3) == 72);

// ---------------------------------------------------------------------------
// 21, 26, 42, 17: status records. Their words are addressed by byte offset
// (word_at / set_word_at); the offsets that the status call reads are listed
// next to each record.
// ---------------------------------------------------------------------------

// 21 (160 bytes): 20 mode, 24, 28, 44 x size, 48 y size, 72 frame rate,
// 92, 96 drop-frame (rate x 1000/1001).
struct morvantex_status21 {
  morvantex_header header;
  std::uint32_t words[36];  // 16..159
};
static_assert(sizeof(morvantex_status21) == 160);

// 26 (204 bytes): every word from 16 to 124.
struct morvantex_status26 {
  morvantex_header header;
  std::uint32_t words[47];  // 16..203
};
static_assert(sizeof(morvantex_status26) == 204);

// 42 (164 bytes): 16..60 (60 driver mode), 80, 88 frame rate, 108, 152, and
// 160 the high word of the 64-bit byte count whose low word is at 56.
struct morvantex_status42 {
  morvantex_header header;
  std::uint32_t words[37];  // 16..163
};
static_assert(sizeof(morvantex_status42) == 164);

// 17 (88 bytes): 76, 80.
struct morvantex_status17 {
  morvantex_header header;
  std::uint32_t words[18];  // 16..87
};
static_assert(sizeof(morvantex_status17) == 88);

// Index into `words` of the word at a byte offset of a status record.
constexpr std::size_t status_index(std::size_t offset) { return (offset - kHeaderSize) / 4; }

// ---------------------------------------------------------------------------
// 38: one piece of the block stream
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kBlockPieceSize = 512;

struct morvantex_block_read {
  morvantex_header header;              //  0
  std::int32_t length;                  // 16 in: asked (<= 512); out: delivered
  std::int32_t selector;                // 20 in
  unsigned char data[kBlockPieceSize];  // 24 out
};
static_assert(sizeof(morvantex_block_read) == 536);
static_assert(offsetof(morvantex_block_read, length) == 16);
static_assert(offsetof(morvantex_block_read, selector) == 20);
static_assert(offsetof(morvantex_block_read, data) == 24);

// ---------------------------------------------------------------------------
// 64: raster definition
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kRasterDefinitionSize = 332;

struct morvantex_raster {
  morvantex_header header;                          //  0
  std::int32_t rasterid;                            // 16 in
  std::int32_t nrasters;                            // 20 out
  std::int32_t reserved24;                          // 24 in: 0
  std::uint32_t reserved[7];                        // 28..55
  unsigned char definition[kRasterDefinitionSize];  // 56 out
};
static_assert(sizeof(morvantex_raster) == 388);
static_assert(offsetof(morvantex_raster, rasterid) == 16);
static_assert(offsetof(morvantex_raster, nrasters) == 20);
static_assert(offsetof(morvantex_raster, definition) == 56);

// ---------------------------------------------------------------------------
// 99: monitor information
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kMonitorInfoSize = 256;

struct morvantex_monitor {
  morvantex_header header;               //  0
  std::int32_t selector;                 // 16 in
  std::uint32_t reserved[7];             // 20..47
  unsigned char info[kMonitorInfoSize];  // 48 out
};
static_assert(sizeof(morvantex_monitor) == 304);
static_assert(offsetof(morvantex_monitor, selector) == 16);
static_assert(offsetof(morvantex_monitor, info) == 48);

// ---------------------------------------------------------------------------
// 100: the two block status tables
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kBlockStatusWords = 35;

struct morvantex_info {
  morvantex_header header;                  //   0
  std::uint32_t second[kBlockStatusWords];  //  16 out: goes to the caller's second block
  std::uint32_t reserved156[31];            // 156..279
  std::uint32_t first[kBlockStatusWords];   // 280 out: goes to the caller's first block
  std::uint32_t reserved420[31];            // 420..543
};
static_assert(sizeof(morvantex_info) == 544);
static_assert(offsetof(morvantex_info, second) == 16);
static_assert(offsetof(morvantex_info, first) == 280);

// ---------------------------------------------------------------------------
// 108: hardware verification
// ---------------------------------------------------------------------------

struct morvantex_hwverify {
  morvantex_header header;    //  0
  std::uint32_t result[5];    // 16..35 out
  std::uint32_t reserved[8];  // 36..67
};
static_assert(sizeof(morvantex_hwverify) == 68);
static_assert(offsetof(morvantex_hwverify, result) == 16);

// ---------------------------------------------------------------------------
// 128: real-time clock
// ---------------------------------------------------------------------------

// Clock words: year, month, day, weekday, hour, minute, second, microseconds.
struct morvantex_rtc {
  morvantex_header header;    //  0
  std::int32_t reserved16;    // 16 in: 0
  std::int32_t parameter;     // 20 in
  std::uint32_t reserved[6];  // 24..47
  std::int32_t clock[8];      // 48 out
};
static_assert(sizeof(morvantex_rtc) == 80);
static_assert(offsetof(morvantex_rtc, parameter) == 20);
static_assert(offsetof(morvantex_rtc, clock) == 48);

// ---------------------------------------------------------------------------
// 79: memory window
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kWindowUnmap = 5;
inline constexpr std::uint32_t kWindowMap = 6;
inline constexpr std::uint32_t kWindowInfoThird = 10;

struct morvantex_window {
  morvantex_header header;     //  0
  std::uint32_t address_low;   // 16: mapped address (map reply / unmap input), low half
  std::uint32_t address_high;  // 20: high half
  std::int32_t size;           // 24: mapped size (map input -1)
  std::uint32_t subcommand;    // 28: 0 / kWindowInfoThird info, kWindowMap, kWindowUnmap
  std::uint32_t base;          // 32 out: info base
  std::uint32_t limit;         // 36 out: info limit
  std::uint32_t info;          // 40 out: first info word
  std::uint32_t reserved44;    // 44
};
static_assert(sizeof(morvantex_window) == 48);
static_assert(offsetof(morvantex_window, address_low) == 16);
static_assert(offsetof(morvantex_window, size) == 24);
static_assert(offsetof(morvantex_window, subcommand) == 28);
static_assert(offsetof(morvantex_window, base) == 32);
static_assert(offsetof(morvantex_window, limit) == 36);
static_assert(offsetof(morvantex_window, info) == 40);

// ---------------------------------------------------------------------------
// 54 / 150: FIFO and direct instance requests; only `jack` is fixed
// ---------------------------------------------------------------------------

inline constexpr std::uint32_t kJackCount = 16;

struct morvantex_fifo {
  morvantex_header header;   //  0
  std::uint32_t jack;        // 16: below kJackCount
  std::uint32_t subcommand;  // 20: 17 uses the call slot
};
static_assert(offsetof(morvantex_fifo, jack) == 16);
static_assert(offsetof(morvantex_fifo, subcommand) == 20);

struct morvantex_direct {
  morvantex_header header;  //  0
  std::uint32_t jack;       // 16: below kJackCount
};
static_assert(offsetof(morvantex_direct, jack) == 16);

// Word positions that pick the request slot of codes 16 and 89.
inline constexpr std::size_t kPairSubcodeOffset = 20;   // code 16: 5 -> pair3, 6 -> pair1
inline constexpr std::size_t kPairSelectorOffset = 16;  // code 89: 1 or 3 -> pair3

// ---------------------------------------------------------------------------
// 77 (posted): host <-> device transfer
// ---------------------------------------------------------------------------

struct morvantex_transfer {
  morvantex_header header;      //  0
  std::uint32_t buffer_low;     // 16: host buffer address, low half
  std::uint32_t buffer_high;    // 20: high half
  std::uint32_t count;          // 24: bytes
  std::uint32_t read;           // 28: non-zero reads from the device
  std::uint32_t reserved32;     // 32
  std::uint32_t offset_low;     // 36: device offset, low half
  std::uint32_t reserved40[6];  // 40..63
  std::uint32_t offset_high;    // 64: device offset, high half
  std::uint32_t reserved68;     // 68
};
static_assert(sizeof(morvantex_transfer) == 72);
static_assert(offsetof(morvantex_transfer, count) == 24);
static_assert(offsetof(morvantex_transfer, read) == 28);
static_assert(offsetof(morvantex_transfer, offset_low) == 36);
static_assert(offsetof(morvantex_transfer, offset_high) == 64);

}  // namespace kx::wire
