// The error text of device events: what support staff read back from the screen (short form) and
// from the device log (with the device property).
#include <gtest/gtest.h>

#include <limits>

#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

namespace {

// Checks the texts that static functions build from a connection type, an area, an event code, an
// error code and a device property. The helper starts from an empty dictionary and sets just the
// two device fields that the texts use. Table rows hold a function instead of a finished text, so
// the call runs inside the loop under the trace with the case's name.
std::shared_ptr<tessaraDevice> device(int64_t connType, uint64_t property) {
  auto d = tessaraDevice::initWithDict(platform::Value::object());
  d->connectionType = connType;
  d->device_property = property;
  return d;
}

TEST(EventErrorText, Table) {
  struct Case {
    const char* name;
    std::function<TessaraServiceIntegrator::EventErrorText()> make;
    // In the first row type 3 is written 4, followed by area 2, A for event 0x20A, 0 for the low
    // byte of 0x100030000, and 001A for the property in hex. forDelegate is full without its last
    // five characters, here "_001A".
    std::string full, forDelegate;
  };
  const Case cases[] = {
      {"tunnel ready over relay, written 4",
       [] { return TessaraServiceIntegrator::tunnelErrorText(*device(3, 0x1A), 0x20A, 0x100030000); },
       "0.70_4_2_A_0_001A", "0.70_4_2_A_0"},
      {"tunnel relay session end: error code masked to its low byte",
       [] { return TessaraServiceIntegrator::tunnelErrorText(*device(3, 0x1A), 0x209, 0x1000300B0); },
       "0.70_4_2_9_B0_001A", "0.70_4_2_9_B0"},
      {"tunnel time-out with no path",
       [] { return TessaraServiceIntegrator::tunnelErrorText(*device(0, 0), 0x203, 3); }, "0.70_0_2_3_3_0000",
       "0.70_0_2_3_3"},
      {"camera error -5 written 5, local path",
       [] { return TessaraServiceIntegrator::cameraErrorText(*device(1, 0x1A), 0x504, -5); }, "0.70_1_5_4_5_001A",
       "0.70_1_5_4_5"},
      {"camera code masked to 0x3F, external address",
       [] { return TessaraServiceIntegrator::cameraErrorText(*device(2, 0xBEEF), 0x531, 404); }, "0.70_2_5_31_194_BEEF",
       "0.70_2_5_31_194"},
      {"camera error at the most negative code",
       [] {
         // Negating this value would overflow int64_t, yet the text must show its magnitude, 2^63,
         // which is 8000000000000000 in hex.
         return TessaraServiceIntegrator::cameraErrorText(*device(1, 0), 0x504, std::numeric_limits<int64_t>::min());
       },
       "0.70_1_5_4_8000000000000000_0000", "0.70_1_5_4_8000000000000000"},
      {"a property wider than four digits keeps them all; the short form still drops five characters",
       [] { return TessaraServiceIntegrator::cameraErrorText(*device(1, 0x12345), 0x500, 0); }, "0.70_1_5_0_0_12345",
       "0.70_1_5_0_0_"},
      {"recorder area",
       [] { return TessaraServiceIntegrator::eventErrorText(3, TessaraServiceIntegrator::kAreaRecorder, 4, 0x25, 2); },
       "0.70_4_3_4_25_0002", "0.70_4_3_4_25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = c.make();
    EXPECT_EQ(t.full, c.full);
    EXPECT_EQ(t.forDelegate, c.forDelegate);
  }
}

TEST(EventErrorText, FiveFieldTexts) {
  EXPECT_EQ(TessaraServiceIntegrator::registrationFailureText(), "0.70_0_2_2_0");
  // Talk-back: code & 0x1F, sub-code 0, sent as it is.
  EXPECT_EQ(TessaraServiceIntegrator::talkbackErrorText(*device(3, 0x1A), 0x52B), "0.70_4_5_B_0");
  // 0x530 & 0x1F is 0x10; the camera mask 0x3F would give 30 instead.
  EXPECT_EQ(TessaraServiceIntegrator::talkbackErrorText(*device(1, 0), 0x530), "0.70_1_5_10_0");
}

}  // namespace
