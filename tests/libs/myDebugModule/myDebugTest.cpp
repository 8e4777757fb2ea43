/*
 * Checks how log text is masked, turned into record lines and written to a file, and how binary
 * data is dumped as hex. The masking, line and dump functions are compared directly with expected
 * text. The file tests go through initLogger, logMessage and then removeLogger or flushLogger
 * before they read the file back. The logger, the "RunExe" entry and the device facts provider are
 * process-wide, so a test that changes one has to put it back.
 */
#include "myDebug.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/AppInfo.h"

namespace {

// A file that cannot be opened gives an empty string, not an error. Checks for absent text would
// then pass by themselves, so a test needs at least one check for text that must be present.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Puts the bundle's "RunExe" back after a test that changes it.
class RunExeGuard {
 public:
  RunExeGuard() : saved_(platform::app::infoString("RunExe")) {}
  // Runs as well when a failed ASSERT leaves the test early, so a changed edition cannot leak into
  // later tests.
  ~RunExeGuard() { platform::app::setInfo("RunExe", saved_); }

 private:
  std::string saved_;
};

struct MaskCase {
  std::string in;
  std::string out;
};

}  // namespace

// A value runs on until something that looks like the next field. In "P=se;cret;U=admin" the piece
// "cret" has no "=", so it still belongs to the secret, while "U=" starts a new field. In the same
// way "password=x y, user=me" stops at ", user=".
TEST(myDebugMasking, Table) {
  // The short keys count only as a whole field name: "PX=1", "114=y" and " P=1" stay, while "11=z"
  // is masked. Longer words also match at the end of a name, as in "new_password", but not at its
  // start, as in "password_hint". An empty "P=" still becomes "P=XXX", whereas an empty "Key2="
  // stays empty.
  const MaskCase cases[] = {
      // ";"-separated fields under the eight keys.
      {"A=1;P=secret;U=admin", "A=1;P=XXX;U=XXX"},
      {"M=001122334455;D=DCS;X=abc;7=user;8=pppoe;11=c3NpZA==;14=4;C=cmd",
       "M=001122334455;D=DCS;X=XXX;7=XXX;8=XXX;11=XXX;14=XXX;C=XXX"},
      {"P=", "P=XXX"},
      {"P=a;P=b", "P=XXX;P=XXX"},
      {"PX=1", "PX=1"},
      {"1=x;114=y;11=z", "1=x;114=y;11=XXX"},
      {"a;", "a;"},
      {"", ""},
      {";;", ";;"},
      {" P=1", " P=1"},
      // The same secrets wherever they stand in a line.
      {"/login.cgi?user=admin&password=hunter2&x=1", "/login.cgi?user=admin&password=XXX&x=1"},
      {"pw=abc", "pw=XXX"},
      {"user=a&pw=abc", "user=a&pw=XXX"},
      {"new_password=n3w&old=1", "new_password=XXX&old=1"},
      {"essid=home&passphrase=wifi key", "essid=home&passphrase=XXX"},
      {"essid=home&passphrase=wifi key&auth=wpa2", "essid=home&passphrase=XXX&auth=wpa2"},
      {"Authorization=Basic YWRtaW46c2VjcmV0&x=1", "Authorization=XXX&x=1"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: sid=1; Path=/\r\n", "HTTP/1.1 200 OK\r\nSet-Cookie: XXX\r\n"},
      {"password=a;b c&d, e", "password=XXX"},
      {"password=x y, user=me", "password=XXX, user=me"},
      {"A=1;P=se;cret;U=admin", "A=1;P=XXX;U=XXX"},
      {"<pw>1</pw><password>a b</password>", "<pw>1</pw><password>a b</password>"},
      {"{\"password\":abc}", "{\"password\":XXX}"},
      {"password_hint=dog", "password_hint=dog"},
      {"login_name=admin&login_pass=p@ss", "login_name=admin&login_pass=XXX"},
      {"smtpUser=me;smtpPass1=mail!", "smtpUser=me;smtpPass1=XXX"},
      {"grant&access_token=eyJhbGciOi.x.y", "grant&access_token=XXX"},
      {"auth_key=0123abcd", "auth_key=XXX"},
      {"{\"auth_key\":\"0123abcd\",\"no\":\"1\"}", "{\"auth_key\":\"XXX\",\"no\":\"1\"}"},
      {"{\"password\" : \"a\\\"b\"}", "{\"password\" : \"XXX\"}"},
      {"Authorization: Basic YWRtaW46c2VjcmV0\r\nHost: x", "Authorization: XXX\r\nHost: x"},
      {"GET / HTTP/1.1\nCookie: sid=1; token=2\nAccept: */*", "GET / HTTP/1.1\nCookie: XXX\nAccept: */*"},
      {"PASSWORD=Up", "PASSWORD=XXX"},
      {"R;P=abc;password=def", "R;P=XXX;password=XXX"},
      {"wpw=1", "wpw=XXX"},
      // Wi-Fi keys and the mail password of the camera's settings forms.
      {"SSID=home&Key1=abcde&Key2=&PreSharedKey=wifi%26key&ConfigReboot=No",
       "SSID=home&Key1=XXX&Key2=&PreSharedKey=XXX&ConfigReboot=No"},
      {"APSSID=x&APPreSharedKey=k1&APKey1=k2", "APSSID=x&APPreSharedKey=XXX&APKey1=XXX"},
      {"activekey=1&key1=0123456789", "activekey=1&key1=XXX"},
      {"EmailUserName=u&EmailPassword=p%26w", "EmailUserName=u&EmailPassword=XXX"},
      // Words that only resemble a key stay.
      {"password policy changed", "password policy changed"},
      {"Cookies are fine", "Cookies are fine"},
      {"pwd_len=8", "pwd_len=8"},
  };
  for (const auto& c : cases) EXPECT_EQ(myDebug::removeSensitiveContent(c.in), c.out) << c.in;
}

TEST(myDebugLines, TypesAndEscaping) {
  // The type picks the letter in front of the brackets: P for a page, C for a command, R for a
  // result.
  EXPECT_EQ(myDebug::lineFor("4", myDebug::kLogTypePage), "P[4]");
  EXPECT_EQ(myDebug::lineFor("A=1;P=x", myDebug::kLogTypeCommand), "C[A=1;P=XXX]");
  EXPECT_EQ(myDebug::lineFor("ok 100%", myDebug::kLogTypeResult), "R[ok%20100%25]");
  // No text still gives a record with empty brackets, and a time-out drops its text for a fixed
  // word. A type without a line gives std::nullopt, which logMessage turns into no record at all.
  EXPECT_EQ(myDebug::lineFor(std::nullopt, myDebug::kLogTypeResult), "R[]");
  EXPECT_EQ(myDebug::lineFor("ignored", myDebug::kLogTypeTimeout), "R[TIMEOUT]");
  EXPECT_EQ(myDebug::lineFor("x", 5), std::nullopt);
  EXPECT_EQ(myDebug::lineFor("x", UINT64_MAX), std::nullopt);
  EXPECT_EQ(myDebug::percentEscape("a-_.!~*'();/?:@&=+$,Z9"), "a-_.!~*'();/?:@&=+$,Z9");
  // The percent sign is escaped too, so an escaped text can be told from one that held "%20" to
  // begin with. The last letter is two bytes in UTF-8 and gives two escapes, C3 and A9.
  EXPECT_EQ(myDebug::percentEscape("#%\"<> é"), "%23%25%22%3C%3E%20%C3%A9");
}

TEST(myDebugLines, IdentificationLineUsesEditionAndDeviceName) {
  RunExeGuard guard;
  platform::app::setInfo("RunExe", "plus");
  // With true in the facts the tag follows the edition, TP for "plus" and TL for "lite"; with
  // false it is PH for both. The text argument is not used, and the blank in the name is escaped
  // while the apostrophe stays.
  myDebug::setDeviceFactsProvider([] { return myDebug::DeviceFacts{true, "Kim's iPad"}; });
  EXPECT_EQ(myDebug::lineFor("ignored", 0), "I[TP;][Kim's%20iPad]");
  platform::app::setInfo("RunExe", "lite");
  EXPECT_EQ(myDebug::lineFor("ignored", 0), "I[TL;][Kim's%20iPad]");
  myDebug::setDeviceFactsProvider([] { return myDebug::DeviceFacts{false, "phone"}; });
  EXPECT_EQ(myDebug::lineFor({}, 0), "I[PH;][phone]");
  platform::app::setInfo("RunExe", "plus");
  EXPECT_EQ(myDebug::lineFor({}, 0), "I[PH;][phone]");  // no phone tag of its own for plus
  // The provider stays installed beyond the test, so it is taken out here; that also brings the
  // fallback into play for the last check.
  myDebug::setDeviceFactsProvider(nullptr);
  EXPECT_TRUE(myDebug::lineFor({}, 0)->starts_with("I[PH;]["));  // without a provider: phone, host name
}

TEST(myDebugLines, EditionTest) {
  RunExeGuard guard;
  platform::app::setInfo("RunExe", "plus");
  EXPECT_TRUE(myDebug::isPlusEdition());
  // The comparison is exact, so a capital letter is enough to make it fail.
  platform::app::setInfo("RunExe", "Plus");
  EXPECT_FALSE(myDebug::isPlusEdition());
  platform::app::setInfo("RunExe", "lite");
  EXPECT_FALSE(myDebug::isPlusEdition());
}

TEST(myDebugFile, NoSecretReachesTheFile) {
  auto path = myDebug::initLogger();
  ASSERT_FALSE(path.empty());
  // The twelve values differ, so a failure names the key whose value got through.
  const std::vector<std::string> secrets = {"s3cr3tA", "s3cr3tB", "s3cr3tC", "s3cr3tD", "s3cr3tE", "s3cr3tF",
                                            "s3cr3tG", "s3cr3tH", "s3cr3tI", "s3cr3tJ", "s3cr3tK", "s3cr3tL"};
  myDebug::logMessage("4", 1);
  myDebug::logMessage("1;M=00aa;P=" + secrets[0] + ";U=" + secrets[1], 2);
  myDebug::logMessage("/cgi?password=" + secrets[2] + "&pw=" + secrets[3], 2);
  myDebug::logMessage("new_password=" + secrets[4] + " passphrase=" + secrets[5], 2);
  myDebug::logMessage("login_pass=" + secrets[6] + "&smtpPass1=" + secrets[7], 3);
  myDebug::logMessage("{\"access_token\":\"" + secrets[8] + "\",\"auth_key\":\"" + secrets[9] + "\"}", 3);
  myDebug::logMessage("Authorization: Digest " + secrets[10] + "\nCookie: a=" + secrets[11], 3);
  // Type 7 has no line and writes nothing. Type 4 writes the time-out record in place of its text,
  // so "ignored" does not reach the file.
  myDebug::logMessage("dropped", 7);
  myDebug::logMessage("ignored", 4);
  // The logger is removed before the file is read, and the message after it must go nowhere.
  myDebug::removeLogger();
  myDebug::logMessage("after removal", 2);

  auto text = readAll(path);
  for (const auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(text.find("after removal"), std::string::npos);
  // These checks prove that records were written at all; without them an empty file would satisfy
  // the searches above.
  EXPECT_NE(text.find("P[4]"), std::string::npos);
  EXPECT_NE(text.find("C[1;M=00aa;P=XXX;U=XXX]"), std::string::npos);
  EXPECT_NE(text.find("R[TIMEOUT]"), std::string::npos);
  // Each record: time stamp, two blanks, the line.
  std::regex stamp(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}  P\[4\]$)");
  // Only the first line is held against the pattern, so the page record "4" has to stay the first
  // message logged.
  std::string first = text.substr(0, text.find('\n'));
  EXPECT_TRUE(std::regex_match(first, stamp)) << first;
  // Secrets split over lines (the header rule ends at the line end) leave the next line intact.
  EXPECT_NE(text.find("Cookie:%20XXX"), std::string::npos) << text;
}

TEST(myDebugFile, LinesFromManyThreadsAllArriveWhole) {
  auto path = myDebug::initLogger();
  ASSERT_FALSE(path.empty());
  std::vector<std::thread> threads;
  // The thread number is captured by value, since t changes while earlier threads are already
  // running.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) myDebug::logMessage("t" + std::to_string(t) + "_" + std::to_string(i), 3);
    });
  // All writers must be done before the flush, or records logged after it could be missing from
  // the text read.
  for (auto& th : threads) th.join();
  myDebug::flushLogger();
  auto text = readAll(path);
  myDebug::removeLogger();
  size_t lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A record that was torn or mixed into another would lose its own "R[t" line start or share a
    // line, and the count would fall below 4 * 100. The search is case-sensitive, so a time-out
    // record does not count.
    if (line.find("R[t") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 400u);
}

