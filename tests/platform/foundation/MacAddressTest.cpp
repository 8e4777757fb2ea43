#include "platform/foundation/MacAddress.h"

#include <gtest/gtest.h>

namespace mac = platform::mac;

// Each caller keeps its own idea of what a separator is; the digits always come out upper-cased.
TEST(MacAddress, BareFormsDropWhatTheirCallerNames) {
  struct Case {
    const char* text;
    const char* colons;
    const char* separators;
    const char* nonHex;
  };
  const Case cases[] = {
      {"00:1a:2B:3c:4D:0f", "001A2B3C4D0F", "001A2B3C4D0F", "001A2B3C4D0F"},
      {"00-1a-2b-3c-4d-0f", "00-1A-2B-3C-4D-0F", "001A2B3C4D0F", "001A2B3C4D0F"},
      {"001a.2b3c.4d0f", "001A.2B3C.4D0F", "001A2B3C4D0F", "001A2B3C4D0F"},
      {"00 1a 2b 3c 4d 0f", "00 1A 2B 3C 4D 0F", "001A2B3C4D0F", "001A2B3C4D0F"},
      {"zz:01", "ZZ01", "ZZ01", "01"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mac::bare(c.text, mac::Drop::Colons), c.colons);
    EXPECT_EQ(mac::bare(c.text, mac::Drop::Separators), c.separators);
    EXPECT_EQ(mac::bare(c.text, mac::Drop::NonHex), c.nonHex);
  }
}

TEST(MacAddress, StrictFormTakesTwelveDigitsWithSingleSeparatorsOnly) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"001a2b3c4d0f", "001A2B3C4D0F"},
      {"00:1A:2B:3C:4D:0F", "001A2B3C4D0F"},
      {"00-1a-2b-3c-4d-0f", "001A2B3C4D0F"},
      {"001a.2b3c.4d0f", "001A2B3C4D0F"},
      {"00:1a-2b.3c4d0f", "001A2B3C4D0F"},  // mixed separators still sit between digits
      {"00::1a2b3c4d0f", ""},              // doubled
      {":001a2b3c4d0f", ""},               // leading
      {"001a2b3c4d0f:", ""},               // trailing
      {"001a2b3c4d0", ""},                 // eleven digits
      {"001a2b3c4d0f1", ""},               // thirteen
      {"001a2b3c4d0g", ""},                // not hex
      {"00 1a2b3c4d0f", ""},               // a space is no separator here
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mac::strictBare(c.text), c.expected) << c.text;
}
