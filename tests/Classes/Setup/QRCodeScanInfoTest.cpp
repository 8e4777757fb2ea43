// The sticker's setup code as the scanner judges it: six fields with an 8-character device number,
// trimmed fields, the hardware version's first character, MAC forms stored as the discovery scan
// compares them, PIN and SSID limits, an empty PIN, store links, and the record's archive.
#include "Classes/Setup/QRCodeScanInfo.h"

#include <gtest/gtest.h>

namespace {

using Kind = QRCodeScanInfo::Kind;

const std::vector<std::string> kStores = {"https://apps.example.test/", "https://store.example.test/apps/"};

// One text and the verdict expected for it. Rows that are not setup codes give {} for the fields,
// which leaves six null pointers, so the fields may be read only after the kind is known to be
// Setup.
struct Case {
  const char* what;
  const char* text;
  Kind kind;
  // Expected fields when a setup code: model, hw, number, mac, ssid, pin.
  const char* fields[6];
};

// The archive test below parses the first row again and spells out its values, so that row has to
// stay first and stay a valid code with a PIN. The limits come in pairs around the edge: a number
// of 7 and of 9 characters, a MAC of 11 and of 13 digits, an SSID of 32 bytes accepted and of 33
// refused.
const Case kCases[] = {
    {"six fields",
     "TC-3000,B1,27182818,00:1A:2B:3C:4D:70,TC-3000-4D70,482913",
     Kind::Setup,
     {"TC-3000", "B", "27182818", "001A2B3C4D70", "TC-3000-4D70", "482913"}},
    {"spaces and tabs trimmed",
     " TC-3000\t, B1 ,27182818,\t00:1a:2b:3c:4d:70 , Cam Net ,\t482913 ",
     Kind::Setup,
     {"TC-3000", "B", "27182818", "001A2B3C4D70", "Cam Net", "482913"}},
    {"line ends leave the PIN and SSID",
     "TC-3000,A,27182818,001A2B3C4D70,Cam\r\n,4829\r\n",
     Kind::Setup,
     {"TC-3000", "A", "27182818", "001A2B3C4D70", "Cam", "4829"}},
    {"number of any characters",
     "TC-3000,B1,ab cd-.!,001A2B3C4D70,Cam,1",
     Kind::Setup,
     {"TC-3000", "B", "ab cd-.!", "001A2B3C4D70", "Cam", "1"}},
    {"lower case and dashes",
     "TC-3000,B1,27182818,00-1a-2b-3c-4d-7f,Cam,",
     Kind::Setup,
     {"TC-3000", "B", "27182818", "001A2B3C4D7F", "Cam", ""}},
    {"bare lower case",
     "TC-3000,B1,27182818,001a2b3c4d7f,Cam,",
     Kind::Setup,
     {"TC-3000", "B", "27182818", "001A2B3C4D7F", "Cam", ""}},
    {"SSID of 32 bytes",
     "TC-3000,B1,27182818,001A2B3C4D70,abcdefghijklmnopqrstuvwxyz012345,123456",
     Kind::Setup,
     {"TC-3000", "B", "27182818", "001A2B3C4D70", "abcdefghijklmnopqrstuvwxyz012345", "123456"}},
    {"number of 7", "TC-3000,B1,2718281,001A2B3C4D70,Cam,1", Kind::Invalid, {}},
    {"number of 9", "TC-3000,B1,271828182,001A2B3C4D70,Cam,1", Kind::Invalid, {}},
    {"number of 8 only after trimming", "TC-3000,B1, 27182818,001A2B3C4D70,Cam,1", Kind::Invalid, {}},
    {"five fields", "TC-3000,B1,27182818,001A2B3C4D70,Cam", Kind::Invalid, {}},
    {"seven fields", "TC-3000,B1,27182818,001A2B3C4D70,Cam,1,x", Kind::Invalid, {}},
    {"MAC of 11 digits", "TC-3000,B1,27182818,001A2B3C4D7,Cam,1", Kind::Invalid, {}},
    {"MAC of 13 digits", "TC-3000,B1,27182818,001A2B3C4D701,Cam,1", Kind::Invalid, {}},
    {"MAC not hex", "TC-3000,B1,27182818,00:1A:2B:3C:4D:7G,Cam,1", Kind::Invalid, {}},
    {"MAC doubled separator", "TC-3000,B1,27182818,00::1A:2B:3C:4D:70,Cam,1", Kind::Invalid, {}},
    {"MAC empty", "TC-3000,B1,27182818,,Cam,1", Kind::Invalid, {}},
    {"PIN of 7 digits", "TC-3000,B1,27182818,001A2B3C4D70,Cam,1234567", Kind::Invalid, {}},
    {"PIN not digits", "TC-3000,B1,27182818,001A2B3C4D70,Cam,12a4", Kind::Invalid, {}},
    {"SSID of 33 bytes", "TC-3000,B1,27182818,001A2B3C4D70,abcdefghijklmnopqrstuvwxyz0123456,1", Kind::Invalid, {}},
    {"store link", "https://apps.example.test/app/id123", Kind::StoreLink, {}},
    {"other store link with a line end", "https://store.example.test/apps/details?id=x\n", Kind::StoreLink, {}},
    {"another address", "https://example.test/setup", Kind::Invalid, {}},
    {"empty", "", Kind::Invalid, {}},
};

// Runs each row through the parser with the same store prefixes. The trace names the row, since
// the expectations below share their lines between rows.
TEST(QRCodeScanInfo, ParsesTheTableOfCodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto parsed = QRCodeScanInfo::parse(c.text, kStores);
    EXPECT_EQ(parsed.kind, c.kind);
    // A refused text or a store link must leave the record at its defaults, so no half-read field
    // can reach a caller. Going on to the next row here also keeps the null expected fields from
    // being compared as strings.
    if (c.kind != Kind::Setup) {
      EXPECT_EQ(parsed.info, QRCodeScanInfo{});
      continue;
    }
    const auto& r = parsed.info;
    EXPECT_EQ(r.modelName, c.fields[0]);
    // The version keeps its first character: "B1" on the sticker gives "B".
    EXPECT_EQ(r.hardwareVer, c.fields[1]);
    EXPECT_EQ(r.tessaraNo, c.fields[2]);
    EXPECT_EQ(r.macAddr, c.fields[3]);
    EXPECT_EQ(r.ssid, c.fields[4]);
    EXPECT_EQ(r.pin, c.fields[5]);
  }
}