TEST(myDebugFile, ReinitKeepsOneLoggerAndNothingWithout) {
  // Starts from a known state, with no logger, whatever ran before.
  myDebug::removeLogger();
  myDebug::logMessage("nowhere", 2);  // no logger: must not crash or create anything
  auto p1 = myDebug::initLogger();
  // A second initLogger without a removal must not add a second logger. If both were active,
  // "once" would be written twice and the count below would be 2.
  auto p2 = myDebug::initLogger();
  EXPECT_EQ(p1, p2);
  myDebug::logMessage("once", 2);
  myDebug::removeLogger();
  auto text = readAll(p2);
  size_t n = 0;
  for (size_t pos = text.find("C[once]"); pos != std::string::npos; pos = text.find("C[once]", pos + 1)) ++n;
  EXPECT_EQ(n, 1u);
}

TEST(myDebugDump, LayoutAndCap) {
  std::vector<uint8_t> b(16);
  // Multiples of 17 are the bytes 00, 11, 22 up to ff, so a wrong order or grouping shows at once
  // in the expected text.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 17);
  // Blanks separate groups of four bytes, and a full row of sixteen ends with its own line break.
  // The closing line brings another, hence the empty line here and none after the five-byte dump.
  EXPECT_EQ(myDebug::dataDumpText(b, b.size()),
            ">> dataDump ---------------------\n"
            "00112233 44556677 8899aabb ccddeeff\n"
            "\n<< dataDump ---------------------\n");
  std::vector<uint8_t> five = {0xde, 0xad, 0xbe, 0xef, 0x01};
  EXPECT_EQ(myDebug::dataDumpText(five, 5),
            ">> dataDump ---------------------\ndeadbeef 01\n<< dataDump ---------------------\n");
  // One byte more than the 50240 that are shown, the smallest size that gets cut. The byte 0xab
  // prints a single "b" and the fixed texts contain none, so counting that letter counts the
  // bytes.
  std::vector<uint8_t> big(50241, 0xab);
  auto text = myDebug::dataDumpText(big, big.size());
  EXPECT_NE(text.find("...skipped"), std::string::npos);
  EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), 'b')), 50240u);  // one 'b' per byte shown
}

