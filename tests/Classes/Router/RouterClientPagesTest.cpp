// The phone's client list and client page against the simulated router: sections and pictures,
// hint rows, the visit log under the router's letter case, block choices filed for the next apply
// and read back from the router after its restart, the pull that keeps choices, and the own device.
#include <gtest/gtest.h>

#include <cctype>

#include "Classes/Router/ClientTableViewCell.h"
#include "Classes/Router/ClientTableViewController.h"
#include "Classes/Router/RouterPages.h"
#include "Classes/Router/VisitedHistory.h"
#include "RouterPhoneFixture.h"

using platform::Value;
using platform::localizedString;

namespace {

constexpr const char* kLaptop = "A4:5E:60:01:02:03";
constexpr const char* kPrinter = "00:11:22:33:44:55";

class RouterClientsTest : public RouterPhoneTest {
 protected:
  void SetUp() override {
    RouterPhoneTest::SetUp();
    registerRouterPages();
  }
  std::shared_ptr<ClientTableViewController> openClients() {
    platform::ui::testing::Driver driver(window);
    driver.selectRow(gate->table(), {0, 0});
    settle();
    return std::dynamic_pointer_cast<ClientTableViewController>(top());
  }
  // The row of a client in its section.
  static std::optional<platform::ui::IndexPath> rowOf(ClientTableViewController& page, const std::string& mac) {
    for (int64_t s = 0; s < 3; ++s)
      for (int64_t r = 0; r < page.clientCount(s); ++r)
        if (platform::stringValue(*page.clientAt(s, r), "mac") == mac) return platform::ui::IndexPath{s, r};
    return std::nullopt;
  }
  std::shared_ptr<VisitedHistory> openClient(ClientTableViewController& page, const std::string& mac) {
    auto ip = rowOf(page, mac);
    if (!ip) return nullptr;
    platform::ui::testing::Driver driver(window);
    driver.selectRow(page.table(), *ip);
    settle();
    // The visit log's read covers the page until the router answered it.
    if (!waitFor([&] { return hub->iProgressHUDStackCount() == 0; })) return nullptr;
    settle();
    return std::dynamic_pointer_cast<VisitedHistory>(top());
  }
  Value* poolClient(const std::string& mac) {
    for (auto& c : gate->pool()->connDictionary)
      if (platform::stringValue(c, "mac") == mac) return &c;
    return nullptr;
  }
  std::string iconOf(ClientTableViewController& page, const std::string& mac) {
    auto ip = rowOf(page, mac);
    auto cell = std::dynamic_pointer_cast<ClientTableViewCell>(page.cellForRowAtIndexPath(*page.table(), *ip));
    auto image = cell ? cell->iconImageView()->image() : nullptr;
    return image ? image->name() : std::string();
  }
};

TEST_F(RouterClientsTest, SectionsFollowTheRoutersGroupsWithPicturesByChoice) {
  startRouter();
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), localizedString("ROUTERSTATUSVC_SECTION_CONNECTION_LIST"));
  // Laptop and television; the unwelcome device; the printer (also an address-server client),
  // the inactive console entry and the access list entry.
  EXPECT_EQ(page->clientCount(0), 2);
  EXPECT_EQ(page->clientCount(1), 1);
  EXPECT_EQ(page->clientCount(2), 3);
  EXPECT_EQ(rowOf(*page, kPrinter)->section, 2);
  EXPECT_EQ(iconOf(*page, kLaptop), "connectedlist_pcalive");
  EXPECT_EQ(iconOf(*page, "DE:AD:BE:EF:00:01"), "connectedList_pcsuspect");
  EXPECT_EQ(iconOf(*page, kPrinter), "connectedlist_pcdead");
  EXPECT_EQ(platform::stringValue(*poolClient("66:77:88:99:AA:BB"), "enable"), "0");
  auto cell = std::dynamic_pointer_cast<ClientTableViewCell>(page->cellForRowAtIndexPath(*page->table(), *rowOf(*page, "C0:FF:EE:00:00:01")));
  EXPECT_EQ(cell->clientDetail()->text(), " / C0:FF:EE:00:00:01");
  EXPECT_TRUE(cell->blockButton()->isHidden());
}

// Counts the table's reloads made by the page's own appearance handling.
class CountingClientList : public ClientTableViewController {
 public:
  void viewWillAppear(bool animated) override {
    const int before = table()->reloadCount();
    ClientTableViewController::viewWillAppear(animated);
    appearanceReloads.push_back(table()->reloadCount() - before);
  }
  std::vector<int> appearanceReloads;
};

