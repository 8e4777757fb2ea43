// The main of every test program: each program and each test gets a data directory of its own,
// removed afterwards, and the calling thread is the main run loop's thread.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/Sanitizers.h"
#include "support/TestHome.h"

namespace {

// A test program runs a whole suite in one process: each test still starts on a data directory of
// its own (stores, keychain, user defaults), as if it ran alone.
class FreshHomePerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    home_.reset();
    home_ = std::make_unique<tessara::testing::TestHome>();
  }
  void OnTestProgramEnd(const testing::UnitTest&) override { home_.reset(); }

 private:
  std::unique_ptr<tessara::testing::TestHome> home_;
};

}  // namespace

#if TESSARA_TEST_TSAN
// OpenAL Soft hands its events to a thread of its own through a ring buffer whose indices are
// atomics, in a library not built for ThreadSanitizer: it sees the copies into and out of the buffer
// and not what orders them, and reported a race between the two once in many runs. A report with
// one of the library's frames is the library's.
extern "C" const char* __tsan_default_suppressions() { return "race:libopenal.so\n"; }
#endif

int main(int argc, char** argv) {
  // A peer that closes mid-write must give an error code, not kill the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // No test opens a real sound device: OpenAL Soft uses its null output (tests that listen render
  // through the loopback device, which needs none).
  setenv("ALSOFT_DRIVERS", "null", 0);
  testing::InitGoogleMock(&argc, argv);
  tessara::testing::TestHome home;
  testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
  platform::RunLoop::main().bindToCurrentThread();
  return RUN_ALL_TESTS();
}