TEST(myDebugDump, ClaimedLengthBeyondDataIsBounded) {
  std::vector<uint8_t> b = {1, 2};
  // The length claims 1000 bytes but the data holds two, so the dump must stop at the end of the
  // data.
  EXPECT_EQ(myDebug::dataDumpText(b, 1000),
            ">> dataDump ---------------------\n0102\n<< dataDump ---------------------\n");
  testing::internal::CaptureStdout();
  myDebug::dataDump(b, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), myDebug::dataDumpText(b, 2));
}

// Nothing is compared with the file here. The test passes when logging, creating and removing can
// overlap without a crash and initLogger returns a path in all twenty rounds.
TEST(myDebugFile, LoggingWhileTheLoggerComesAndGoes) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([&stop] {
      // The limit of 20000 ends the writers even if the flag were never set. Capturing the flag by
      // reference works because the threads are joined before it goes out of scope.
      for (int i = 0; i < 20000 && !stop.load(); ++i) myDebug::logMessage("C=1;x=" + std::to_string(i), 2);
    });
  for (int round = 0; round < 20; ++round) {
    // EXPECT and not ASSERT: leaving the function here would destroy threads that are still
    // joinable, and that ends the whole process.
    EXPECT_FALSE(myDebug::initLogger().empty());
    myDebug::logMessage("round", 1);
    myDebug::removeLogger();
  }
  // Set before the joins, which would otherwise wait for the writers to send all their messages.
  stop = true;
  for (auto& w : writers) w.join();
  myDebug::removeLogger();
}

