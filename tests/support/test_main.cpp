// The main of every test program: each program (and, under CTest, each test) gets a data directory
// of its own, removed afterwards, and the calling thread is the main run loop's thread.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

int main(int argc, char** argv) {
  // A peer that closes mid-write must give an error code, not kill the test program.
  std::signal(SIGPIPE, SIG_IGN);
  // No test opens a real sound device: OpenAL Soft uses its null output (tests that listen render
  // through the loopback device, which needs none).
  setenv("ALSOFT_DRIVERS", "null", 0);
  testing::InitGoogleMock(&argc, argv);
  tessara::testing::TestHome home;
  platform::RunLoop::main().bindToCurrentThread();
  return RUN_ALL_TESTS();
}
