// The board's answers to each request code, without any transport.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "board_test_support.h"
#include "dedoda.h"
#include "support/temp_dir.h"

namespace {

using namespace boardtest;
namespace wire = kx::wire;
using board::Completion;

// An open request stays pending and fills its reply fields from the settings given to the board.
TEST(BoardModel, OpenRequestGoesPendingWithItsReplyFields) {
  auto board = make_board("trace=2,driver=3.1.4.1", 5);
  wire::morvantex_open reply{};
  ASSERT_EQ(open(*board, &reply), Completion::pending);
  EXPECT_EQ(reply.header.status, KX_OK);
  EXPECT_EQ(reply.traceflags, 2u);
  EXPECT_EQ(reply.driverversion, 0x01030104u);
  EXPECT_EQ((reply.ticket >> 24) & 0xF, 5u);  // device index in bits 24 to 27
  // A ticket must never equal the record magic.
  EXPECT_NE(reply.ticket, wire::kRecordMagic);
  wire::morvantex_open again{};
  open(*board, &again);
  // Each open hands out a different ticket.
  EXPECT_NE(again.ticket, reply.ticket);
}

TEST(BoardModel, QueriesAnswerTheBoardKeysAndRefuseUnknownCodes) {
  auto board =
      make_board("devtype=6,serial=77,driver=2.9.0.0,epld=0x10056,options=3,flashsize=8388608");
  struct Row {
    std::int32_t code;
    std::int32_t status;
    std::int32_t value;
  };
  const Row rows[] = {
      {KX_QUERY_DEVTYPE, KX_OK, 6},
      {KX_QUERY_SERIALNUMBER, KX_OK, 77},
      {KX_QUERY_VERSION_DRIVER, KX_OK, 0x00020900},
      {KX_QUERY_HW_EPLDTYPE, KX_OK, 0x10056},
      {KX_QUERY_HW_CARDOPTIONS, KX_OK, 3},
      {KX_QUERY_HW_FLASHSIZE, KX_OK, 8388608},
      {KX_QUERY_HW_EPLDVERSION, KX_OK, 0x00020000},
      {KX_QUERY_HW_FLASHVERSION, KX_OK, 0x1B01001E},  // region 1 of the older image set
      {KX_QUERY_VOLTAGE_3V3, KX_OK, 3312},
      {KX_QUERY_RASTER_XSIZE, KX_OK, 1920},
      {40, KX_ERROR_NOTIMPLEMENTED, 0},
      {203, KX_ERROR_NOTIMPLEMENTED, 0},
      {-1, KX_ERROR_NOTIMPLEMENTED, 0},
  };
  for (const Row& row : rows) {
    // The sentinel shows that the value is written on every answer: refused codes leave 0, not
    // -12345.
    std::int32_t value = -12345;
    const std::int32_t status = query(*board, row.code, &value);
    EXPECT_EQ(status, row.status) << "query " << row.code;
    EXPECT_EQ(value, row.value) << "query " << row.code << " value";
  }
  std::int32_t temperature = 0;
  EXPECT_EQ(query(*board, KX_QUERY_TEMPERATURE, &temperature), KX_OK);
  EXPECT_GT(temperature, 20);
  EXPECT_LT(temperature, 90);
}

// Every known request code refuses a record that is only a header (the bytes
// after it are not there: the board must not read or write them).
TEST(BoardModel, RecordsShorterThanTheirLayoutAreRefusedBeforeAnyFieldIsTouched) {
  auto board = make_board("");
  // All of these codes are known to the board; each is sent with a record holding nothing beyond
  // its header.
  const std::uint32_t codes[] = {15, 17, 18, 21, 26, 38, 39,  42,  63, 64,
                                 74, 77, 78, 79, 96, 99, 100, 108, 128};
  for (const std::uint32_t code : codes) {
    auto bytes = std::make_unique<unsigned char[]>(wire::kHeaderSize);
    wire::morvantex_header header{wire::kHeaderSize, wire::kRecordMagic, code, 0};
    std::memcpy(bytes.get(), &header, sizeof header);
    const Completion completion = board->handle_request(wire::kIoControlRequest, bytes.get(),
                                                        wire::kHeaderSize, platform::process_id());
    std::memcpy(&header, bytes.get(), sizeof header);
    // A record that is too short is still answered, with done and a size error, rather than
    // rejected outright.
    EXPECT_EQ(completion, Completion::done) << "code " << code;
    EXPECT_EQ(header.status, KX_ERROR_BUFFERSIZE) << "code " << code;
  }
}

TEST(BoardModel, MalformedMessagesAreAnsweredWithAnError) {
  auto board = make_board("");
  const auto pid = platform::process_id();
  // Size word larger than the bytes handed over.
  auto query_record = request<wire::morvantex_query>(wire::kQueryRequest);
  // A size word of 4096 claims more bytes than the query record provides.
  query_record.header.size = 4096;
  EXPECT_EQ(status_of(*board, query_record), KX_ERROR_BUFFERSIZE);
  // Size word below the header.
  query_record.header.size = 8;
  EXPECT_EQ(status_of(*board, query_record), KX_ERROR_BUFFERSIZE);
  // Unknown request code.
  auto unknown = request<wire::morvantex_query>(250);
  EXPECT_EQ(status_of(*board, unknown), KX_ERROR_NOTIMPLEMENTED);
  // Not even a header, a null record, or another control code: refused whole.
  unsigned char tiny[8] = {};
  // An 8-byte buffer cannot even hold the header, so no status can be written into it.
  EXPECT_EQ(board->handle_request(wire::kIoControlRequest, tiny, sizeof tiny, pid),
            Completion::rejected);
  EXPECT_EQ(board->handle_request(wire::kIoControlRequest, nullptr, 64, pid), Completion::rejected);
  auto other = request<wire::morvantex_query>(wire::kQueryRequest);
  EXPECT_EQ(board->handle_request(0x222, &other, sizeof other, pid), Completion::rejected);
  // When a record is rejected, it is left untouched, including its status.
  EXPECT_EQ(other.header.status, 0);
}

struct ModuleView {
  std::string name, comment;
  std::uint32_t version, date;
};

// Asks for modules 0, 1, 2 and so on, until the board refuses one. At that point the count field
// must equal the refused index, so the walk ends exactly at the end.
std::vector<ModuleView> walk_modules(board::Board& board) {
  std::vector<ModuleView> modules;
  for (std::int32_t module = 0;; ++module) {
    auto record = request<wire::morvantex_version>(wire::kVersionRequest);
    record.module = module;
    const std::int32_t status = status_of(board, record);
    if (status != KX_OK) {
      EXPECT_EQ(status, KX_ERROR_PARAMETER);
      // The count is delivered even on the refusing answer.
      EXPECT_EQ(record.modules, module);  // the count ends the walk exactly there
      break;
    }
    EXPECT_EQ(record.devices, 1);
    modules.push_back({record.name, record.comment, record.version, record.date});
  }
  return modules;
}

TEST(BoardModel, VersionModulesDescribeDriverCpldAndTheOlderImageSet) {
  auto board = make_board("driver=2.9.1.3,cpld=2.1.0.0");
  const auto modules = walk_modules(*board);
  const std::vector<std::pair<std::string, std::string>> wanted = {
      {"driver", "orvixsim board driver"}, {"cpld", "board logic"},
      {"pciflash0", "pci 20080612 1.3"},   {"pciflash1", "fx 20130612 30.27"},
      {"pciflash2", "s1 20130304 1.15.2"}, {"pciflash3", "s2 20091016 1.0"},
      {"pciflash4", "sx 20100608 4.5"},    {"pciflash6", "sx 20111107 4.9"},
  };
  ASSERT_EQ(modules.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(modules[i].name, wanted[i].first) << "module " << i;
    EXPECT_EQ(modules[i].comment, wanted[i].second) << "module " << i;
  }
  EXPECT_EQ(modules[0].version, 0x03020901u);
  EXPECT_EQ(modules[1].version, 0x00020100u);
  EXPECT_EQ(modules[3].version, 0x1B01001Eu);  // 1.0.30.27
  // A YYYYMMDD label date becomes a word whose hex digits read DDMMYYYY.
  EXPECT_EQ(modules[3].date, 0x12062013u);     // from the label's date

  auto other_device = request<wire::morvantex_version>(wire::kVersionRequest);
  // Only device 0 exists on this board.
  other_device.device = 1;
  EXPECT_EQ(status_of(*board, other_device), KX_ERROR_PARAMETER);
}

// A region image of recognisable words: word i holds i * 2654435761.
std::vector<unsigned char> pattern_image() {
  std::vector<unsigned char> image(wire::kFlashRegionSize);
  for (std::uint32_t i = 0; i < wire::kFlashRegionSize / 4; ++i) {
    const std::uint32_t word = i * 2654435761u;
    std::memcpy(&image[4 * i], &word, 4);
  }
  return image;
}

// Passes the image and the label by their addresses in this process, split into low and high
// halves, so the board reads them from this process's memory. image_size defaults to exactly one
// region.
std::int32_t program(board::Board& board, int region, const std::vector<unsigned char>& image,
                     const char* label, std::uint32_t image_size = wire::kFlashRegionSize) {
  char label_buffer[wire::kFlashLabelSize] = {};
  // Copies the label into a fixed zeroed buffer, cut to kFlashLabelSize including its terminator.
  std::snprintf(label_buffer, sizeof label_buffer, "%s", label);
  auto record = request<wire::morvantex_flash_program>(wire::kFlashProgramRequest);
  const auto image_address = reinterpret_cast<std::uintptr_t>(image.data());
  const auto label_address = reinterpret_cast<std::uintptr_t>(label_buffer);
  record.image_low = wire::address_low(image_address);
  record.image_high = wire::address_high(image_address);
  record.label_low = wire::address_low(label_address);
  record.label_high = wire::address_high(label_address);
  record.image_size = image_size;
  record.command = wire::kFlashProgramCommand;
  record.region = region;
  // Every image programmed by this helper carries 0x1D010020, which the module version shows after
  // a refresh.
  record.package_version = 0x1D010020;
  record.flag = wire::kFlashProgramFlag;
  return status_of(board, record);
}

// The read word comes back in value and is stored whether or not the status is KX_OK.
std::int32_t read_flash(board::Board& board, std::uint32_t address, std::uint32_t* word) {
  auto record = request<wire::morvantex_debug_flash_read>(wire::kDebugRequest);
  record.subcommand = wire::kDebugReadFlash;
  record.offset = address;
  const std::int32_t status = status_of(board, record);
  *word = record.value;
  return status;
}

std::int32_t flash_info(board::Board& board) {
  auto record = request<wire::morvantex_debug>(wire::kDebugRequest);
  record.subcommand = wire::kDebugFlashInfo;
  return status_of(board, record);
}

TEST(BoardModel, ProgrammedRegionReadsBackAndShowsAfterTheFlashInfoRefresh) {
  auto board = make_board("");
  const auto image = pattern_image();
  ASSERT_EQ(program(*board, 2, image, "s1 20140731 1.16.1"), KX_OK);

  // Every word that the updater compares reads back as sent.
  const std::uint32_t base = 2 * wire::kFlashRegionSize;
  // The offsets cover the first word, a word near the start, a page and a mid-region word, and the
  // last word within the verify length.
  for (std::uint32_t offset : {0u, 4u, 0x1000u, 2097152u, wire::kFlashVerifyLength - 4}) {
    std::uint32_t word = 0;
    ASSERT_EQ(read_flash(*board, base + offset, &word), KX_OK);
    std::uint32_t expected = 0;
    std::memcpy(&expected, &image[offset], 4);
    EXPECT_EQ(word, expected) << "offset " << offset;
  }

  // The modules change only with the refresh.
  EXPECT_EQ(walk_modules(*board)[4].comment, "s1 20130304 1.15.2");
  ASSERT_EQ(flash_info(*board), KX_OK);
  const auto modules = walk_modules(*board);
  ASSERT_EQ(modules[4].name, "pciflash2");
  EXPECT_EQ(modules[4].comment, "s1 20140731 1.16.1");
  EXPECT_EQ(modules[4].version, 0x1D010020u);
  // The label's date is again stored with its hex digits in DDMMYYYY order.
  EXPECT_EQ(modules[4].date, 0x31072014u);
}

TEST(BoardModel, ProgrammingRequestsWithBadInputsFailAndLeaveTheFlashAlone) {
  auto board = make_board("flashsize=16777216");  // regions 0 to 3
  const auto image = pattern_image();
  // With 16777216 bytes, only regions 0 to 3 exist, so 4 and -1 are refused.
  EXPECT_EQ(program(*board, 4, image, "x"), KX_ERROR_PARAMETER);
  EXPECT_EQ(program(*board, -1, image, "x"), KX_ERROR_PARAMETER);
  // The image must be a full region, so 1024 bytes are refused.
  EXPECT_EQ(program(*board, 1, image, "x", 1024), KX_ERROR_PARAMETER);

  auto unreadable = request<wire::morvantex_flash_program>(wire::kFlashProgramRequest);
  unreadable.image_size = wire::kFlashRegionSize;
  unreadable.region = 1;
  // With both image address halves 0, the image counts as absent, which is a different status from
  // an address that cannot be read.
  EXPECT_EQ(status_of(*board, unreadable), KX_ERROR_BUFFER_NULL);
  unreadable.image_low = 4096;  // not mapped in this process
  EXPECT_EQ(status_of(*board, unreadable), KX_ERROR_PARAMETER);

  std::uint32_t word = 0;
  ASSERT_EQ(read_flash(*board, wire::kFlashRegionSize, &word), KX_OK);
  // Region 1 still holds its earlier contents after the refused requests.
  EXPECT_EQ(word, 0xF00F0900u);  // still the older image's header
}

TEST(BoardModel, FailprogramAnswersEveryProgrammingRequestWithItsCode) {
  auto board = make_board("failprogram=163");
  EXPECT_EQ(program(*board, 1, pattern_image(), "fx 20110408 32.29"), KX_ERROR_FLASH_WRITE);
  ASSERT_EQ(flash_info(*board), KX_OK);
  // Even after the flash info refresh, region 1 keeps its earlier label.
  EXPECT_EQ(walk_modules(*board)[3].comment, "fx 20130612 30.27");
}

TEST(BoardModel, CorruptWordReadsBackWrongAndItsNeighboursRight) {
  // Offset 0x102 lies inside the word that starts at 0x100, so only that whole word reads back
  // wrong.
  auto board = make_board("corrupt=1:0x102");
  const auto image = pattern_image();
  ASSERT_EQ(program(*board, 1, image, "fx"), KX_OK);
  const std::uint32_t base = wire::kFlashRegionSize;
  for (std::uint32_t offset : {0xFCu, 0x100u, 0x104u}) {
    std::uint32_t word = 0, expected = 0;
    ASSERT_EQ(read_flash(*board, base + offset, &word), KX_OK);
    std::memcpy(&expected, &image[offset], 4);
    if (offset == 0x100u) {
      EXPECT_NE(word, expected);
    } else {
      EXPECT_EQ(word, expected) << "offset " << offset;
    }
  }
}

TEST(BoardModel, DebugSubcommands) {
  kxtest::TempDir dir;
  const std::string log_path = dir.path() + "/board.log";
  auto board = make_board("flashsize=8388608,log=" + log_path);
  struct Row {
    std::uint32_t subcommand;
    std::uint32_t value1;
    std::int32_t status;
  };
  const Row rows[] = {
      {wire::kDebugReadFlash, 8388608, KX_ERROR_PARAMETER},  // past the end
      {wire::kDebugReadFlash, 8388606, KX_ERROR_PARAMETER},  // not aligned
      {wire::kDebugReadFlash, 0xFFFFFFFC, KX_ERROR_PARAMETER},
      {wire::kDebugReadFlash, 8388604, KX_OK},
      {wire::kDebugFlashInfo, 0, KX_OK},
      {wire::kDebugSignal, 0, KX_OK},
      {wire::kDebugPeek, 0x40, KX_OK},
      {999, 0, KX_ERROR_NOTIMPLEMENTED},
  };
  for (const Row& row : rows) {
    auto record = request<wire::morvantex_debug>(wire::kDebugRequest);
    record.subcommand = row.subcommand;
    record.value1 = row.value1;
    EXPECT_EQ(status_of(*board, record), row.status)
        << "sub-command " << row.subcommand << " value " << row.value1;
  }
  // The text command needs the long record; its text goes to the log.
  auto short_text = request<wire::morvantex_debug_flash_read>(wire::kDebugRequest);
  short_text.subcommand = wire::kDebugText;
  // The short record has no text field, so the text subcommand refuses it with a size error.
  EXPECT_EQ(status_of(*board, short_text), KX_ERROR_BUFFERSIZE);
  auto text = request<wire::morvantex_debug>(wire::kDebugRequest);
  text.subcommand = wire::kDebugText;
  std::memset(text.text, 'a', sizeof text.text);  // no terminator at all
  EXPECT_EQ(status_of(*board, text), KX_OK);
  auto trace = request<wire::morvantex_trace>(wire::kTraceRequest);
  std::snprintf(trace.text, sizeof trace.text, "kx_query(kx,cmd=2) = KX_OK\n");
  EXPECT_EQ(status_of(*board, trace), KX_OK);

  std::ifstream log(log_path);
  std::stringstream content;
  content << log.rdbuf();
  // The text field has 1024 bytes, and all 1024 reach the log even though no terminator follows
  // them.
  EXPECT_NE(content.str().find("text command: " + std::string(1024, 'a') + "\n"),
            std::string::npos);
  // Trace lines reach the log prefixed with the simulator name and the board index.
  EXPECT_NE(content.str().find("orvixsim: board 0: trace: kx_query(kx,cmd=2) = KX_OK\n"),
            std::string::npos);
}

TEST(BoardModel, SleepAnswersSleepingToTheFirstRequestsAfterEachOpen) {
  auto board = make_board("sleep=2");
  // sleep=2 makes the first two requests after an open answer sleeping, and the third answer
  // normally.
  ASSERT_EQ(open(*board), Completion::pending);
  EXPECT_EQ(query(*board, KX_QUERY_DEVTYPE), KX_ERROR_SLEEPING);
  EXPECT_EQ(query(*board, KX_QUERY_DEVTYPE), KX_ERROR_SLEEPING);
  EXPECT_EQ(query(*board, KX_QUERY_DEVTYPE), KX_OK);
  ASSERT_EQ(open(*board), Completion::pending);
  // A new open starts the count again.
  EXPECT_EQ(query(*board, KX_QUERY_DEVTYPE), KX_ERROR_SLEEPING);
}

TEST(BoardModel, FailRulesAnswerTheChosenRequestsWithTheirStatus) {
  // The rules are 26 with status 88, 42 with the default status, and 15 with status 62. Code 21
  // has no rule, so it is answered normally.
  auto board = make_board("fail=26:88/42/15:62");
  auto r21 = request<wire::morvantex_status21>(wire::kStatusRequest);
  auto r26 = request<wire::morvantex_status26>(wire::kStatus2Request);
  auto r42 = request<wire::morvantex_status42>(wire::kStatus3Request);
  EXPECT_EQ(status_of(*board, r21), KX_OK);
  EXPECT_EQ(status_of(*board, r26), KX_ERROR_TIMEOUT);
  EXPECT_EQ(status_of(*board, r42), KX_ERROR_NOTIMPLEMENTED);
  wire::morvantex_open reply{};
  // An open that fails its rule does not stay pending.
  EXPECT_EQ(open(*board, &reply), Completion::done);  // a failing open completes at once
  EXPECT_EQ(reply.header.status, KX_ERROR_WRONG_HARDWARE);
}

TEST(BoardModel, BlockStreamDeliversItsLengthInPiecesAndCanOverreport) {
  auto board = make_board("blocks=1300");
  open(*board);
  std::vector<int> delivered;
  for (int i = 0; i < 4; ++i) {
    auto piece = request<wire::morvantex_block_read>(wire::kBlockReadRequest);
    piece.length = 512;
    ASSERT_EQ(status_of(*board, piece), KX_OK);
    delivered.push_back(piece.length);
  }
  // 1300 bytes in pieces of 512 come as 512, 512, then 1300 − 1024 = 276, and after that 0 once
  // the stream is used up.
  EXPECT_EQ(delivered, (std::vector<int>{512, 512, 276, 0}));

  auto too_long = request<wire::morvantex_block_read>(wire::kBlockReadRequest);
  too_long.length = 513;
  // One piece may hold at most 512 bytes.
  EXPECT_EQ(status_of(*board, too_long), KX_ERROR_PARAMETER);

  auto liar = make_board("overreport=1");
  auto piece = request<wire::morvantex_block_read>(wire::kBlockReadRequest);
  piece.length = 100;
  ASSERT_EQ(status_of(*liar, piece), KX_OK);
  // overreport reports a length larger than the one requested.
  EXPECT_GT(piece.length, 100);
}

TEST(BoardModel, FirmwareRecordFollowsTheLayoutAndVariant) {
  struct Row {
    const char* settings;
    std::uint32_t layout;
    bool base_equal;
    bool extra1_equal;
    std::uint32_t current_a;
  };
  // By default the layout is 9 and current equals recommended. old makes only extra1 differ, base
  // and unknown make the base fields differ, and unknown also sets current[0] to 3.
  const Row rows[] = {
      {"", 9, true, true, 2},
      {"firmware=9:old", 9, true, false, 2},
      {"firmware=6", 6, true, true, 2},
      {"firmware=5:old", 5, true, false, 2},
      {"firmware=4:base", 4, false, true, 2},
      {"firmware=8:unknown", 8, false, true, 3},
      {"firmware=11", 11, true, true, 2},
  };
  for (const Row& row : rows) {
    auto board = make_board(row.settings);
    auto record = request<wire::morvantex_firmware>(wire::kFirmwareRequest);
    ASSERT_EQ(status_of(*board, record), KX_OK) << row.settings;
    EXPECT_EQ(record.layout, row.layout) << row.settings;
    const bool base_equal =
        std::memcmp(record.current, record.recommended, sizeof record.current) == 0;
    EXPECT_EQ(base_equal, row.base_equal) << row.settings;
    EXPECT_EQ(record.current_extra1 == record.recommended_extra1, row.extra1_equal) << row.settings;
    EXPECT_EQ(record.current[0], row.current_a) << row.settings;
    if (!row.extra1_equal) {
      // Where extra1 differs, the current value is always the lower one.
      EXPECT_LT(record.current_extra1, record.recommended_extra1) << row.settings;
    }
  }
}

TEST(BoardModel, InformationRecordsAreConsistentWithTheQueries) {
  auto board = make_board("serial=4242");
  std::int32_t xsize = 0, fps = 0;
  query(*board, KX_QUERY_RASTER_XSIZE, &xsize);
  query(*board, KX_QUERY_RASTER_FPS, &fps);

  auto r21 = request<wire::morvantex_status21>(wire::kStatusRequest);
  ASSERT_EQ(status_of(*board, r21), KX_OK);
  // The words at byte offsets 44 and 72 of this status record repeat the raster width and frame
  // rate answered by the queries.
  EXPECT_EQ(wire::word_at(&r21, 44), static_cast<std::uint32_t>(xsize));
  EXPECT_EQ(wire::word_at(&r21, 72), static_cast<std::uint32_t>(fps));
  auto r42 = request<wire::morvantex_status42>(wire::kStatus3Request);
  ASSERT_EQ(status_of(*board, r42), KX_OK);
  EXPECT_EQ(wire::word_at(&r42, 88), static_cast<std::uint32_t>(fps));
  auto r17 = request<wire::morvantex_status17>(wire::kStatus4Request);
  EXPECT_EQ(status_of(*board, r17), KX_OK);
  auto r26 = request<wire::morvantex_status26>(wire::kStatus2Request);
  EXPECT_EQ(status_of(*board, r26), KX_OK);

  auto raster = request<wire::morvantex_raster>(wire::kRasterRequest);
  raster.rasterid = 40;
  ASSERT_EQ(status_of(*board, raster), KX_OK);
  EXPECT_GT(raster.nrasters, 1);
  EXPECT_EQ(wire::word_at(raster.definition, 4), static_cast<std::uint32_t>(xsize));
  // The definition holds the raster width at byte 4 and a terminated name at byte 64.
  EXPECT_STREQ(reinterpret_cast<const char*>(raster.definition + 64), "SMPTE274/25I");
  auto no_raster = request<wire::morvantex_raster>(wire::kRasterRequest);
  no_raster.rasterid = 250;
  EXPECT_EQ(status_of(*board, no_raster), KX_ERROR_PARAMETER);
  // A refused raster id still reports how many rasters exist.
  EXPECT_EQ(no_raster.nrasters, raster.nrasters);

  auto monitor = request<wire::morvantex_monitor>(wire::kMonitorRequest);
  ASSERT_EQ(status_of(*board, monitor), KX_OK);
  unsigned sum = 0;
  for (int i = 0; i < 128; ++i) sum += monitor.info[i];
  // The 128 monitor bytes add up to a multiple of 256.
  EXPECT_EQ(sum % 256, 0u);
  monitor.selector = 7;
  EXPECT_EQ(status_of(*board, monitor), KX_ERROR_PARAMETER);

  auto blocks = request<wire::morvantex_info>(wire::kInfoRequest);
  ASSERT_EQ(status_of(*board, blocks), KX_OK);
  EXPECT_EQ(blocks.first[0], 34u);
  auto verify = request<wire::morvantex_hwverify>(wire::kHwVerifyRequest);
  ASSERT_EQ(status_of(*board, verify), KX_OK);
  // The second result word repeats the board serial.
  EXPECT_EQ(verify.result[1], 4242u);
}

TEST(BoardModel, RealTimeClockIsSetUnlessTheBoardSaysOtherwise) {
  auto board = make_board("");
  auto clock = request<wire::morvantex_rtc>(wire::kRealTimeClockRequest);
  ASSERT_EQ(status_of(*board, clock), KX_OK);
  // A set clock holds a current year, a month from 1 to 12, and an eighth field below 1000000.
  EXPECT_GE(clock.clock[0], 2024);
  EXPECT_GE(clock.clock[1], 1);
  EXPECT_LE(clock.clock[1], 12);
  EXPECT_LT(clock.clock[7], 1000000);

  auto unset = make_board("clock=unset");
  auto reading = request<wire::morvantex_rtc>(wire::kRealTimeClockRequest);
  // An unset clock is refused with a time error, but its field values are still delivered.
  EXPECT_EQ(status_of(*unset, reading), KX_ERROR_WRONG_TIME);
  EXPECT_EQ(reading.clock[0], 2000);  // still delivered
}

TEST(BoardModel, WindowAndPostedTransferRequests) {
  auto board = make_board("");
  auto info = request<wire::morvantex_window>(wire::kWindowRequest);
  info.subcommand = wire::kWindowInfoThird;
  ASSERT_EQ(status_of(*board, info), KX_OK);
  // The window's limit is the size of the board memory.
  EXPECT_EQ(info.limit, board::Board::kMemorySize);
  auto map = request<wire::morvantex_window>(wire::kWindowRequest);
  map.subcommand = wire::kWindowMap;
  EXPECT_EQ(status_of(*board, map), KX_ERROR_NOTIMPLEMENTED);

  // A posted write to board memory, then a read back into another buffer.
  std::array<unsigned char, 64> out{}, in{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i + 1);
  auto move = [&](bool read, void* buffer, std::uint32_t offset) {
    auto record = request<wire::morvantex_transfer>(wire::kTransferRequest);
    const auto address = reinterpret_cast<std::uintptr_t>(buffer);
    record.buffer_low = wire::address_low(address);
    record.buffer_high = wire::address_high(address);
    record.count = 64;
    record.read = read ? 1 : 0;
    record.offset_low = offset;
    // kIoControlPost is the posted path; the lambda returns the record's status and ignores the
    // completion.
    board->handle_request(wire::kIoControlPost, &record, sizeof record, platform::process_id());
    return record.header.status;
  };
  EXPECT_EQ(move(false, out.data(), 4096), KX_OK);
  EXPECT_EQ(move(true, in.data(), 4096), KX_OK);
  EXPECT_EQ(in, out);
  // Reading 64 bytes that start 32 bytes before the end would run past the memory, so the request
  // is refused.
  EXPECT_EQ(move(true, in.data(), board::Board::kMemorySize - 32), KX_ERROR_PARAMETER);
}

TEST(BoardModel, FlashFileKeepsProgrammedRegionsAcrossARestart) {
  kxtest::TempDir dir;
  const std::string settings = "flash=" + dir.path() + "/flash.bin";
  {
    auto board = make_board(settings);
    ASSERT_EQ(program(*board, 3, pattern_image(), "s2 20091016 1.0"), KX_OK);
  }
  auto again = make_board(settings);
  ASSERT_TRUE(again);
  std::uint32_t word = 0;
  ASSERT_EQ(read_flash(*again, 3 * wire::kFlashRegionSize + 8, &word), KX_OK);
  // Word 2 of the pattern image holds 2 times the multiplier, read from region 3 of the reopened
  // board.
  EXPECT_EQ(word, 2u * 2654435761u);
  const auto modules = walk_modules(*again);
  ASSERT_GE(modules.size(), 6u);
  EXPECT_EQ(modules[5].name, "pciflash3");
  // The reopened board lists the region's version from the package version the program helper
  // sends.
  EXPECT_EQ(modules[5].version, 0x1D010020u);

  // A file of another size is not taken for this board's flash (once the
  // board above let the file go: it keeps it locked while it has it).
  again.reset();
  std::string error;
  auto config = board::parse_board_config(settings + ",flashsize=8388608", error);
  ASSERT_TRUE(config);
  EXPECT_EQ(board::Board::create(*config, 0, error), nullptr);
  // The existing file keeps its 33554432 bytes and does not match flashsize=8388608, so board
  // creation fails and names the size.
  EXPECT_NE(error.find("holds 33554432 bytes"), std::string::npos) << error;
}

TEST(BoardModel, CorruptWordOutsideTheFlashIsRefusedAtStart) {
  std::string error;
  auto config = board::parse_board_config("flashsize=8388608,corrupt=2:0", error);
  ASSERT_TRUE(config);
  EXPECT_EQ(board::Board::create(*config, 0, error), nullptr);
  // With 8388608 bytes the flash has only regions 0 and 1, so region 2 is refused when the board
  // is created, not when the settings are parsed.
  EXPECT_NE(error.find("corrupt region 2 is outside the flash of 2 regions"), std::string::npos)
      << error;
}

}  // namespace