TEST_F(RouterClientsTest, TheFirstShowingDoesNotReloadAndTheReturnFromAClientDoes) {
  startRouter();
  openGate();
  auto page = std::make_shared<CountingClientList>();
  page->setPageArguments(Value{{"korvono", kNo}, {"bNeedUpdate", true}});
  page->setRouterPool(gate->pool(), kNo);
  nav->pushViewController(page, false);
  settle();
  ASSERT_EQ(top(), page);
  ASSERT_TRUE(openClient(*page, kLaptop));
  back();
  ASSERT_EQ(top(), page);
  EXPECT_EQ(page->appearanceReloads, (std::vector<int>{0, 1}));
}

TEST_F(RouterClientsTest, AnEmptyRouterShowsThreeInertHintRows) {
  startRouter();
  auto state = peer->state();
  state.clients.clear();
  state.macFilter.clear();
  state.acl.clear();
  state.suspectRecords.clear();
  peer->setState(state);
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  for (int64_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(page->table()->numberOfRowsInSection(s), 1);
    EXPECT_TRUE(driver.findByTestId("client-hint-" + std::to_string(s)));
    driver.selectRow(page->table(), {s, 0});
    settle();
    EXPECT_EQ(top(), page);
  }
}

TEST_F(RouterClientsTest, ABlockChoiceIsFiledKeptByAPullAndReadBackAfterTheRestart) {
  startRouter();
  // A name with form characters must reach the router as one value.
  auto state = peer->state();
  state.clients[0].hostName = "x&macFltMode=0";
  peer->setState(state);
  hub->readyToModify();
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  auto client = openClient(*page, kLaptop);
  ASSERT_TRUE(client);
  // The router logs the laptop in lower case.
  ASSERT_TRUE(waitFor([&] { return client->records().size() == 2; }));
  EXPECT_EQ(client->records()[0]["dns"], "www.example.com");
  EXPECT_EQ(client->blockButton()->currentTitle(), localizedString("ROUTERDEVICEVC_CELL_BLOCK"));
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(client->blockButton()));
  settle();
  ASSERT_EQ(top(), page);
  EXPECT_EQ((*poolClient(kLaptop))["new_block"], "1");
  EXPECT_EQ(rowOf(*page, kLaptop)->section, 0);  // the section stays the router's
  EXPECT_EQ(iconOf(*page, kLaptop), "connectedlist_pcdead");
  // Both lists wait: the one-time notice shows once.
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), ClientTableViewController::kTagNotice);
  answerNotice();
  const auto& post = gate->pool()->postCGIDictionary;
  ASSERT_TRUE(post.contains("macfilter") && post.contains("aclfilter"));
  // A pull reads the lists again: the choice stays and the header stops loading.
  ASSERT_TRUE(driver.pullToRefresh(page->table()));
  EXPECT_TRUE(page->isReloading());
  ASSERT_TRUE(waitFor([&] { return !page->isReloading(); }));
  EXPECT_FALSE(page->refreshHeader()->isRefreshing());
  EXPECT_EQ((*poolClient(kLaptop))["new_block"], "1");
  EXPECT_EQ(iconOf(*page, kLaptop), "connectedlist_pcdead");
  EXPECT_FALSE(driver.hasAlert());
  back();
  ASSERT_EQ(top(), gate);
  answerNotice();
  ASSERT_TRUE(gate->panel()->isShow());
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  // Each list keeps the router's entries, their states and its mode; only the laptop is added.
  const auto after = peer->state();
  EXPECT_EQ(after.macFilterEnable, "2");
  EXPECT_EQ(after.aclMode, "1");
  ASSERT_EQ(after.macFilter.size(), 3u);
  EXPECT_EQ(after.macFilter[0].mac, kPrinter);
  EXPECT_EQ(after.macFilter[0].enable, "1");
  EXPECT_EQ(after.macFilter[1].mac, "66:77:88:99:AA:BB");
  EXPECT_EQ(after.macFilter[1].enable, "0");  // inactive stays inactive
  EXPECT_EQ(after.macFilter[2].mac, kLaptop);
  EXPECT_EQ(after.macFilter[2].enable, "1");
  EXPECT_EQ(after.macFilter[2].hostName, "x&macFltMode=0");
  ASSERT_EQ(after.acl.size(), 2u);
  EXPECT_EQ(after.acl[0].mac, "C0:FF:EE:00:00:01");
  EXPECT_EQ(after.acl[0].enable, "1");
  EXPECT_EQ(after.acl[1].mac, kLaptop);
  EXPECT_EQ(after.acl[1].enable, "1");
}