// Secrets with blanks, "&", ";" and quotes in them, in every shape a line carries them: no piece of
// them survives, and the fields around them stay readable.
TEST(myDebugMasking, SecretsWithSeparatorsAreMaskedToTheEndOfTheirField) {
  // Six marked pieces, parted by a blank, "&", ";" and both kinds of quote. Searching for each
  // piece on its own shows a secret that was masked only up to one of the separators.
  const std::string secret = "Qa1 Qb2&Qc3;Qd4\"Qe5'Qf6";
  // Inside a JSON string a bare quote would end the value, so the secret needs its escapes there.
  std::string jsonEscaped;
  for (char c : secret) {
    if (c == '"' || c == '\\') jsonEscaped += '\\';
    jsonEscaped += c;
  }
  struct Case {
    std::string line;
    std::string kept;  // what follows the secret's field and must stay
  };
  // The last case takes 15 characters, "Qa1 Qb2&Qc3;Qd4", because the rest holds the quotes, and
  // an apostrophe would close the quoted value. In the second case nothing follows the secret, so
  // the text before it is what must stay.
  const Case cases[] = {
      {"essid=home&passphrase=" + secret + "&auth=wpa2", "&auth=wpa2"},
      {"essid=home&passphrase=" + secret, "essid=home&passphrase="},
      {"new_password=" + secret + " passphrase=" + secret + " mode=2", " mode=2"},
      {"Authorization=" + secret + "\nHost: cam", "\nHost: cam"},
      {"Authorization: Digest username=\"admin\", response=\"" + secret + "\"\nAccept: */*", "\nAccept: */*"},
      {"Set-Cookie: sid=" + secret + "; Path=/\r\nServer: cam", "\r\nServer: cam"},
      {"{\"password\":\"" + jsonEscaped + "\",\"user\":\"me\"}", ",\"user\":\"me\"}"},
      {"A=1;P=" + secret + ";D=DCS", ";D=DCS"},
      {"login_pass=" + secret + ", login_name=admin", ", login_name=admin"},
      {"smtpPass1='" + secret.substr(0, 15) + "' port=25", "' port=25"},
  };
  for (const auto& c : cases) {
    const std::string masked = myDebug::removeSensitiveContent(c.line);
    for (const char* piece : {"Qa1", "Qb2", "Qc3", "Qd4", "Qe5", "Qf6"})
      EXPECT_EQ(masked.find(piece), std::string::npos) << c.line << " -> " << masked;
    // Without this check, masking the whole line would pass as well.
    EXPECT_NE(masked.find(c.kept), std::string::npos) << c.line << " -> " << masked;
  }
}

