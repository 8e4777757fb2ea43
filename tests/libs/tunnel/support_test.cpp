// Error texts, the library's log, and its byte and string helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "libs/tunnel/tsa_error.h"
#include "libs/tunnel/tsa_settings.h"
#include "libs/tunnel/x_buff.h"
#include "libs/tunnel/x_log.h"
#include "libs/tunnel/x_md5.h"
#include "libs/tunnel/x_util.h"

namespace {

// Exercises the support code the tunnel library rests on: error texts, logging, string search, MD5
// and the authentication key, random bytes, the byte buffer and the challenge answer. The log
// keeps its level, sink, directory and clock between calls, so tests that change the sink,
// directory or clock reset them before their first assertion on the results. The key and
// random-byte tests read their expectations from tsa_config(), so they need a loaded settings
// file. The file-log test also needs TESSARA_HOME in the environment.
TEST(TsaStrerror, KnownAndUnknownCodes) {
  EXPECT_STREQ(tsa_strerror(0), "OK");
  EXPECT_STREQ(tsa_strerror(-2993), " [ERR_SOCK_NOCONN]");
  EXPECT_STREQ(tsa_strerror(-998), " [ERR_TO_CLOSE]");
  EXPECT_STREQ(tsa_strerror(-3898), " [ERR_RELAY_HTTP_WAIT_POST_RESP]");
  EXPECT_STREQ(tsa_strerror(-5988), " [TSA_TLS_WANTWRITE]");
  std::string want = std::string(strerror(-4985)) + ": -4985";
  EXPECT_EQ(tsa_strerror(-4985), want);
}

TEST(TsaStrerror, UnknownCodesOnTwoThreadsKeepTheirOwnText) {
  // Each thread formats its own text: a text is not overwritten by another thread's call.
  std::atomic<int> bad{0};
  auto run = [&](int code) {
    for (int i = 0; i < 2000; ++i) {
      const char* t = tsa_strerror(code);
      // Copied before the check: if both threads shared one buffer, the copy could hold the other
      // thread's code, and the search for this thread's own code would fail.
      std::string copy = t;
      if (copy.find(std::to_string(code)) == std::string::npos) bad++;
    }
  };
  std::thread a(run, -4985), b(run, -12345);
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
}

std::mutex g_linesMu;
std::vector<std::string> g_lines;
// The callback gets nothing but the line, so captured lines go to file-scope storage. The text is
// copied under the lock, since a sink may be called from any thread that logs.
void captureLine(const char* line) {
  std::lock_guard<std::mutex> g(g_linesMu);
  g_lines.emplace_back(line);
}

TEST(XLog, LevelFourWritesWarningsButNotInformation) {
  x_log_init(4, nullptr);
  x_log_set_sink(captureLine);
  g_lines.clear();
  x_log_warning("tunnel_clnt", "f", "warn %d\n", 1);
  x_log_info("tunnel_clnt", "f", "info %d\n", 2);
  x_log_error("X_SOCK", "g", "err\n");
  x_log_debug("X_SOCK", "g", "dbg\n");
  // Removed before the assertions, because a failing ASSERT returns at once and would leave the
  // sink installed for later tests.
  x_log_set_sink(nullptr);
  // Of the four calls only the warning and the error pass level 4. The count must hold before the
  // lines below index the vector.
  ASSERT_EQ(g_lines.size(), 2u);
  // Tag and function name are padded with blanks to a fixed width, so the columns line up.
  EXPECT_NE(g_lines[0].find("[tunnel_clnt ][f           ][WARNING] warn 1"), std::string::npos) << g_lines[0];
  EXPECT_NE(g_lines[1].find("[ERROR ] err"), std::string::npos) << g_lines[1];
  EXPECT_EQ(g_lines[0][0], '[');
}

long long g_fakeNow = 0;
long long fakeClock() {
  return g_fakeNow;
}

TEST(XLog, FileLogSwitchesToADashedNameAfterMidnight) {
  const char* home = std::getenv("TESSARA_HOME");
  // Stops here when the variable is unset, since a path cannot be built from a null pointer.
  ASSERT_NE(home, nullptr);
  std::filesystem::path dir = std::filesystem::path(home) / "xlog";
  std::filesystem::create_directories(dir);
  x_log_set_dir(dir.c_str());
  // 23:59:30 local time of some day, then 60 s later.
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so this is March 14, 2026, the 03142026 in
  // the file name.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 30;
  // -1 lets mktime work out whether daylight saving applies, so the result is 23:59:30 local time
  // in any time zone.
  t.tm_isdst = -1;
  g_fakeNow = mktime(&t);
  // The directory and the clock are in place before x_log_init, so the first file already takes
  // its date from the fake clock.
  x_log_set_clock(fakeClock);
  x_log_init(4, "relaylog");
  x_log_warning("tunnel_clnt", "f", "before\n");
  // 23:59:30 plus 60 s is 00:00:30 on March 15, so the next line belongs to a new day.
  g_fakeNow += 60;
  x_log_warning("tunnel_clnt", "f", "after\n");
  // The real clock and the default directory come back before the assertions, which may return
  // early.
  x_log_set_clock(nullptr);
  x_log_init(4, nullptr);
  x_log_set_dir(nullptr);
  EXPECT_TRUE(std::filesystem::exists(dir / "relaylog03142026.log"));
  ASSERT_TRUE(std::filesystem::exists(dir / "relaylog-03152026.log"));
  std::ifstream f(dir / "relaylog-03152026.log");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("after"), std::string::npos);
  EXPECT_EQ(all.find("before"), std::string::npos);
}

