// The worker's device information: the reply's pairs, the capability call, the direct tests they
// lead to, the retries, the give-up, the 90 s re-test and the 300 s refresh.
#include <gtest/gtest.h>

#include "RelayWorld.h"

namespace {

using namespace workertest;

TEST_F(WorkerTest, InformationReplyFillsTheRecordAndStartsTheDirectTests) {
  auto& local = device(3);
  auto& external = device(4);
  // The reply mixes the cases of the parser: a port of 0 (lhttp, upview) and an empty one (lhttps)
  // stand for the defaults 80, 5150 and 443, uphttp gives a real port, and the unknown key must do
  // no harm.
  const std::string reply = "mac=001122AABBCC&caps=3&intip=" + local.address() +
                            "&lhttp=0&lhttps=&extip=" + external.address() +
                            "&upview=0&unknown=7&uphttp=" + std::to_string(external.port());
  registerDevice(reply);
  ASSERT_EQ(user_->infos.size(), 1u);
  EXPECT_EQ(user_->infos[0].capability, 3);
  // The eight flags combine to 0x5FC0000, and with 0x30000 the expected value is 0x5FF0000. The
  // mask leaves out the low byte, which holds a failure code such as the 0x20 in
  // ThreeFailRepliesGiveTheDeviceUp.
  const int64_t bits = 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x800000 | 0x4000000 | 0x1000000;
  EXPECT_EQ(user_->infos[0].infoCode & 0xFFFFFF00, bits | 0x30000);
  const deviceInfo& d = *worker_->deviceInfoOf(kNo);
  EXPECT_EQ(d.mac, kMac);
  EXPECT_EQ(d.localHttpPort, 80u);
  EXPECT_EQ(d.localHttpsPort, 443u);
  EXPECT_EQ(d.externalLiveViewPort, 5150u);
  EXPECT_EQ(d.externalHttpPort, external.port());
  EXPECT_EQ(d.localShareHttpPort, 0u) << "an absent key leaves its field alone";
  EXPECT_EQ(d.externalHttpsPort, 0u);
  // Tests 1 and 2 (https: caps has 2) on the local address, 7 and 9 on the external one; the
  // external http port is the only one anything listens on.
  ASSERT_TRUE(directTestsDone());
  EXPECT_EQ(external.infoRequests(), 1u);
  EXPECT_EQ(conn().servcType[2], 1);
  EXPECT_EQ(conn().servcType[1], 0);
  // In a key such as "021" the first digit is the relay tunnel's index, the second the path (1
  // local, 2 external, 3 relay) and the third the service.
  EXPECT_EQ(conn().servcInfoDic->at("021"), (tunnelInfo{external.address(), external.port()}));
  EXPECT_TRUE(worker_->isRetesting());
  EXPECT_TRUE(worker_->isRefreshing());
}

TEST_F(WorkerTest, RegistrationRules) {
  EXPECT_EQ(worker_->addDevice("", kKey, signalling_->address()), -1);
  EXPECT_EQ(worker_->addDevice(kNo, "", signalling_->address()), -1);
  EXPECT_EQ(worker_->addDevice(kNo, kKey, ""), -1);
  // With this answer the device stays registered but gains no paths, so the checks below see the
  // record as registration itself leaves it.
  infoReply("FAIL");
  ASSERT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), 0);
  EXPECT_EQ(conn().errorCode, 0x100030000);
  EXPECT_TRUE(conn().servcInfoDic->empty());
  // A number can be registered only once. It must be deleted before it can be added again.
  EXPECT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), -1);
  EXPECT_EQ(worker_->delDevice("TS999999", false), -1);
  EXPECT_EQ(worker_->getTunnel("TS999999", 1, 20, false, 1), -1);
  EXPECT_EQ(worker_->stopRelay("TS999999"), -1);
  EXPECT_EQ(worker_->delDevice(kNo, false), 0);
  EXPECT_EQ(worker_->connInfoOf(kNo), nullptr);
  // The refresh timer ends with the last device.
  EXPECT_FALSE(worker_->isRefreshing());
}