TEST(myDebugMasking, SecretsInRandomSurroundingsNeverSurvive) {
  // Each secret form inside random text made of the characters that delimit fields and values.
  const std::vector<std::pair<std::string, std::string>> forms = {{"password=", ""},
                                                                  {"pw=", ""},
                                                                  {"new_password=", ""},
                                                                  {"passphrase=", ""},
                                                                  {"login_pass=", ""},
                                                                  {"smtpPass1=", ""},
                                                                  {"access_token=", ""},
                                                                  {"auth_key=", ""},
                                                                  {"\"auth_key\":\"", "\""},
                                                                  {"Authorization: Basic ", ""},
                                                                  {"Cookie: sid=", ""},
                                                                  {"P=", ""},
                                                                  {"PW:", ""}};
  const std::string alphabet = "ab;&=: \"'\n\rxyzP=U=";
  // The fixed seed gives the same texts on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    // Gives 0 to 12 characters, so the secret also gets to stand at the very start or end of a
    // text.
    auto filler = [&] {
      std::string s;
      for (int n = std::uniform_int_distribution<int>(0, 12)(rng); n > 0; --n)
        s.push_back(alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)]);
      return s;
    };
    const auto& [open, close] = forms[std::uniform_int_distribution<size_t>(0, forms.size() - 1)(rng)];
    std::string before = filler();
    // A field key must open its field; the other forms may stand anywhere.
    if (open == "P=") before += ';';
    std::string text = before + open + "Sekr1tValue" + close + filler();
    auto masked = myDebug::removeSensitiveContent(text);
    // Looks for the front part of the value only, so a partly masked one is found too. The
    // alphabet has no "S", so the filler cannot form the word by chance.
    ASSERT_EQ(masked.find("Sekr1t"), std::string::npos) << text << " -> " << masked;
  }
}
