// The setup string: which text is chosen, and what each text parses into.
#include "handle/setup_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "dedoda.h"

namespace {

using kx::sys::SetupValues;

// The parser leaves opentype and openprogram as the caller set them unless the text names a type
// or an openprogram, so rows that expect 7 and 1 show that nothing overrode them.
constexpr int kCallerType = 7;
constexpr int kCallerProgram = 1;

// Error rows give only text and status; their remaining fields stay 0 and are never compared,
// because the loop moves on at any status other than KX_OK.
struct ParseCase {
  const char* text;
  int status;
  int card = 0, channel = 0, opentype = 0, openprogram = 0, transport = 0;
};

// All five fields go into one string, so a single comparison covers them all and a mismatch prints
// every field of both sides.
std::string describe(const SetupValues& v) {
  return "card=" + std::to_string(v.card) + " channel=" + std::to_string(v.channel) +
         " opentype=" + std::to_string(v.opentype) +
         " openprogram=" + std::to_string(v.openprogram) +
         " transport=" + std::to_string(v.transport);
}

// Rows to read closely: "channel:0" expects channel 1 and "channel:2" expects 3; "openprogram:3"
// expects 0x1000003, with bit 0x1000000 added; numbers past int range expect INT_MAX or INT_MIN;
// "cards:3" expects card 0 because "card" matches and the value read from ":3" is 0.
TEST(SetupString, ParsesEachCase) {
  const ParseCase cases[] = {
      {nullptr, KX_OK, 0, 0, kCallerType, kCallerProgram, 0},
      {"PCI", KX_OK, 0, 0, kCallerType, kCallerProgram, 0},
      {"PCIe,card:4", KX_OK, 0, 0, kCallerType, kCallerProgram, 0},  // no comma after 3 chars
      {"PCI;card:4", KX_OK, 0, 0, kCallerType, kCallerProgram, 0},
      {"PCI,card:2,channel:0", KX_OK, 2, 1, kCallerType, kCallerProgram, 0},
      {"PCI,type:input,openprogram:3", KX_OK, 0, 0, 12, 0x1000003, 0},
      {"PCI,type:output", KX_OK, 0, 0, 3, kCallerProgram, 0},
      {"PCI,type:noio", KX_OK, 0, 0, static_cast<int>(0xa0000000u), kCallerProgram, 0},
      {"PCI,type:default", KX_OK, 0, 0, 0, kCallerProgram, 0},
      {"PCI,type:capture", KX_OK, 0, 0, 0x10000, kCallerProgram, 0},
      {"PCI,type:waitforclose", KX_OK, 0, 0, 0x20000, kCallerProgram, 0},
      {"PCI,type:inputs", KX_OK, 0, 0, 12, kCallerProgram, 0},      // prefix match of the word
      {"PCI,card=3", KX_OK, 3, 0, kCallerType, kCallerProgram, 0},  // separator unchecked
      {"PCI,cards:3", KX_OK, 0, 0, kCallerType, kCallerProgram,
       0},  // "card" matches, "s" separates, ":3" reads 0
      {"PCI,card:  -5", KX_OK, -5, 0, kCallerType, kCallerProgram, 0},
      {"PCI,card:x", KX_OK, 0, 0, kCallerType, kCallerProgram, 0},
      {"PCI,card:1,card:3", KX_OK, 3, 0, kCallerType, kCallerProgram, 0},
      {"PCI,channel:2,card:1 trailing", KX_OK, 1, 3, kCallerType, kCallerProgram, 0},
      {"PCI,card", KX_OK, 0, 0, kCallerType, kCallerProgram, 0},  // keyword at the very end
      {"PCI,card:99999999999", KX_OK, INT_MAX, 0, kCallerType, kCallerProgram, 0},
      {"PCI,card:-99999999999", KX_OK, INT_MIN, 0, kCallerType, kCallerProgram, 0},
      {"PCI,channel:2147483647", KX_OK, 0, INT_MAX, kCallerType, kCallerProgram, 0},
      {"PCI,openprogram:5", KX_OK, 0, 0, kCallerType, 0x1000005, 0},
      {"RED,card:1", KX_OK, 1, 0, kCallerType, kCallerProgram, 24},
      {"RAW", KX_OK, 0, 0, kCallerType, kCallerProgram, 23},
      {"USB,card:2", KX_OK, 2, 0, kCallerType, kCallerProgram, -1},
      {"PCI,type:inbound", KX_ERROR_KXOPENSTRING},
      {"PCI,slot:1", KX_ERROR_KXOPENSTRING},
      {"PCI,", KX_ERROR_KXOPENSTRING},
      {"pci,card:1", KX_ERROR_KXOPENSTRING},
      {"PC", KX_ERROR_KXOPENSTRING},
      {"", KX_ERROR_KXOPENSTRING},  // an empty text that was chosen is not a setup string
  };
  for (const ParseCase& c : cases) {
    SetupValues values;
    values.card = 55;  // the parser resets it
    // Seed the caller's values so that rows naming no type or openprogram can check that they
    // survive.
    values.opentype = kCallerType;
    values.openprogram = kCallerProgram;
    int status = kx::sys::parse_setup_text(c.text, values);
    const char* shown = c.text ? c.text : "(null)";
    ASSERT_EQ(status, c.status) << "input '" << shown << "'";
    // A refused text leaves no values worth checking.
    if (status != KX_OK) continue;
    SetupValues wanted;
    wanted.card = c.card;
    wanted.channel = c.channel;
    wanted.opentype = c.opentype;
    wanted.openprogram = c.openprogram;
    wanted.transport = c.transport;
    EXPECT_EQ(describe(values), describe(wanted)) << "input '" << shown << "'";
  }
}

// A null wanted means no text is chosen, and it is compared as "(none)".
struct ChoiceCase {
  const char* setup;
  const char* morvantex;
  const char* kaltrix;
  const char* wanted;
};

// The rows give this order of choice: a non-empty setup argument, then MORVANTEX, then
// KALTRIX_CMD, with an empty setup counted as absent. A KALTRIX_CMD beginning with TCPIP, SHM,
// ETHER, SCSI or ASPI yields no text at all.
TEST(SetupString, ChoosesTheText) {
  const ChoiceCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
      {"PCI,card:1", "PCI,card:2", "PCI,card:3", "PCI,card:1"},
      {"", "PCI,card:2", "PCI,card:3", "PCI,card:2"},
      {nullptr, nullptr, "PCI,card:3", "PCI,card:3"},
      {nullptr, nullptr, "TCPIP,host:board", nullptr},
      {nullptr, nullptr, "SHM", nullptr},
      {nullptr, nullptr, "ETHER,x", nullptr},
      {nullptr, nullptr, "SCSI,x", nullptr},
      {nullptr, nullptr, "ASPI,x", nullptr},
      {nullptr, "RED", "TCPIP,host:board", "RED"},
  };
  for (const ChoiceCase& c : cases) {
    const char* got = kx::sys::choose_setup_text(c.setup, c.morvantex, c.kaltrix);
    // Null results become "(none)", because a std::string cannot be built from a null pointer.
    std::string got_text = got ? got : "(none)";
    std::string wanted_text = c.wanted ? c.wanted : "(none)";
    EXPECT_EQ(got_text, wanted_text)
        << "setup '" << (c.setup ? c.setup : "(null)") << "' MORVANTEX '"
        << (c.morvantex ? c.morvantex : "(unset)") << "' KALTRIX_CMD '"
        << (c.kaltrix ? c.kaltrix : "(unset)") << "'";
  }
}

}  // namespace