TEST_F(RouterClientsTest, UndoRemovesBothListsAndUnblockingAllFilesModeOnlyForms) {
  startRouter();
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  for (bool block : {true, false}) {
    auto client = openClient(*page, kLaptop);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->blockButton()->currentTitle(),
              localizedString(block ? "ROUTERDEVICEVC_CELL_BLOCK" : "ROUTERDEVICEVC_CELL_UNBLOCK"));
    ASSERT_TRUE(driver.tap(client->blockButton()));
    settle();
  }
  EXPECT_FALSE(gate->pool()->postCGIDictionary.contains("macfilter"));
  EXPECT_FALSE(gate->pool()->postCGIDictionary.contains("aclfilter"));
  for (const char* mac : {kPrinter, "66:77:88:99:AA:BB", "C0:FF:EE:00:00:01"}) {
    auto client = openClient(*page, mac);
    ASSERT_TRUE(client);
    ASSERT_TRUE(driver.tap(client->blockButton()));
    settle();
  }
  EXPECT_EQ(gate->pool()->postCGIDictionary["macfilter"], (Value{{"macFltMode", "2"}}));
  EXPECT_EQ(gate->pool()->postCGIDictionary["aclfilter"], (Value{{"mode", "1"}}));
  EXPECT_EQ(iconOf(*page, kPrinter), "connectedlist_pcalive");
}

TEST_F(RouterClientsTest, AClientWithoutVisitsShowsTheHintAndAFailedLogPopsAfterTwoSeconds) {
  startRouter();
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  auto client = openClient(*page, kPrinter);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->blockButton()->currentTitle(), localizedString("ROUTERDEVICEVC_CELL_UNBLOCK"));
  ASSERT_TRUE(waitFor([&] { return hub->iProgressHUDStackCount() == 0; }));
  settle();
  platform::ui::testing::Driver driver(window);
  EXPECT_TRUE(client->records().empty());
  EXPECT_TRUE(driver.findByTestId("visit-none"));
  // The hub's answer after its error mark of a failed read.
  RouterResponseData failed;
  failed.event = 0x104;
  failed.data = int64_t{3};
  client->onRouterDidReceiveData(failed);
  advance(1.9);
  EXPECT_EQ(top(), client);
  advance(0.2);
  settle();
  EXPECT_EQ(top(), page);
  // Any other answer ends a pull as well.
  ASSERT_TRUE(driver.pullToRefresh(page->table()));
  RouterResponseData other;
  other.event = 0x101;
  page->onRouterDidReceiveData(other);
  EXPECT_FALSE(page->isReloading());
  EXPECT_FALSE(page->refreshHeader()->isRefreshing());
}