// Encodes the first row's record, checks each key by its literal name, and decodes it back to an
// equal record. Renaming a key would break the reading of archives already written, which a round
// trip alone would not show.
TEST(QRCodeScanInfo, ArchivesUnderItsKeysAndCopies) {
  const auto parsed = QRCodeScanInfo::parse(kCases[0].text, kStores);
  const platform::Value archive = parsed.info.encode();
  EXPECT_EQ(archive.at("ModelName"), "TC-3000");
  EXPECT_EQ(archive.at("HardwareVer"), "B");
  EXPECT_EQ(archive.at("TessaraNo"), "27182818");
  EXPECT_EQ(archive.at("MACAddress"), "001A2B3C4D70");
  EXPECT_EQ(archive.at("SSID"), "TC-3000-4D70");
  EXPECT_EQ(archive.at("PIN"), "482913");
  EXPECT_EQ(QRCodeScanInfo::decode(archive), parsed.info);
  // A key of another type or missing reads as the empty string.
  EXPECT_EQ(QRCodeScanInfo::decode(platform::Value{{"ModelName", 7}}), QRCodeScanInfo{});
  // The copy starts from a default record, so equality shows that copyData carried over whatever
  // the comparison looks at.
  QRCodeScanInfo copy;
  copy.copyData(parsed.info);
  EXPECT_EQ(copy, parsed.info);
}

}  // namespace