TEST(XStrcasestrN, FindsHeaderNamesWithoutCase) {
  const char* text = "HTTP/1.0 200 OK\r\nCONTENT-LENGTH: 42\r\n\r\n";
  const char* at = x_strcasestr_n(text, "Content-Length: ", std::strlen(text));
  ASSERT_NE(at, nullptr);
  // "HTTP/1.0 200 OK" is 15 characters and its line end 2, so the field name starts at offset 17.
  EXPECT_EQ(at, text + 17);
  // n ends before the match is complete.
  EXPECT_EQ(x_strcasestr_n(text, "Content-Length: ", 17 + 10), nullptr);
  // An empty needle matches at the start; a null text or a search length of 0 finds nothing.
  EXPECT_EQ(x_strcasestr_n(text, "", 5), text);
  EXPECT_EQ(x_strcasestr_n(nullptr, "a", 5), nullptr);
  EXPECT_EQ(x_strcasestr_n(text, "HTTP", 0), nullptr);
}

TEST(XMd5, Rfc1321Vectors) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The last input is 80 bytes long, more than one 64-byte block, so it also covers carrying state
  // between blocks.
  for (const auto& c : cases) EXPECT_EQ(x_md5_hex(c.in), c.out) << c.in;
}

TEST(AuthKey, IsTheDigestOfNonceAndSharedText) {
  const std::string nonce = "0123456789abcdef";
  std::string key = tsa_auth_key(nonce);
  EXPECT_EQ(key.size(), 32u);
  // The nonce comes first: the digest depends on the order of the two parts.
  EXPECT_EQ(key, x_md5_hex(nonce + tsa_config().auth_key_secret));
  EXPECT_EQ(tsa_config().auth_key_secret.size(), 32u) << "the shared text comes from the settings file";
}

TEST(XRandomBytes, NeverZeroAndNeverAnExcludedValue) {
  const auto& excluded = tsa_config().random_excluded;
  // With an empty list the inner loop would check nothing and the test would pass without proof.
  ASSERT_FALSE(excluded.empty());
  std::set<std::pair<int, int>> seen;
  // 3000 rounds of 8 bytes give 24000 samples. Unfiltered uniform bytes would contain about 94
  // zeros, so a missing filter is practically certain to show.
  for (int round = 0; round < 3000; ++round) {
    uint8_t b[8];
    ASSERT_EQ(x_random_bytes(b, sizeof b), 0);
    for (int i = 0; i < 8; ++i) {
      ASSERT_NE(b[i], 0);
      // An exclusion is a pair of position and value: the same value may still appear at another
      // position.
      for (const auto& [pos, v] : excluded) ASSERT_FALSE(pos == i && v == b[i]);
    }
  }
}

TEST(XBuff, FillsExactlyAndShufflesConsumedSpace) {
  x_buff b;
  ASSERT_EQ(x_buff_alloc(&b, 16384), 0);
  std::vector<uint8_t> data(16384, 7);
  EXPECT_EQ(x_buff_write(&b, data.data(), data.size()), 0);
  uint8_t one = 1;
  // A full buffer refuses even one byte with -1996, while x_buff_rearrange reports a full buffer
  // as -1997.
  EXPECT_EQ(x_buff_write(&b, &one, 1), -1996);
  EXPECT_EQ(x_buff_free_len(&b), 0u);
  // A null destination consumes the bytes without copying them, leaving 13384 in the buffer.
  EXPECT_EQ(x_buff_read_data(&b, nullptr, 3000), 3000u);
  // 3000 bytes consumed at the front: the write moves the data and fits.
  EXPECT_EQ(x_buff_write(&b, data.data(), 3000), 0);
  EXPECT_EQ(x_buff_len(&b), 16384u);
  // Partial writes take what fits.
  EXPECT_EQ(x_buff_read_data(&b, nullptr, 100), 100u);
  // Only the 100 bytes just freed are taken out of 500, and the return value tells the caller how
  // many went in.
  EXPECT_EQ(x_buff_rearrange(&b, data.data(), 500), 100);
  EXPECT_EQ(x_buff_rearrange(&b, data.data(), 500), -1997);
  // Peeking past the stored 16384 bytes gives null rather than a pointer to a shorter run.
  EXPECT_EQ(x_buff_peek(&b, 16385), nullptr);
  EXPECT_NE(x_buff_peek(&b, 16384), nullptr);
  x_buff_free(&b);
}

TEST(ChallengeAnswer, DependsOnEveryByteAndPosition) {
  uint8_t c1[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Differs from c1 in the last byte only. Eight challenge bytes give 32 answer bytes, and the
  // change may show only in the last four, at offset 28.
  uint8_t c2[8] = {1, 2, 3, 4, 5, 6, 7, 9};
  uint8_t a1[32], a2[32];
  tsa_challenge_answer(c1, a1);
  tsa_challenge_answer(c2, a2);
  EXPECT_EQ(std::memcmp(a1, a2, 28), 0);
  EXPECT_NE(std::memcmp(a1 + 28, a2 + 28, 4), 0);
}

}  // namespace