TEST_F(RouterClientsTest, ThePhoneNeverOffersToBlockItself) {
  const struct {
    const char* name;
    const char* ip;
    const char* mac;
    bool offered;
  } cases[] = {
      {"IP and MAC", "192.168.0.23", kLaptop, false},
      {"letter case", "192.168.0.23", "a4:5e:60:01:02:03", false},
      {"MAC only", "192.168.0.99", kLaptop, true},
      {"IP only", "192.168.0.23", "A4:5E:60:01:02:04", true},
  };
  hub->setNetworkInterfaceInfo(Value::array(
      {Value{{"NetworkInterfaceInfo_Name", "wlan0"}, {"NetworkInterfaceInfo_Ip", "192.168.0.23"},
             {"NetworkInterfaceInfo_Mac", kLaptop}}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = std::make_shared<VisitedHistory>();
    page->setIpaddr(c.ip);
    page->setDeviceMAC(c.mac);
    page->view();
    EXPECT_EQ(page->heightForFooterInSection(*page->table(), 0), c.offered ? 60 : 0);
    EXPECT_EQ(page->viewForFooterInSection(*page->table(), 0) == nullptr ||
                  page->viewForFooterInSection(*page->table(), 0)->subviews().empty(),
              !c.offered);
  }
}

// A refusal after the client pages read last still reaches the main page that applied: the
// choice stays filed, its panel and Back come back, the router's lists are as they were.
TEST_F(RouterClientsTest, ARefusedBlockKeepsTheChoiceOnTheMainPage) {
  startRouter();
  const auto before = peer->state();
  openGate();
  auto page = openClients();
  ASSERT_TRUE(page);
  auto client = openClient(*page, kLaptop);
  ASSERT_TRUE(client);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(client->blockButton()));
  settle();
  answerNotice();
  for (int i = 0; i < 3 && top() != gate; ++i) back();
  answerNotice();
  ASSERT_EQ(top(), gate);
  peer->answerWith("/goform/form_macfilter", tessara::peers::RouterPeer::Fault::HttpError, 1);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  settle();
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_REFUSED"));
  EXPECT_FALSE(gate->isApplying());
  EXPECT_TRUE(gate->backButton()->isEnabled());
  EXPECT_TRUE(gate->panel()->isShow());
  EXPECT_TRUE(gate->pool()->postCGIDictionary.contains("macfilter"));
  EXPECT_EQ((*poolClient(kLaptop))["new_block"], "1");
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_EQ(peer->state().macFilter.size(), before.macFilter.size());
}

// Blocking or unblocking one client on the phone writes back each of the router's lists as it
// holds them (every other entry, its state and its mode) with only that client changed: with the
// list switched off, in each mode, and with the mode listed after the entries.
struct BlockCase {
  const char* filterMode;
  const char* aclMode;
  bool modesAfterEntries;
  bool block;  // block the laptop, or unblock the printer (a filter entry held active)
};

class RouterBlockModesTest : public RouterClientsTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(RouterBlockModesTest, OnlyTheChosenClientChangesInEitherList) {
  const BlockCase& k = GetParam();
  startRouter();
  auto state = peer->state();
  state.macFilterEnable = k.filterMode;
  state.aclMode = k.aclMode;
  state.modesAfterEntries = k.modesAfterEntries;
  peer->setState(state);
  const auto before = peer->state();
  openGate();
  const char* mac = k.block ? kLaptop : kPrinter;
  // A filter that is off blocks nobody: its entries do not show as blocked (and a client shown
  // unblocked can only be blocked).
  const bool filterOn = std::string(k.filterMode) == "2";
  EXPECT_EQ(platform::stringValue(*poolClient(kPrinter), "new_block"), filterOn ? "1" : "0");
  if (!k.block && !filterOn) return;
  auto page = openClients();
  ASSERT_TRUE(page);
  auto client = openClient(*page, mac);
  ASSERT_TRUE(client);
  platform::ui::testing::Driver driver(window);
  EXPECT_EQ(client->blockButton()->currentTitle(),
            localizedString(k.block ? "ROUTERDEVICEVC_CELL_BLOCK" : "ROUTERDEVICEVC_CELL_UNBLOCK"));
  ASSERT_TRUE(driver.tap(client->blockButton()));
  settle();
  answerNotice();
  for (int i = 0; i < 3 && top() != gate; ++i) back();
  answerNotice();
  ASSERT_EQ(top(), gate);
  ASSERT_TRUE(gate->panel()->isShow());
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  const auto after = peer->state();
  EXPECT_EQ(after.macFilterEnable, k.filterMode);
  EXPECT_EQ(after.aclMode, k.aclMode);
  // The router's own letter case of an address it gets back may change; the address may not.
  using Entries = std::vector<std::pair<std::string, std::string>>;
  Entries expectFilter, gotFilter, expectAcl, gotAcl;
  auto upper = [](std::string t) {
    for (auto& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return t;
  };
  for (const auto& e : before.macFilter)
    if (k.block || e.mac != kPrinter) expectFilter.emplace_back(upper(e.mac), e.enable);
  if (k.block) expectFilter.emplace_back(kLaptop, "1");
  for (const auto& e : after.macFilter) gotFilter.emplace_back(upper(e.mac), e.enable);
  EXPECT_EQ(gotFilter, expectFilter);
  for (const auto& e : before.acl) expectAcl.emplace_back(upper(e.mac), e.enable);
  if (k.block) expectAcl.emplace_back(kLaptop, "1");
  for (const auto& e : after.acl) gotAcl.emplace_back(upper(e.mac), e.enable);
  EXPECT_EQ(gotAcl, expectAcl);
}

INSTANTIATE_TEST_SUITE_P(Modes, RouterBlockModesTest,
                         ::testing::Values(BlockCase{"0", "0", false, true}, BlockCase{"1", "1", false, true},
                                           BlockCase{"2", "2", false, true}, BlockCase{"2", "1", true, true},
                                           BlockCase{"0", "2", true, true}, BlockCase{"2", "0", false, false},
                                           BlockCase{"2", "1", false, false}, BlockCase{"2", "2", true, false},
                                           BlockCase{"0", "1", false, false}));

}  // namespace
