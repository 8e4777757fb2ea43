// Real broadcast: the controller with its default transport (every interface, port 5978,
// 255.255.255.255) in a network namespace of its own, two devices in theirs, all on one bridge
// the test makes. Nothing leaves the test's namespaces.
#include <gtest/gtest.h>

#include "WcpFixture.h"
#include "peers/discovery/NetNamespaces.h"

using namespace tessara::peers;

TEST(WcpNamespace, DiscoveryAndACommandOverRealBroadcast) {
  NetNamespaces net(3);
  if (!net.available()) GTEST_SKIP() << "no network namespaces here: " << net.error();
  WcpLan lan;  // hosts the devices' sockets and their thread
  WcpDeviceConfig a, b;
  a.mac = "00:1A:2B:3C:4D:0A";
  a.ip = net.address(1);
  a.password = "pw-a";
  b.mac = "00:1A:2B:3C:4D:0B";
  b.ip = net.address(2);
  b.wcpVer = 1.0f;
  WcpDevicePeer* devA = nullptr;
  WcpDevicePeer* devB = nullptr;
  {
    NetNamespaces::Enter in(net, 1);
    ASSERT_TRUE(in.ok());
    devA = &lan.addDevice(a, "0.0.0.0", 5978);
  }
  {
    NetNamespaces::Enter in(net, 2);
    ASSERT_TRUE(in.ok());
    devB = &lan.addDevice(b, "0.0.0.0", 5978);
  }
  auto rec = std::make_shared<WcpRecorder>();
  std::shared_ptr<tessaraWCPController> ctl;
  {
    NetNamespaces::Enter in(net, 0);
    ASSERT_TRUE(in.ok());
    const auto t = tessaraWCPTransport::fromSettings();
    ASSERT_EQ(t.broadcastAddress, "255.255.255.255");
    ASSERT_EQ(t.bindPort, 5978);
    ctl = tessaraWCPController::initWithDelegate(rec, t);
    ASSERT_TRUE(ctl);
  }
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  auto settle = [&](size_t forA, size_t forB) {
    return loop.runUntil(
        [&] {
          return devA->datagramsHandled() >= forA && devB->datagramsHandled() >= forB &&
                 // The phone hears its own broadcasts as well.
                 ctl->receivedDatagramCount() >= devA->repliesSent() + devB->repliesSent() + ctl->sentDatagramCount();
        },
        std::chrono::seconds(10));
  };
  ASSERT_EQ(ctl->discovery(3, false, false, false, std::nullopt), 0);
  ASSERT_TRUE(settle(1, 1));
  loop.advanceSeconds(0.4);  // the second broadcast of a 3-second search
  ASSERT_TRUE(settle(2, 2));
  loop.advanceSeconds(2.6);
  ASSERT_EQ(rec->events.size(), 1u);
  const auto list = std::any_cast<WCPDeviceList>(rec->events[0].result);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(devA->requests()[0].fromHost, net.address(0));
  for (const auto& d : list) EXPECT_EQ(d->ip(), d->mac() == a.mac ? net.address(1) : net.address(2));

  // A signed command goes out as a broadcast too; only the device it names answers.
  const size_t bReplies = devB->repliesSent();
  ASSERT_EQ(ctl->getDeviceToken(a.mac, a.model, "pw-a"), 0);
  ASSERT_TRUE(settle(3, 3));
  ASSERT_EQ(rec->events.size(), 2u);
  EXPECT_EQ(rec->events[1].event, WCP_EVENT_DEVICE_TOKEN_SUCCESS);
  EXPECT_EQ(devB->repliesSent(), bReplies);
  ctl->disconnect();
  ctl.reset();
  loop.runUntilIdle();
  loop.useVirtualClock(false);
}
