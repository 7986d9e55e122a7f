// The device information calls through the emulated board: what each
// delivers, its buffer-size rules, what a failed request still delivers, the
// block stream's pieces and end, and the trace lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "dedoda.h"

namespace {

// Pattern put into buffers before a call; a byte still holding it afterwards was not written,
// which is how these tests find the end of each write.
constexpr unsigned char kGuard = 0xA5;

// Reads a 32-bit word at any byte offset through memcpy, which needs no alignment and yields host
// byte order.
std::uint32_t word_at(const unsigned char* bytes, std::size_t offset) {
  std::uint32_t value;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

// kx_hwverify fills six words, and with the serial key the third carries that serial. A request
// broken by the fail key returns KX_ERROR_WRONG_HARDWARE yet still writes the six words, 1 then
// zeros, so callers cannot count on them staying untouched.
TEST(InfoBoard, HwVerify) {
  {
    kxtest::OpenBoard board("serial=4711");
    ASSERT_TRUE(board.ok());
    int result[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(kx_hwverify(board.kx(), result), KX_OK);
    const int wanted[6] = {1, 21, 4711, 0x10055, 0x00020000, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result[i], wanted[i]) << "word " << i;
    EXPECT_EQ(kx_hwverify(board.kx(), nullptr), KX_ERROR_PARAMETER);
  }
  {
    kxtest::OpenBoard board("fail=108:62");
    ASSERT_TRUE(board.ok());
    int result[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(kx_hwverify(board.kx(), result), KX_ERROR_WRONG_HARDWARE);
    const int wanted[6] = {1, 0, 0, 0, 0, 0};  // delivered whatever the result
    for (int i = 0; i < 6; ++i) EXPECT_EQ(result[i], wanted[i]) << "word " << i;
  }
}

// Traced from the cases: a size of 400 gets the 332-byte definition and then 68 zeros, and a size
// of 100 gets the first 100 bytes and still KX_OK. Zero or negative sizes write nothing. An
// unknown raster returns KX_ERROR_PARAMETER but still writes 400 zero bytes. The raster count of 7
// is stored on every path here.
TEST(InfoBoard, RasterStatusBufferSizes) {
  kxtest::OpenBoard board;
  ASSERT_TRUE(board.ok());
  struct Case {
    int rasterid;
    int size;
    int status;
    std::size_t definition;  // bytes of definition delivered
    std::size_t zeros;       // zero bytes after it
  };
  const Case cases[] = {
      {40, 400, KX_OK, 332, 68},
      {40, 332, KX_OK, 332, 0},
      {40, 100, KX_OK, 100, 0},
      {40, 0, KX_OK, 0, 0},
      {40, -4, KX_OK, 0, 0},
      {99, 400, KX_ERROR_PARAMETER, 332, 68},  // unknown raster: the board's zeros still delivered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("raster " + std::to_string(c.rasterid) + " size " + std::to_string(c.size));
    unsigned char buffer[512];
    std::memset(buffer, kGuard, sizeof buffer);
    int nrasters = -1;
    EXPECT_EQ(kx_raster_status(board.kx(), c.rasterid, buffer, c.size, &nrasters, 0), c.status);
    EXPECT_EQ(nrasters, 7);
    // Below 80 bytes, the name at offset 64 (12 characters and its terminator) may be cut, so the
    // fields are read only when enough arrived.
    if (c.status == KX_OK && c.definition >= 80) {
      EXPECT_EQ(word_at(buffer, 0), 40u);
      EXPECT_EQ(word_at(buffer, 4), 1920u);
      EXPECT_EQ(word_at(buffer, 8), 1080u);
      EXPECT_STREQ(reinterpret_cast<const char*>(buffer + 64), "SMPTE274/25I");
    }
    // On failure, the delivered span must hold zeros rather than any definition.
    if (c.status != KX_OK) {
      for (std::size_t i = 0; i < c.definition; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
    }
    for (std::size_t i = c.definition; i < c.definition + c.zeros; ++i)
      ASSERT_EQ(buffer[i], 0) << "byte " << i;
    for (std::size_t i = c.definition + c.zeros; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], kGuard) << "byte " << i;
  }
  // A null buffer is refused even with a valid size, while a null count pointer is accepted.
  unsigned char buffer[332];
  EXPECT_EQ(kx_raster_status(board.kx(), 40, nullptr, 332, nullptr, 0), KX_ERROR_PARAMETER);
  EXPECT_EQ(kx_raster_status(board.kx(), 40, buffer, 332, nullptr, 0), KX_OK)
      << "null count allowed";
}

// kx_monitorinfo refuses sizes below 128 without writing anything. It writes exactly 128 or 200
// bytes when asked for those sizes, and stops at 256 for larger ones, so size 1000 leaves byte 256
// on the guard. A selector the board rejects gives KX_ERROR_PARAMETER with 256 zero bytes written.
TEST(InfoBoard, MonitorInfoBufferSizes) {
  kxtest::OpenBoard board("serial=4711");
  ASSERT_TRUE(board.ok());
  struct Case {
    int selector;
    int size;
    int status;
    std::size_t written;
  };
  const Case cases[] = {
      {0, 100, KX_ERROR_BUFFERSIZE, 0},
      {0, 127, KX_ERROR_BUFFERSIZE, 0},
      {0, 128, KX_OK, 128},
      {1, 200, KX_OK, 200},
      {0, 1000, KX_OK, 256},
      {5, 256, KX_ERROR_PARAMETER,
       256},  // the board rejects the selector; its zeros still delivered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("selector " + std::to_string(c.selector) + " size " + std::to_string(c.size));
    unsigned char buffer[1100];
    std::memset(buffer, kGuard, sizeof buffer);
    EXPECT_EQ(kx_monitorinfo(board.kx(), c.selector, buffer, c.size), c.status);
    // A good reply starts with the eight-byte header, echoes the selector in byte 10 and carries
    // the serial in the word at byte 12.
    if (c.status == KX_OK) {
      const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
      EXPECT_EQ(std::memcmp(buffer, header, 8), 0);
      EXPECT_EQ(buffer[10], c.selector);
      EXPECT_EQ(word_at(buffer, 12), 4711u);
    } else {
      for (std::size_t i = 0; i < c.written; ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
    }
    for (std::size_t i = c.written; i < sizeof buffer; ++i)
      ASSERT_EQ(buffer[i], kGuard) << "byte " << i;
  }
  EXPECT_EQ(kx_monitorinfo(board.kx(), 0, nullptr, 256), KX_ERROR_PARAMETER);
}

// kx_realtimeclock writes a 16-word record. The first eight words hold the reading, with year,
// month and day first, and words 8 to 15 are zeros; words from 16 on stay untouched. An unset
// clock returns KX_ERROR_WRONG_TIME but still delivers a reading in 2000, while a failed request
// zeroes the first eight words.
TEST(InfoBoard, RealTimeClock) {
  struct Case {
    const char* keys;
    int status;
    bool delivered;
    int year_from, year_to;
  };
  const Case cases[] = {
      {"devtype=21", KX_OK, true, 2024, 2200},
      {"clock=unset", KX_ERROR_WRONG_TIME, true, 2000, 2000},  // a clock not set still reads
      {"fail=128:62", KX_ERROR_WRONG_HARDWARE, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    int clock[20];
    for (int& w : clock) w = -1;
    EXPECT_EQ(kx_realtimeclock(board.kx(), 0, clock, 0), c.status);
    if (c.delivered) {
      EXPECT_GE(clock[0], c.year_from);
      EXPECT_LE(clock[0], c.year_to);
      EXPECT_GE(clock[1], 1);
      EXPECT_LE(clock[1], 12);
      EXPECT_GE(clock[2], 1);
      EXPECT_LE(clock[2], 31);
      EXPECT_LT(clock[7], 1000000);
    } else {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(clock[i], 0) << "word " << i;
    }
    for (int i = 8; i < 16; ++i) EXPECT_EQ(clock[i], 0) << "word " << i << " of the zeroed record";
    for (int i = 16; i < 20; ++i) EXPECT_EQ(clock[i], -1) << "word " << i << " is past the record";
    EXPECT_EQ(kx_realtimeclock(board.kx(), 0, nullptr, 0), KX_ERROR_PARAMETER);
  }
}

// kx_block_status fills words 1 to 34 of two 35-word tables and leaves word 0 of each alone; the
// 36-word arrays put a guard in word 35. The first table holds i times 16, and the second counts
// up by one from its word 1. Either table may be null and the call still succeeds, while a failed
// request writes neither.
TEST(InfoBoard, BlockStatus) {
  {
    kxtest::OpenBoard board;
    ASSERT_TRUE(board.ok());
    int first[36], second[36];
    for (int i = 0; i < 36; ++i) first[i] = second[i] = -1;
    EXPECT_EQ(kx_block_status(board.kx(), first, second), KX_OK);
    EXPECT_EQ(first[0], -1) << "word 0 is not written";
    EXPECT_EQ(second[0], -1) << "word 0 is not written";
    for (int i = 1; i < 35; ++i) {
      EXPECT_EQ(first[i], i * 16) << "first block (reply at 280), word " << i;
      EXPECT_EQ(second[i], second[1] + i - 1) << "second block (reply at 16), word " << i;
    }
    EXPECT_EQ(first[35], -1);
    EXPECT_EQ(second[35], -1);
    EXPECT_EQ(kx_block_status(board.kx(), nullptr, second), KX_OK);
    EXPECT_EQ(kx_block_status(board.kx(), first, nullptr), KX_OK);
  }
  {
    kxtest::OpenBoard board("fail=100:62");
    ASSERT_TRUE(board.ok());
    int first[35], second[35];
    for (int i = 0; i < 35; ++i) first[i] = second[i] = -1;
    EXPECT_EQ(kx_block_status(board.kx(), first, second), KX_ERROR_WRONG_HARDWARE);
    for (int i = 0; i < 35; ++i) {
      ASSERT_EQ(first[i], -1) << "nothing written on failure, word " << i;
      ASSERT_EQ(second[i], -1) << "nothing written on failure, word " << i;
    }
  }
}

// The board's block stream: byte p of the stream with selector s.
unsigned char stream_byte(std::uint32_t p, std::uint32_t s) {
  // Mixing in p >> 8 makes each 256-byte stretch differ from the last, so a piece stored at the
  // wrong offset is caught. For example, p 256 with selector 3 gives 33536 + 1 + 21, which wraps
  // to 22.
  return static_cast<unsigned char>(p * 131u + (p >> 8) + s * 7u);
}

// kx_read_blocks pulls the stream in pieces of at most 512 bytes and stops at a piece shorter than
// asked, so count is the number of bytes delivered. With 1300 bytes of data and a length of 4096,
// the pieces are 512, 512 and a short 276. With exactly 1024 bytes, the third piece comes back
// empty and ends the read. A failed request reports a count of 0.
TEST(InfoBoard, ReadBlocks) {
  struct Case {
    const char* keys;
    int selector;  // -1: the form without selector
    int length;
    int status;
    int count;
  };
  const Case cases[] = {
      {"blocks=4096", -1, 1300, KX_OK, 1300},  // pieces of 512, 512 and 276
      {"blocks=1300", -1, 4096, KX_OK, 1300},  // the short third piece ends the data
      {"blocks=100", -1, 1300, KX_OK, 100},    // a short first piece
      {"blocks=1024", -1, 4096, KX_OK, 1024},  // an empty piece after full ones
      {"blocks=4096", 3, 1000, KX_OK, 1000},
      {"blocks=4096,fail=38:62", -1, 1300, KX_ERROR_WRONG_HARDWARE, 0},
      {"blocks=4096", -1, 0, KX_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " selector " + std::to_string(c.selector) + " length " +
                 std::to_string(c.length));
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    std::vector<unsigned char> buffer(5000, kGuard);
    int count = -1;
    const int status = c.selector < 0 ? kx_read_blocks(board.kx(), buffer.data(), c.length, &count)
                                      : kx_read_blocks_selector(board.kx(), c.selector,
                                                                buffer.data(), c.length, &count);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(count, c.count);
    // The form without a selector must read the same bytes as selector 0.
    const std::uint32_t selector = c.selector < 0 ? 0u : static_cast<std::uint32_t>(c.selector);
    for (int i = 0; i < c.count; ++i) {
      ASSERT_EQ(buffer[static_cast<std::size_t>(i)],
                stream_byte(static_cast<std::uint32_t>(i), selector))
          << "byte " << i;
    }
    // Bytes between count and length are not checked; only bytes past the length must keep the
    // guard.
    for (std::size_t i = static_cast<std::size_t>(c.length); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], kGuard) << "byte " << i << " is past the length";
    }
  }
}

// A driver that reports more than the piece it was asked for must not make
// the call write past the caller's buffer.
TEST(InfoBoard, ReadBlocksOverReportingDriver) {
  // The overreport key makes the board report more bytes than the piece asked for. The count is
  // still capped at the length and nothing past it is written, even when the board claims data it
  // does not hold.
  struct Case {
    const char* keys;
    int length;
    int count;
  };
  const Case cases[] = {
      {"overreport=1,blocks=4096", 1300, 1300},
      {"overreport=1,blocks=4096", 100, 100},
      {"overreport=1,blocks=100", 700, 700},  // the board claims full pieces past its data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " length " + std::to_string(c.length));
    kxtest::OpenBoard board(c.keys);
    ASSERT_TRUE(board.ok());
    // The buffer runs 1024 bytes past the length, so an overrun of up to two pieces lands on guard
    // bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(c.length) + 1024, kGuard);
    int count = -1;
    EXPECT_EQ(kx_read_blocks(board.kx(), buffer.data(), c.length, &count), KX_OK);
    EXPECT_EQ(count, c.count);
    for (std::size_t i = static_cast<std::size_t>(c.length); i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], kGuard) << "byte " << i << " is past the length";
    }
  }
}

// kx_debug stores the reply's word even when the board rejects the request, accepts a null result,
// and answers an unknown code with KX_ERROR_NOTIMPLEMENTED. kx_debug_text takes up to 1023
// characters and refuses 1024 or null. A text with proxy or a question mark returns KX_OK without
// reaching the board, which the log written through the log key shows.
TEST(InfoBoard, DebugCommands) {
  kxtest::TempDir dir;
  const std::string log = dir.path() + "/board.log";
  kxtest::OpenBoard board("log=" + log);
  ASSERT_TRUE(board.ok());

  int result = -1;
  EXPECT_EQ(kx_debug(board.kx(), 61, 0x7FFFFFFF, 0, &result), KX_ERROR_PARAMETER);
  EXPECT_EQ(result, 0) << "the reply's word is stored also when the request failed";
  result = -1;
  EXPECT_EQ(kx_debug(board.kx(), 61, 0, 0, &result), KX_OK);
  EXPECT_NE(result, -1);
  EXPECT_EQ(kx_debug(board.kx(), 61, 0, 0, nullptr), KX_OK);
  EXPECT_EQ(kx_debug(board.kx(), 999, 0, 0, nullptr), KX_ERROR_NOTIMPLEMENTED);

  EXPECT_EQ(kx_debug_text(board.kx(), "hello board"), KX_OK);
  EXPECT_EQ(kx_debug_text(board.kx(), "set proxy on"), KX_OK);
  EXPECT_EQ(kx_debug_text(board.kx(), "what?"), KX_OK);
  EXPECT_EQ(kx_debug_text(board.kx(), std::string(1023, 'x').c_str()), KX_OK);
  EXPECT_EQ(kx_debug_text(board.kx(), std::string(1024, 'y').c_str()), KX_ERROR_PARAMETER);
  EXPECT_EQ(kx_debug_text(board.kx(), nullptr), KX_ERROR_PARAMETER);
  EXPECT_EQ(kx_debug_signal(board.kx()), KX_OK);

  // Reads the whole log at once so each check can search all of it.
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  EXPECT_NE(all.find("text command: hello board"), std::string::npos) << all;
  EXPECT_NE(all.find("text command: " + std::string(1023, 'x')), std::string::npos);
  EXPECT_EQ(all.find("proxy"), std::string::npos) << "a text with proxy is not sent";
  EXPECT_EQ(all.find("what?"), std::string::npos) << "a text with ? is not sent";
  EXPECT_EQ(all.find("yyyy"), std::string::npos);
}

// With the fail key, each request returns KX_ERROR_WRONG_HARDWARE and kx_debug still zeroes its
// result. A proxy text succeeds because it never makes a request.
TEST(InfoBoard, DebugRequestsFail) {
  kxtest::OpenBoard board("fail=18:62");
  ASSERT_TRUE(board.ok());
  int result = -1;
  EXPECT_EQ(kx_debug(board.kx(), 61, 0, 0, &result), KX_ERROR_WRONG_HARDWARE);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(kx_debug_text(board.kx(), "hello"), KX_ERROR_WRONG_HARDWARE);
  EXPECT_EQ(kx_debug_text(board.kx(), "proxy"), KX_OK) << "answered without a request";
  EXPECT_EQ(kx_debug_signal(board.kx()), KX_ERROR_WRONG_HARDWARE);
}

// Every call rejects a null handle with KX_ERROR_KXNULL and a zeroed block with KX_ERROR_KXMAGIC.
// The reserved entries return KX_ERROR_NOTIMPLEMENTED whatever handle they get, null or bad.
TEST(InfoBoard, HandleChecksAndReservedEntries) {
  // Large and aligned enough to be read where a handle is expected, but all zero, so its check
  // fails.
  alignas(8) unsigned char zeroed[4096] = {};
  auto* bad = reinterpret_cast<kx_handle*>(zeroed);
  int words[64] = {};
  unsigned char bytes[512] = {};
  struct Call {
    const char* name;
    // One signature for every call, so lambdas without captures convert to plain function pointers
    // and a single loop can drive them.
    int (*call)(kx_handle*, int*, unsigned char*);
  };
  const Call calls[] = {
      {"kx_hwverify", [](kx_handle* kx, int* w, unsigned char*) { return kx_hwverify(kx, w); }},
      {"kx_raster_status", [](kx_handle* kx, int* w,
                              unsigned char* b) { return kx_raster_status(kx, 40, b, 332, w, 0); }},
      {"kx_monitorinfo",
       [](kx_handle* kx, int*, unsigned char* b) { return kx_monitorinfo(kx, 0, b, 256); }},
      {"kx_realtimeclock",
       [](kx_handle* kx, int* w, unsigned char*) { return kx_realtimeclock(kx, 0, w, 0); }},
      {"kx_block_status",
       [](kx_handle* kx, int* w, unsigned char*) { return kx_block_status(kx, w, w + 35); }},
      {"kx_read_blocks",
       [](kx_handle* kx, int* w, unsigned char* b) { return kx_read_blocks(kx, b, 512, w); }},
      {"kx_read_blocks_selector",
       [](kx_handle* kx, int* w, unsigned char* b) {
         return kx_read_blocks_selector(kx, 1, b, 512, w);
       }},
      {"kx_debug", [](kx_handle* kx, int* w, unsigned char*) { return kx_debug(kx, 61, 0, 0, w); }},
      {"kx_debug_text",
       [](kx_handle* kx, int*, unsigned char*) { return kx_debug_text(kx, "hello"); }},
      {"kx_debug_signal", [](kx_handle* kx, int*, unsigned char*) { return kx_debug_signal(kx); }},
  };
  for (const Call& c : calls) {
    EXPECT_EQ(c.call(nullptr, words, bytes), KX_ERROR_KXNULL) << c.name;
    EXPECT_EQ(c.call(bad, words, bytes), KX_ERROR_KXMAGIC) << c.name;
  }
  EXPECT_EQ(kx_info_reserved1(nullptr, nullptr), KX_ERROR_NOTIMPLEMENTED);
  EXPECT_EQ(kx_info_reserved2(bad, nullptr), KX_ERROR_NOTIMPLEMENTED);
}

// With trace flag 2, each successful call leaves a line with its arguments and status name.
// kx_hwverify logs once per call, kx_monitorinfo prints ... for its arguments and adds the error
// text, and kx_block_status writes no line. With flag 1, a success leaves no line but
// KX_ERROR_WRONG_TIME does, with its text and the unset clock's date.
TEST(InfoBoard, TraceLines) {
  {
    kxtest::OpenBoard board("trace=2");
    ASSERT_TRUE(board.ok());
    int words[70];  // also holds both 35-word block tables
    unsigned char bytes[512];
    EXPECT_EQ(kx_hwverify(board.kx(), words), KX_OK);
    EXPECT_EQ(kx_raster_status(board.kx(), 40, bytes, 332, nullptr, 0), KX_OK);
    EXPECT_EQ(kx_monitorinfo(board.kx(), 0, bytes, 100), KX_ERROR_BUFFERSIZE);
    EXPECT_EQ(kx_realtimeclock(board.kx(), 0, words, 0), KX_OK);
    EXPECT_EQ(kx_block_status(board.kx(), words, words + 35), KX_OK);
    EXPECT_EQ(kx_hwverify(board.kx(), words), KX_OK);

    EXPECT_EQ(board.debug_lines("kx_hwverify("),
              (std::vector<std::string>{"kx_hwverify(kx,) = KX_OK", "kx_hwverify(kx,) = KX_OK"}));
    EXPECT_EQ(board.debug_lines("kx_raster_status("),
              std::vector<std::string>{
                  "kx_raster_status(kx,rasterid=40,raster,rastersize,nrasters=7,spare) = KX_OK"});
    EXPECT_EQ(board.debug_lines("kx_monitorinfo("),
              std::vector<std::string>{
                  "kx_monitorinfo(kx,...) = KX_ERROR_BUFFERSIZE. Buffer too small."});
    const auto clock = board.debug_lines("kx_realtimeclock(");
    ASSERT_EQ(clock.size(), 1u);
    // The clock line prints the reading as year/month/day-hours:minutes:seconds and a six-digit
    // field, so only its shape can be checked.
    EXPECT_TRUE(std::regex_match(
        clock[0],
        std::regex(
            R"(kx_realtimeclock\(kx,20\d\d/[01]\d/[0-3]\d-[0-2]\d:[0-5]\d:[0-6]\d-\d{6}\) = KX_OK)")))
        << clock[0];
    EXPECT_TRUE(board.debug_lines("kx_block_status").empty()) << "no trace line of its own";
  }
  {
    kxtest::OpenBoard board("trace=1,clock=unset");
    ASSERT_TRUE(board.ok());
    int words[64];
    EXPECT_EQ(kx_hwverify(board.kx(), words), KX_OK);
    EXPECT_EQ(kx_realtimeclock(board.kx(), 0, words, 0), KX_ERROR_WRONG_TIME);
    EXPECT_TRUE(board.debug_lines("kx_hwverify(").empty());
    const auto clock = board.debug_lines("kx_realtimeclock(");
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        clock[0],
        std::regex(
            R"(kx_realtimeclock\(kx,2000/01/01-00:00:\d\d-\d{6}\) = KX_ERROR_WRONG_TIME\. Illegal time detected\.)")))
        << clock[0];
  }
}

}  // namespace