TEST_F(WorkerTest, ThreeFailRepliesGiveTheDeviceUp) {
  infoReply("FAIL");
  ASSERT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), 0);
  ASSERT_TRUE(pump([&] { return !user_->infos.empty(); }, 10));
  EXPECT_EQ(signalling_->count("/tssmi.php"), 3u);
  EXPECT_EQ(user_->infos[0].capability, -2);
  EXPECT_EQ(user_->infos[0].infoCode & 0xFF, 0x20);
  EXPECT_EQ(worker_->connInfoOf(kNo), nullptr) << "must be registered again";
  // Another 5 s pass to show that giving up also stops the queries, and that the count of three
  // was not just a moment between two tries.
  advance(5);
  EXPECT_EQ(signalling_->count("/tssmi.php"), 3u);
}

// A 503 is a transport failure and not a FAIL reply. It is allowed one query more: four instead of
// three.
TEST_F(WorkerTest, TransportFailuresGiveUpAfterFour) {
  signalling_->setStanding("/tssmi.php", kNo, {.body = "", .status = 503});
  ASSERT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), 0);
  ASSERT_TRUE(pump([&] { return !user_->infos.empty(); }, 15));
  EXPECT_EQ(signalling_->count("/tssmi.php"), 4u);
  EXPECT_EQ(user_->infos[0].capability, -2);
}

TEST_F(WorkerTest, WithoutALocalAddressTheDeviceIsAskedFiveTimes) {
  auto& external = device(4);
  infoReply("mac=001122AABBCC&caps=0&extip=" + external.address() + "&uphttp=" + std::to_string(external.port()));
  ASSERT_EQ(worker_->addDevice(kNo, kKey, signalling_->address()), 0);
  // Each address-less reply is counted; the next query follows 3 s after it was read.
  auto repliesRead = [&](uint64_t n) { return workerWaitFor([&] { return worker_->deviceInfoOf(kNo)->errorTimes == n; }); };
  ASSERT_TRUE(repliesRead(1));
  for (size_t n = 2; n <= 5; ++n) {
    // 2.9 s must bring no query, and the 0.3 s of the pump below then cross the 3 s mark.
    advance(2.9);
    EXPECT_EQ(signalling_->count("/tssmi.php"), n - 1);
    EXPECT_TRUE(user_->infos.empty());
    ASSERT_TRUE(pump([&] { return signalling_->count("/tssmi.php") == n; }, 0.3)) << n;
    // The fifth reply ends the asking. The device is then reported with what is known, so the loop
    // does not wait for the counter again.
    if (n < 5) {
      ASSERT_TRUE(repliesRead(n));
    }
  }
  ASSERT_TRUE(workerWaitFor([&] { return !user_->infos.empty(); }));
  // The capability is the reply's caps value, 0, and not the -2 of a device that was given up.
  EXPECT_EQ(user_->infos[0].capability, 0);
  ASSERT_TRUE(directTestsDone());
  EXPECT_EQ(external.infoRequests(), 1u) << "tested on its external address only";
  EXPECT_EQ(conn().servcType[2], 1);
}

TEST_F(WorkerTest, RetestEveryNinetySecondsRefreshEveryThreeHundred) {
  auto& local = device(3);
  registerDevice("mac=001122AABBCC&caps=0&intip=" + local.address() + "&lhttp=" + std::to_string(local.port()));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(local.infoRequests(), 1u);
  ASSERT_EQ(signalling_->count("/tssmi.php"), 1u);
  // A second reply runs the tests again but tells the user nothing new.
  advance(89.8, 0.5);
  EXPECT_EQ(local.infoRequests(), 1u);
  // 89.8 + 0.4 = 90.2 s, just past the first re-test. The next 90 s lead past the second one at
  // 180 s.
  advance(0.4);
  ASSERT_TRUE(workerWaitFor([&] { return local.infoRequests() == 2; }));
  ASSERT_TRUE(directTestsDone());
  EXPECT_EQ(conn().servcType[1], 1);
  advance(90, 0.5);  // 180 s
  ASSERT_TRUE(workerWaitFor([&] { return local.infoRequests() == 3; }));
  ASSERT_TRUE(directTestsDone());
  advance(119.6, 0.5);  // 299.6 s
  EXPECT_EQ(signalling_->count("/tssmi.php"), 1u);
  advance(0.6);
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmi.php") == 2; }));
  // The refreshed information runs the direct tests once more; no second capability call.
  ASSERT_TRUE(workerWaitFor([&] { return local.infoRequests() == 5; }));  // 270 s re-test and the refresh
  // Five requests in all: the first test, the re-tests at 90, 180 and 270 s, and the one after the
  // refresh at 300 s. The user still has only the first report.
  EXPECT_EQ(user_->infos.size(), 1u);
}

}  // namespace
