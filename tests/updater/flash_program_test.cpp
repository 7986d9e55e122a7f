// program_flash_region against a scripted driver: the programming record, the
// read-back of the whole region, and every way a region can fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "images/flash_image.h"
#include "images/image_table.h"
#include "updater/flash_program.h"
#include "protocol/driver_records.h"

namespace {

namespace wire = kx::wire;
// The region size in bytes, 4194304, as the programming line prints it. Region r starts at r ×
// kRegion in the driver's offsets.
constexpr std::uint32_t kRegion = wire::kFlashRegionSize;

// A driver that keeps what it was asked to program and answers word reads
// from it, with scripted faults.
struct ScriptedDriver {
  // The status returned for every programming request; it is returned after the image and label
  // have been recorded.
  int program_status = KX_OK;
  std::set<std::uint32_t> corrupt;          // buffer offsets that read back with bit 0 flipped
  // UINT32_MAX is never a word offset read here, so by default no read fails.
  std::uint32_t fail_read_at = UINT32_MAX;  // buffer offset whose read fails
  // The status returned for the read at fail_read_at; the tests use 83.
  int fail_read_status = 0;

  // A copy of each programming record received, in order.
  std::vector<wire::morvantex_flash_program> programs;
  std::vector<std::uint8_t> flash;  // the last region written
  std::string label;
  // reads counts the read requests, and last_read keeps the buffer-relative offset of the latest
  // one, which shows where verification stopped.
  std::uint32_t reads = 0;
  std::uint32_t last_read = 0;
  // Stays -1 until a programming request arrives; reads need it to turn driver offsets back into
  // buffer offsets.
  int region = -1;
};

// A global because driver_request is a plain function pointer with no user data; program() points
// it at the current driver before each run.
ScriptedDriver* g_driver = nullptr;

// Handles the programming request and, for every other code, a flash word read after checking that
// the code is the debug request.
int scripted_request(kx_handle*, int code, void* record) {
  ScriptedDriver& d = *g_driver;
  if (code == KX_FLASH_PROGRAM_REQUEST) {
    auto* p = static_cast<wire::morvantex_flash_program*>(record);
    d.programs.push_back(*p);
    // The image and label addresses arrive as low and high halves and are joined back. The image
    // bytes are copied so that later reads answer with exactly what was sent, and the label is
    // read as a C string.
    const auto* image = reinterpret_cast<const std::uint8_t*>(
        static_cast<std::uintptr_t>(wire::join_address(p->image_low, p->image_high)));
    d.flash.assign(image, image + p->image_size);
    d.label = reinterpret_cast<const char*>(
        static_cast<std::uintptr_t>(wire::join_address(p->label_low, p->label_high)));
    d.region = p->region;
    return d.program_status;
  }
  EXPECT_EQ(code, KX_DEBUG_REQUEST);
  auto* r = static_cast<wire::morvantex_debug_flash_read*>(record);
  // Every read must come with a 64-byte header, the record magic and the read-flash sub-command.
  EXPECT_EQ(r->header.size, 64u);
  EXPECT_EQ(r->header.magic, wire::kRecordMagic);
  EXPECT_EQ(r->subcommand, wire::kDebugReadFlash);
  // For example, region 3 starts at 3 × 4194304 = 0xC00000, so the driver offset 0xC01000 becomes
  // buffer offset 0x1000.
  const std::uint32_t offset = r->offset - static_cast<std::uint32_t>(d.region) * kRegion;
  ++d.reads;
  d.last_read = offset;
  if (offset == d.fail_read_at) return d.fail_read_status;
  std::uint32_t word;
  // memcpy assembles the word from the stored region in host byte order without needing an aligned
  // address.
  std::memcpy(&word, d.flash.data() + offset, sizeof word);
  // Flipping bit 0 makes the value read back differ from the expected one by exactly 1, which is
  // the pair that fail_line prints.
  if (d.corrupt.count(offset)) word ^= 1;
  r->value = word;
  return KX_OK;
}

struct Outcome {
  // The status returned by program_flash_region.
  int result;
  std::string out;
  std::string left;  // what the operator typed that was not read
};

// Programs `image` into region 3 with the label "s2 20091016 1.0"; the
// operator's input is "\nrest\n".
Outcome program(ScriptedDriver& driver, const orvix::images::FlashImage& image,
                bool verify = true) {
  g_driver = &driver;
  // The input is an empty line followed by "rest\n". A wait for Enter consumes only the first line
  // and leaves "rest\n"; no wait leaves the whole input unread.
  std::string input = "\nrest\n";
  // The stream reads straight from input's buffer, which lives until fclose at the end of this
  // function.
  std::FILE* answers = fmemopen(input.data(), input.size(), "r");
  orvixup::FlashIo io;
  io.driver_request = scripted_request;
  io.answers = answers;
  testing::internal::CaptureStdout();
  int result =
      orvixup::program_flash_region(nullptr, 3, image, 0x1D010020u, "s2 20091016 1.0", verify, io);
  std::fflush(stdout);
  Outcome run{result, testing::internal::GetCapturedStdout(), {}};
  // Whatever program_flash_region left unread is collected to show whether it waited for a line.
  for (int c; (c = std::fgetc(answers)) != EOF;) run.left.push_back(static_cast<char>(c));
  std::fclose(answers);
  return run;
}

// The first line of every run; 4194304 is the full region size, not the image size.
const char* kProgrammingLine = "Programming 10 3 1.0.32.29 4194304 's2 20091016 1.0'\n";
// Printed after the mismatch lines and before kVerifyFailed whenever verification finds a
// difference.
const char* kFailureBlock =
    "\n\nERROR: Programming of firmware failed. Please retry executing this program\n"
    "up to 3 times. If this error still occurs, please contact the QMX Service\n"
    "department about this problem.\n"
    "Please attach the complete text output of this program.\n\n\n";
const char* kVerifyFailed =
    "program: res=70 'KX_ERROR_FLASH_VERIFY. Verify of the flash after programming failed.', "
    "press 'Enter' to continue.\n";

// The smallest embedded image, used by most tests here; every embedded image is smaller than a
// region, so padding always follows it.
orvix::images::FlashImage small_image() {
  return orvix::images::embedded_image(orvix::images::kXc3s50Image);
}

TEST(ProgramFlashRegion, SendsTheWholeRegionAndReadsItBack) {
  ScriptedDriver driver;
  const auto image = small_image();
  Outcome run = program(driver, image);
  EXPECT_EQ(run.result, KX_OK);
  EXPECT_EQ(run.out, kProgrammingLine);
  EXPECT_EQ(run.left, "\nrest\n");  // no wait after success

  ASSERT_EQ(driver.programs.size(), 1u);
  const wire::morvantex_flash_program& p = driver.programs[0];
  EXPECT_EQ(p.header.size, 64u);
  EXPECT_EQ(p.image_size, kRegion);
  EXPECT_EQ(p.command, 10u);
  EXPECT_EQ(p.region, 3);
  EXPECT_EQ(p.package_version, 0x1D010020u);
  // The flag is 1 and every reserved word is zero in the single programming record.
  EXPECT_EQ(p.flag, 1u);
  for (std::uint32_t word : p.reserved) EXPECT_EQ(word, 0u);
  EXPECT_EQ(driver.label, "s2 20091016 1.0");
  // The image, then zeros up to the end of the region.
  ASSERT_EQ(driver.flash.size(), kRegion);
  // The region copy must start with the image bytes, unchanged.
  EXPECT_EQ(std::memcmp(driver.flash.data(), image.data, static_cast<std::size_t>(image.size)), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(driver.flash.begin() + image.size, driver.flash.end()),
            std::vector<std::uint8_t>(kRegion - static_cast<std::uint32_t>(image.size), 0));
  // One read per word, the last 64 bytes left out.
  EXPECT_EQ(driver.reads, 1048560u);
  EXPECT_EQ(driver.last_read, 4194236u);
}

TEST(ProgramFlashRegion, WithoutVerificationOnlyTheProgrammingRequestIsSent) {
  ScriptedDriver driver;
  // A corrupt word at offset 0 would be reported by any read, so reads == 0 proves that
  // verification is skipped.
  driver.corrupt = {0};
  Outcome run = program(driver, small_image(), false);
  EXPECT_EQ(run.result, KX_OK);
  EXPECT_EQ(run.out, kProgrammingLine);
  EXPECT_EQ(driver.reads, 0u);
}

// Exactly one region is accepted. One byte more is refused with "Chip 0 to large" before any
// request is sent, and neither case waits for Enter.
TEST(ProgramFlashRegion, ImageSizeLimit) {
  // The buffer holds kRegion + 1 bytes so that both sizes point into real data.
  std::vector<std::uint8_t> bytes(kRegion + 1, 0x5A);
  struct Case {
    std::int32_t size;
    bool accepted;
  };
  for (const Case c : {Case{static_cast<std::int32_t>(kRegion), true},
                       Case{static_cast<std::int32_t>(kRegion + 1), false}}) {
    ScriptedDriver driver;
    // The image is built from the raw bytes, version "x" and the case's size; verification is off,
    // so no reads happen.
    Outcome run = program(driver, {bytes.data(), "x", c.size}, false);
    EXPECT_EQ(run.result == KX_OK, c.accepted) << c.size;
    EXPECT_EQ(run.out, c.accepted ? kProgrammingLine : "Chip 0 to large\n") << c.size;
    EXPECT_EQ(driver.programs.size(), c.accepted ? 1u : 0u) << c.size;
    EXPECT_EQ(run.left, "\nrest\n") << "no wait for " << c.size;
  }
}

// Expected word at a buffer offset of the small image in region 3.
std::uint32_t word_of(std::uint32_t offset) {
  // The bytes are assembled little-endian, byte 0 lowest, and bytes past the image size count as
  // zero, matching the padding the driver received.
  const auto image = small_image();
  std::uint8_t b[4] = {};
  for (std::uint32_t i = 0; i < 4; ++i)
    if (offset + i < static_cast<std::uint32_t>(image.size)) b[i] = image.data[offset + i];
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

// Formats the offset as eight hex digits, then the value read back (bit 0 flipped) and the
// expected word, for region 3.
std::string fail_line(std::uint32_t offset) {
  char line[96];
  std::snprintf(line, sizeof line, "FAIL> map:3 0x%08x: 0x%x != 0x%x\n", offset,
                word_of(offset) ^ 1, word_of(offset));
  return line;
}

TEST(ProgramFlashRegion, Mismatches) {
  struct Case {
    const char* what;
    std::set<std::uint32_t> corrupt;
    std::vector<std::uint32_t> reported;
    std::uint32_t last_read;
  };
  std::set<std::uint32_t> twelve;
  std::vector<std::uint32_t> first_eleven;
  // Twelve corrupt words lie 8 bytes apart from 0x100; only the first eleven are reported, and the
  // last read is at 0x100 + 80 = 0x150, so reading stops at the eleventh mismatch.
  for (std::uint32_t i = 0; i < 12; ++i) twelve.insert(0x100 + 8 * i);
  for (std::uint32_t i = 0; i < 11; ++i) first_eleven.push_back(0x100 + 8 * i);
  // The padding word lies past the small image, and both offsets in the last case are at or above
  // 4194240, inside the 64 bytes that are never read.
  const Case cases[] = {
      {"one word of the image", {0x100}, {0x100}, 4194236},
      {"a word of the zero padding", {0x200000}, {0x200000}, 4194236},
      {"verification stops at the 11th", twelve, first_eleven, 0x100 + 8 * 10},
      {"the last 64 bytes are not compared", {4194240, 4194300}, {}, 4194236},
  };
  for (const Case& c : cases) {
    ScriptedDriver driver;
    driver.corrupt = c.corrupt;
    Outcome run = program(driver, small_image());
    std::string wanted = kProgrammingLine;
    for (std::uint32_t offset : c.reported) wanted += fail_line(offset);
    // The failure block and the verify message appear only when at least one mismatch was
    // reported.
    if (!c.reported.empty()) wanted += std::string(kFailureBlock) + kVerifyFailed;
    EXPECT_EQ(run.out, wanted) << c.what;
    EXPECT_EQ(run.result, c.reported.empty() ? KX_OK : KX_ERROR_FLASH_VERIFY) << c.what;
    EXPECT_EQ(driver.last_read, c.last_read) << c.what;
    // After a reported failure the updater waits for Enter, which consumes the leading "\n".
    EXPECT_EQ(run.left, c.reported.empty() ? "\nrest\n" : "rest\n") << c.what;
  }
}

// Every failure path waits for one line. A read failure with no earlier mismatch returns the
// read's own status 83; after a mismatch it returns KX_ERROR_FLASH_VERIFY and prints the failure
// block. An unknown code gets the fallback text.
TEST(ProgramFlashRegion, FailingRequests) {
  const std::string kIoctl = "'KX_ERROR_IOCTL_FAILED. An ioctl operation failed.'";
  struct Case {
    const char* what;
    int program_status;
    std::uint32_t fail_read_at;
    std::set<std::uint32_t> corrupt;
    int wanted;
    std::string out;
  };
  const Case cases[] = {
      {"programming request fails",
       163,
       UINT32_MAX,
       {},
       163,
       std::string(kProgrammingLine) +
           "program: res=163 'KX_ERROR_FLASH_WRITE. Flash write failed.', press 'Enter' to "
           "continue.\n"},
      {"read fails, no mismatch before",
       KX_OK,
       0x1000,
       {},
       83,
       std::string(kProgrammingLine) +
           "MVX_DEBUG_R_FLASH failed for offset:0x00001000 p.offset:0x00c01000\n"
           "program: res=83 " +
           kIoctl + ", press 'Enter' to continue.\n"},
      {"read fails after a mismatch",
       KX_OK,
       0x1000,
       {0x100},
       KX_ERROR_FLASH_VERIFY,
       std::string(kProgrammingLine) + fail_line(0x100) +
           "MVX_DEBUG_R_FLASH failed for offset:0x00001000 p.offset:0x00c01000\n" + kFailureBlock +
           kVerifyFailed},
      {"unknown code",
       9999,
       UINT32_MAX,
       {},
       9999,
       std::string(kProgrammingLine) +
           "program: res=9999 'Sorry, no error text available.', press 'Enter' to continue.\n"},
  };
  for (const Case& c : cases) {
    ScriptedDriver driver;
    driver.program_status = c.program_status;
    driver.fail_read_at = c.fail_read_at;
    // Buffer offset 0x1000 in region 3 is driver offset 0xC01000, which the failure line prints as
    // p.offset.
    driver.fail_read_status = 83;
    driver.corrupt = c.corrupt;
    Outcome run = program(driver, small_image());
    EXPECT_EQ(run.result, c.wanted) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.left, "rest\n") << c.what << ": waits for one line";
  }
}

// request_flash_info passes the driver's status through unchanged (88 here) and sends a 1072-byte
// debug record with sub-command 73, value1 zero and empty text.
TEST(RequestFlashInfo, SendsSubCommand73) {
  struct Seen {
    int code = 0;
    wire::morvantex_debug record{};
  };
  // static so the captureless lambda can reach it and still convert to the plain function pointer
  // FlashIo needs.
  static Seen seen;
  orvixup::FlashIo io;
  io.driver_request = [](kx_handle*, int code, void* record) {
    seen.code = code;
    std::memcpy(&seen.record, record, sizeof seen.record);
    return 88;
  };
  EXPECT_EQ(orvixup::request_flash_info(nullptr, io), 88);
  EXPECT_EQ(seen.code, KX_DEBUG_REQUEST);
  EXPECT_EQ(seen.record.header.size, 1072u);
  EXPECT_EQ(seen.record.header.magic, wire::kRecordMagic);
  EXPECT_EQ(seen.record.subcommand, 73u);
  EXPECT_EQ(seen.record.value1, 0u);
  EXPECT_EQ(seen.record.text[0], '\0');
}

}  // namespace