namespace {

// The same calls reach the shared-memory simulator unchanged.
TEST(InfoSimulator, CallsThroughSharedMemory) {
  // Passing false opens the board through the shared-memory simulator instead of the device front.
  // The firmware texts below show the layout 9 form with an older current board, so the version
  // call fails with KX_ERROR_FIRMWARE yet still writes both texts.
  kxtest::OpenBoard board("overreport=1,blocks=100,firmware=9:old", /*device_front=*/false);
  ASSERT_TRUE(board.ok());

  int record[64];
  for (int& w : record) w = -1;
  // The record matches the device-front run: size 256, 1920 in the word at byte 16 and 259200 at
  // byte 128.
  EXPECT_EQ(kx_status(board.kx(), record), KX_OK);
  EXPECT_EQ(record[0], 256);
  EXPECT_EQ(record[16 / 4], 1920);
  EXPECT_EQ(record[128 / 4], 259200);

  char current[128], recommended[128];
  EXPECT_EQ(kx_firmware_version(board.kx(), current, 128, recommended, 128), KX_ERROR_FIRMWARE);
  EXPECT_STREQ(current, "2.1.4.0-1.16.0");
  EXPECT_STREQ(recommended, "2.1.4.0-1.16.1");

  std::vector<unsigned char> buffer(1700, kGuard);
  int count = -1;
  EXPECT_EQ(kx_read_blocks(board.kx(), buffer.data(), 700, &count), KX_OK);
  EXPECT_EQ(count, 700);
  for (std::size_t i = 700; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "byte " << i;

  unsigned char monitor[300];
  std::memset(monitor, kGuard, sizeof monitor);
  // A size of 1000 exceeds the 300-byte buffer; the 256-byte cap keeps the write inside it, which
  // byte 256 keeping the guard confirms.
  EXPECT_EQ(kx_monitorinfo(board.kx(), 1, monitor, 1000), KX_OK);
  EXPECT_EQ(monitor[10], 1);
  EXPECT_EQ(monitor[256], kGuard);
}

}  // namespace
