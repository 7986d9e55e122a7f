// Device type, query value and option value names, and the small name
// tables with their parsers, as case tables.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dedoda.h"

namespace {

// Rows 0 to 29 are checked against the table by index; code 0 has its own name, which differs from
// the fallback given to every code outside 0-29, negative ones included.
TEST(DevtypeName, EveryRowAndTheFallbacks) {
  const char* const kDisplay[] = {
      "Unknown",   "Kaltrix-1",  "Kaltrix-2",    "Velmaro",   "Velmaro-RGB", "Teskel",
      "Morvantex", "Dorrinax",   "Fennick",      "Velmarion", "Velmarest",   "Quillan",
      "Brevikor",  "Caldrin",    "Brevikan",     "Caldrix",   "Ostrel",      "Ostren",
      "Zandor",    "Pellinor",   "Nyxaro",       "Orvix",     "Soltane",     "NyxaroX",
      "NyxaroRAW", "Soltane LT", "Soltane HDMI", "Marrowby",  "Orvix2",      "OrvixLT",
  };
  for (int code = 0; code < static_cast<int>(std::size(kDisplay)); ++code) {
    EXPECT_STREQ(kx_devtype_name(code), kDisplay[code]) << "code " << code;
  }
  // Two enum constants are tied to their rows, so a renumbered constant shows up here and not only
  // as a wrong name further on.
  EXPECT_EQ(KX_DEVTYPE_ORVIX, 21);
  EXPECT_EQ(KX_DEVTYPE_ORVIXLT, 29);
  // Signed extremes are included, so a lookup has to reject negative codes as well as large ones.
  for (int code : {30, 31, 255, 1000, -1, INT_MIN, INT_MAX}) {
    EXPECT_STREQ(kx_devtype_name(code), "Unknown card") << "code " << code;
  }
}

// Shared by the query and option tables; `value` is passed as it stands, so the casts from
// unsigned put high bits into it.
struct ValueCase {
  int code;
  int value;
  const char* want;
};

// The first argument is null throughout, and even queries without a value name must give "?"
// rather than null. The code is taken whole, so 256 plus a known code has no name. For events the
// bits above the low byte pick the name: 0x3AB picks 3, while 0x400 and -1 pick none.
TEST(QueryValueName, Cases) {
  const ValueCase kCases[] = {
      {KX_QUERY_VERSION_DEDODA, 0x00040400, "Dedoda"},
      {KX_QUERY_VERSION_DRIVER, 12345, "Driver"},
      {KX_QUERY_DEVTYPE, 21, "Orvix"},
      {KX_QUERY_DEVTYPE, 22, "Soltane"},
      {KX_QUERY_DEVTYPE, 23, "NyxaroX"},
      {KX_QUERY_DEVTYPE, 24, "NyxaroRAW"},
      {KX_QUERY_DEVTYPE, 0, "Unknown"},
      {KX_QUERY_DEVTYPE, 99, "Unknown card"},
      {KX_QUERY_INPUTPORT, 3, "dvi"},
      {KX_QUERY_INPUTPORT, 5, "?"},
      {KX_QUERY_IOMODE, 0x104, "RGBA"},
      {KX_QUERY_INPUTIOMODE, 10, "YUV422/STEREO"},
      {KX_QUERY_OUTPUTPORT, 2, "mirror"},
      {KX_QUERY_TEMPERATURE, -40, "Temperature"},
      {KX_QUERY_FANSPEED, 0, "Fanspeed"},
      {KX_QUERY_DIPSWITCH, 7, "Dipswitch"},
      // Voltages: the label whatever the value.
      {KX_QUERY_VOLTAGE_3V3, 12345, "3.3V"},
      {KX_QUERY_VOLTAGE_1V5, 0, "1.5V"},
      {KX_QUERY_VOLTAGE_2V5, 0, "2.5V"},
      {KX_QUERY_VOLTAGE_5V0, 0, "5.0V"},
      {KX_QUERY_VOLTAGE_12V0, 0, "12.0V"},
      {KX_QUERY_VOLTAGE_1V2, 0, "1.2V"},
      {KX_QUERY_VOLTAGE_1V8, 0, "1.8V"},
      {KX_QUERY_VOLTAGE_2V3, 0, "2.3V"},
      {KX_QUERY_VOLTAGE_1V0, 0, "1.0V"},
      {KX_QUERY_VOLTAGE_0V9, 0, "0.9V"},
      {KX_QUERY_VOLTAGE_2V0, INT_MIN, "2.0V"},
      // Events: the low byte is ignored.
      {KX_QUERY_EVENT, 0x000, "NOP"},
      {KX_QUERY_EVENT, 0x0FF, "NOP"},
      {KX_QUERY_EVENT, 0x1FF, "MONITORCONNECT"},
      {KX_QUERY_EVENT, 0x200, "MONITORDISCONNECT"},
      {KX_QUERY_EVENT, 0x3AB, "INPUTDETECT"},
      {KX_QUERY_EVENT, 0x400, "?"},
      {KX_QUERY_EVENT, -1, "?"},
      // Queries without a value name.
      {3, 0, "?"},
      {KX_QUERY_SERIALNUMBER, 1001, "?"},
      {0, 0, "?"},
      {203, 0, "?"},
      {-1, 0, "?"},
      {256 + KX_QUERY_DEVTYPE, 21, "?"},
  };
  // ASSERT stops at the first null so that EXPECT_STREQ is never handed one.
  for (const ValueCase& c : kCases) {
    const char* got = kx_query_value_name(nullptr, c.code, c.value);
    ASSERT_NE(got, nullptr) << "query " << c.code << " value " << c.value;
    EXPECT_STREQ(got, c.want) << "query " << c.code << " value 0x" << std::hex << c.value;
  }
}

TEST(OptionValueName, Cases) {
  // Each option reads its own part of the value, as the group comments say. Worked cases:
  // 0xFFFFFF0E keeps the low byte 0x0E; 0x80000011 keeps nibble 1 and bit 0x10; 0x21 drops bit
  // 0x20; 0x7F020001 and 0xFF020003 lose their top byte to the 24-bit mask. Input port compares
  // the value unsigned, so -1 is no small number there.
  const ValueCase kCases[] = {
      // I/O mode: the low byte; 6 has no name here.
      {KX_OPTION_IOMODE, 0, "YUV422"},
      {KX_OPTION_IOMODE, 5, "YUV444A"},
      {KX_OPTION_IOMODE, 6, "?"},
      {KX_OPTION_IOMODE, 0x106, "?"},
      {KX_OPTION_IOMODE, 7, "YUV422/12"},
      {KX_OPTION_IOMODE, 10, "YUV422/STEREO"},
      {KX_OPTION_IOMODE, 0x104, "RGBA"},
      {KX_OPTION_IOMODE, 18, "YUV422A/12"},
      {KX_OPTION_IOMODE, 19, "?"},
      {KX_OPTION_IOMODE, static_cast<int>(0xFFFFFF0Eu), "YCC422"},
      // Input port: the whole value, unsigned.
      {KX_OPTION_INPUTPORT, 0, "sdi"},
      {KX_OPTION_INPUTPORT, 4, "sdi3"},
      {KX_OPTION_INPUTPORT, 5, "?"},
      {KX_OPTION_INPUTPORT, 0x100, "?"},
      {KX_OPTION_INPUTPORT, -1, "?"},
      // Output port: the whole value.
      {KX_OPTION_OUTPUTPORT, 0, "default"},
      {KX_OPTION_OUTPUTPORT, 1, "swapped"},
      {KX_OPTION_OUTPUTPORT, 2, "mirror"},
      {KX_OPTION_OUTPUTPORT, 3, "?"},
      {KX_OPTION_OUTPUTPORT, 0x10001, "?"},
      // DVI output: low nibble and bit 0x10, other bits ignored.
      {KX_OPTION_DVI_OUTPUT, 0x00, "dvi8"},
      {KX_OPTION_DVI_OUTPUT, 0x01, "dvi12"},
      {KX_OPTION_DVI_OUTPUT, 0x02, "dvi16"},
      {KX_OPTION_DVI_OUTPUT, 0x03, "?"},
      {KX_OPTION_DVI_OUTPUT, 0x10, "dvi8 stereo"},
      {KX_OPTION_DVI_OUTPUT, 0x12, "dvi16 stereo"},
      {KX_OPTION_DVI_OUTPUT, 0x13, "?"},
      {KX_OPTION_DVI_OUTPUT, 0x21, "dvi12"},
      {KX_OPTION_DVI_OUTPUT, static_cast<int>(0x80000011u), "dvi12 stereo"},
      // Main output: the low byte.
      {KX_OPTION_MAINOUTPUT, 0, "sdi"},
      {KX_OPTION_MAINOUTPUT, 0x102, "hdmi"},
      {KX_OPTION_MAINOUTPUT, 3, "?"},
      // Link speed: the long spelling here.
      {KX_OPTION_IOSPEED, 0, "?"},
      {KX_OPTION_IOSPEED, 1, "1.5GBit"},
      {KX_OPTION_IOSPEED, 2, "3GBit/A"},
      {KX_OPTION_IOSPEED, 3, "3GBit/B"},
      {KX_OPTION_IOSPEED, 4, "SDTV"},
      {KX_OPTION_IOSPEED, 5, "?"},
      {KX_OPTION_IOSPEED, 0x101, "?"},
      // Cropping mode: the whole value.
      {KX_OPTION_CROPPINGMODE, 0, "default"},
      {KX_OPTION_CROPPINGMODE, 1, "head"},
      {KX_OPTION_CROPPINGMODE, 2, "full"},
      {KX_OPTION_CROPPINGMODE, 3, "?"},
      // HDMI output: the low 24 bits.
      {KX_OPTION_HDMIOUTPUT, 0, "default"},
      {KX_OPTION_HDMIOUTPUT, 0x010000, "3dsource"},
      {KX_OPTION_HDMIOUTPUT, 0x010003, "3dsource interlace"},
      {KX_OPTION_HDMIOUTPUT, 0x010004, "?"},
      {KX_OPTION_HDMIOUTPUT, 0x020001, "3dstream framepacking"},
      {KX_OPTION_HDMIOUTPUT, 0x7F020001, "3dstream framepacking"},
      {KX_OPTION_HDMIOUTPUT, static_cast<int>(0xFF020003u), "3dstream topbottom"},
      {KX_OPTION_HDMIOUTPUT, 0x030000, "?"},
      {KX_OPTION_HDMIOUTPUT, 1, "?"},
      // Options without value names.
      {KX_OPTION_NOP, 0, "?"},
      {KX_OPTION_SYNCMODE, 0, "?"},
      {226, 0, "?"},
      {-1, 0, "?"},
      {256 + KX_OPTION_IOMODE, 0, "?"},
  };
  for (const ValueCase& c : kCases) {
    const char* got = kx_option_value_name(nullptr, c.code, c.value);
    ASSERT_NE(got, nullptr) << "option " << c.code << " value " << c.value;
    EXPECT_STREQ(got, c.want) << "option " << c.code << " value 0x" << std::hex << c.value;
    // Pointers are compared, not text: a second call must hand back the same address, which a name
    // rebuilt on each call would not.
    EXPECT_EQ(kx_option_value_name(nullptr, c.code, c.value), got)
        << "option " << c.code << ": pointer changed";
  }
}

using NameFn = const char* (*)(int);

struct SmallNameCase {
  const char* fn_name;
  NameFn fn;
  int code;
  const char* want;
};

// Expands to the function's name as text followed by its pointer, filling the first two fields of
// a case row so a failure names the function that produced it.
#define FN(f) #f, f

TEST(SmallNames, Cases) {
  // kx_connection_name needs bit 31 set for any named state; bit 0 then means in and bit 8 the
  // second link, so 0x80000101 is in2. A direction bit without bit 31 is unknown, while 0 on its
  // own is disconnected, and a stray bit such as 0x2 makes even a connected value unknown.
  // kx_audiochannels_name compares the whole word, so 0x600001 has no name.
  const SmallNameCase kCases[] = {
      {FN(kx_iospeed_name), 0, "unknown"},
      {FN(kx_iospeed_name), 1, "1GB5"},
      {FN(kx_iospeed_name), 2, "3GBA"},
      {FN(kx_iospeed_name), 3, "3GBB"},
      {FN(kx_iospeed_name), 4, "SDTV"},
      {FN(kx_iospeed_name), 5, "unknown"},
      {FN(kx_iospeed_name), -1, "unknown"},
      {FN(kx_connection_name), 0, "disconnected"},
      {FN(kx_connection_name), static_cast<int>(0x80000000u), "out"},
      {FN(kx_connection_name), static_cast<int>(0x80000001u), "in"},
      {FN(kx_connection_name), static_cast<int>(0x80000100u), "out2"},
      {FN(kx_connection_name), static_cast<int>(0x80000101u), "in2"},
      {FN(kx_connection_name), 1, "unknown"},  // direction without the connected bit
      {FN(kx_connection_name), 0x100, "unknown"},
      {FN(kx_connection_name), static_cast<int>(0x80000002u), "unknown"},
      {FN(kx_connection_name), -1, "unknown"},
      {FN(kx_render_sharing_name), 0, "all"},
      {FN(kx_render_sharing_name), 1, "share_render"},
      {FN(kx_render_sharing_name), 2, "none"},
      {FN(kx_render_sharing_name), 3, "unknown"},
      {FN(kx_render_sharing_name), -1, "unknown"},
      {FN(kx_audioinput_name), 0, "AIV"},
      {FN(kx_audioinput_name), 1, "AES/EBU"},
      {FN(kx_audioinput_name), 2, "unknown"},
      {FN(kx_audioinput_name), -1, "unknown"},
      {FN(kx_audiochannels_name), 0, "No Audio"},
      {FN(kx_audiochannels_name), 0x600000, "8 Stereo Channels"},
      {FN(kx_audiochannels_name), 0x600001, "unknown"},  // compared whole
      {FN(kx_audiochannels_name), 0x200000, "unknown"},
      {FN(kx_audiofreq_name), 48000, "48000 Hz"},
      {FN(kx_audiofreq_name), 96000, "96000 Hz"},
      {FN(kx_audiofreq_name), 44100, "unknown"},
      {FN(kx_audiofreq_name), 0, "unknown"},
  };
  for (const SmallNameCase& c : kCases) {
    const char* got = c.fn(c.code);
    ASSERT_NE(got, nullptr) << c.fn_name << "(0x" << std::hex << c.code << ")";
    EXPECT_STREQ(got, c.want) << c.fn_name << "(0x" << std::hex << c.code << ")";
    EXPECT_EQ(c.fn(c.code), got) << c.fn_name << ": pointer changed";
  }
}

using ParseFn = int (*)(const char*);

struct ParseCase {
  const char* fn_name;
  ParseFn fn;
  const char* text;
  int want;
};

TEST(SmallParsers, Cases) {
  // A 4096-byte text and a valid name padded with 100 spaces; both must be rejected, as must any
  // text that is not a whole name.
  const std::string long_text(4096, 'S');
  const std::string long_prefix = "SDTV" + std::string(100, ' ');
  // Failure values differ by parser: kx_iospeed_parse and kx_audiofreq_parse return 0, the audio
  // input and channel parsers return -1, where 0 is itself a result (AIV, No Audio).
  // kx_iospeed_parse takes a name only all upper or all lower case, and kx_audioinput_parse also
  // takes the short form AES.
  const ParseCase kCases[] = {
      {FN(kx_iospeed_parse), "SDTV", 4},
      {FN(kx_iospeed_parse), "sdtv", 4},
      {FN(kx_iospeed_parse), "1GB5", 1},
      {FN(kx_iospeed_parse), "1gb5", 1},
      {FN(kx_iospeed_parse), "3GBA", 2},
      {FN(kx_iospeed_parse), "3gba", 2},
      {FN(kx_iospeed_parse), "3GBB", 3},
      {FN(kx_iospeed_parse), "3gbb", 3},
      {FN(kx_iospeed_parse), "3Gbb", 0},  // mixed case
      {FN(kx_iospeed_parse), "Sdtv", 0},
      {FN(kx_iospeed_parse), "SDTV ", 0},  // whole text only
      {FN(kx_iospeed_parse), " SDTV", 0},
      {FN(kx_iospeed_parse), "SDT", 0},
      {FN(kx_iospeed_parse), "1.5GBit", 0},  // the option value spelling is not parsed
      {FN(kx_iospeed_parse), "", 0},
      {FN(kx_iospeed_parse), long_text.c_str(), 0},
      {FN(kx_iospeed_parse), long_prefix.c_str(), 0},
      {FN(kx_iospeed_parse), "\xC3\x9F\xFF", 0},
      {FN(kx_iospeed_parse), nullptr, 0},
      {FN(kx_audioinput_parse), "AES", 1},
      {FN(kx_audioinput_parse), "AES/EBU", 1},
      {FN(kx_audioinput_parse), "AIV", 0},
      {FN(kx_audioinput_parse), "aes", -1},
      {FN(kx_audioinput_parse), "aiv", -1},
      {FN(kx_audioinput_parse), "AES/", -1},
      {FN(kx_audioinput_parse), "AES/EBU/", -1},
      {FN(kx_audioinput_parse), "", -1},
      {FN(kx_audioinput_parse), long_text.c_str(), -1},
      {FN(kx_audioinput_parse), nullptr, -1},
      {FN(kx_audiochannels_parse), "No Audio", 0},
      {FN(kx_audiochannels_parse), "8 Stereo Channels", 0x600000},
      {FN(kx_audiochannels_parse), "no audio", -1},
      {FN(kx_audiochannels_parse), "8 Stereo", -1},
      {FN(kx_audiochannels_parse), "", -1},
      {FN(kx_audiochannels_parse), nullptr, -1},
      {FN(kx_audiofreq_parse), "48000", 48000},
      {FN(kx_audiofreq_parse), "48000 Hz", 48000},
      {FN(kx_audiofreq_parse), "96000", 96000},
      {FN(kx_audiofreq_parse), "96000 Hz", 96000},
      {FN(kx_audiofreq_parse), "48 kHz", 0},
      {FN(kx_audiofreq_parse), "48000Hz", 0},
      {FN(kx_audiofreq_parse), "48000 hz", 0},
      {FN(kx_audiofreq_parse), "44100", 0},
      {FN(kx_audiofreq_parse), "", 0},
      {FN(kx_audiofreq_parse), nullptr, 0},
  };
  for (const ParseCase& c : kCases) {
    // std::string cannot be built from a null pointer, so null texts are shown by hand; other
    // texts are cut to 40 characters so the 4096-byte case does not flood the output.
    const std::string shown = c.text == nullptr ? "(null)" : std::string(c.text).substr(0, 40);
    EXPECT_EQ(c.fn(c.text), c.want) << c.fn_name << "(\"" << shown << "\")";
  }
}

// Every name that a parser is meant to read back parses to its own code.
TEST(SmallParsers, NamesRoundTrip) {
  // Only codes 1 to 4: codes 0 and 5 both come out as unknown, so no parser could tell them apart
  // on the way back.
  for (int code = 1; code <= 4; ++code)
    EXPECT_EQ(kx_iospeed_parse(kx_iospeed_name(code)), code) << code;
  for (int code : {0, 1}) EXPECT_EQ(kx_audioinput_parse(kx_audioinput_name(code)), code) << code;
  // Only channel words 0 and 0x600000 and rates 48000 and 96000 have names of their own, so only
  // those round-trip.
  for (int word : {0, 0x600000})
    EXPECT_EQ(kx_audiochannels_parse(kx_audiochannels_name(word)), word) << word;
  for (int hertz : {48000, 96000})
    EXPECT_EQ(kx_audiofreq_parse(kx_audiofreq_name(hertz)), hertz) << hertz;
}

}  // namespace
