#pragma once
// Cloud recording tests: the module against the simulated cloud over HTTPS on loopback, its cache
// a real SQLite file under a fresh TESSARA_HOME, "now" injected.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "peers/cloud/CloudPeer.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"
#include "tessaraDuduvEDIModule.h"

namespace cloudtest {

using Module = tessaraDuduvEDIModule;
constexpr double kDay = Module::kOneDayMs;
// A fixed "now": 2026-12-10 00:00:00 UTC.
constexpr double kNow = 1765324800000.0;

class CloudTest : public ::testing::Test {
 protected:
  tessara::testing::TestHome home;
  tessara::peers::CloudPeer cloud;
  std::shared_ptr<Module> module;
  std::atomic<double> now{kNow};

  void SetUp() override {
    module = Module::init();
    module->setAccess_token(cloud.token());
    module->setSite(cloud.site(true));
    platform::net::TlsPolicy tls;
    tls.caFile = cloud.caFile().string();
    module->setTlsPolicy(tls);
    module->setClock([this] { return now.load(); });
  }
  void TearDown() override {
    module->stop();
    module.reset();
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<deviceDBInfo> device(const std::string& no) {
    auto d = std::make_shared<deviceDBInfo>();
    d->tessaraID = no;
    return d;
  }
  size_t count(const std::string& sql) {
    auto rows = module->sql()->find(sql);
    return rows.empty() ? 0 : std::stoull(rows[0].begin()->second);
  }
};

}  // namespace cloudtest
