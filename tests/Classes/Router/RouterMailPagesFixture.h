#pragma once
// The phone's remote access, notification and e-mail pages over the real hub and router client
// against the simulated router, entered from the router main page; the signed-in account is
// stored so that the router's mails have a receiver.
#include <optional>

#include "Classes/Router/EmailSettingView.h"
#include "Classes/Router/EventNotificationView.h"
#include "Classes/Router/InternetView.h"
#include "Classes/Router/RouterPages.h"
#include "Classes/Utility/NSStringEncode.h"
#include "RouterPhoneFixture.h"
#include "libs/tessaraRouterModule/RouterPageParser.h"
#include "peers/router/RouterPages.h"
#include "platform/foundation/UserDefaults.h"

class RouterMailPagesTest : public RouterPhoneTest {
 protected:
  static constexpr const char* kReceiver = "me@example.org";
  void SetUp() override {
    RouterPhoneTest::SetUp();
    registerRouterPages();
    platform::UserDefaults::standard().setObject("username", *nsstring::encString(kReceiver));
  }
  // Starts the router with its state changed first.
  void startWith(const std::function<void(tessara::peers::router::RouterState&)>& change) {
    startRouter();
    auto s = peer->state();
    change(s);
    peer->setState(s);
  }
  std::optional<int64_t> rowTitled(const char* key) const {
    for (int64_t r = 0; r < gate->rowCount(); ++r)
      if (gate->rowTitle(r) == platform::localizedString(key)) return r;
    return std::nullopt;
  }
  template <typename Page>
  std::shared_ptr<Page> openRow(const char* key) {
    auto row = rowTitled(key);
    if (!row) return nullptr;
    platform::ui::testing::Driver driver(window);
    driver.selectRow(gate->table(), {0, *row});
    settle();
    return std::dynamic_pointer_cast<Page>(top());
  }
  std::shared_ptr<InternetView> openInternet() { return openRow<InternetView>("ROUTERDEVICEVC_INTERNET"); }
  std::shared_ptr<EventNotificationView> openNotify() {
    return openRow<EventNotificationView>("ROUTERDEVICEVC_EMAIL_NOTIFICATION");
  }
  std::shared_ptr<EmailSettingView> openEmail(EventNotificationView& notify) {
    platform::ui::testing::Driver driver(window);
    driver.selectRow(notify.table(), {1, 0});
    settle();
    return std::dynamic_pointer_cast<EmailSettingView>(top());
  }
  const platform::Value& waiting() const { return gate->pool()->postCGIDictionary; }
  // Apply on the main page, answered Yes, until the router restarted.
  bool applyAndWait() {
    platform::ui::testing::Driver driver(window);
    if (!gate->panel()->isShow()) return false;
    if (!driver.tap(gate->panel()->buttons().at(1))) return false;
    platform::RunLoop::main().runUntilIdle();
    if (!driver.answerAlert("UI_BTN_YES")) return false;
    return waitFor([&] { return peer->reboots() == 1; });
  }
  // What the app reads from one of the router's pages now.
  cgiDataPool readBack(const char* path) const {
    cgiDataPool pool;
    const auto page = tessara::peers::router::renderPage(peer->state(), path);
    if (page) {
      const std::vector<uint8_t> bytes(page->begin(), page->end());
      RouterPageParser::parse(bytes, pool, "");
    }
    return pool;
  }
  void typeInto(const std::shared_ptr<platform::ui::TextField>& field, const std::string& text) {
    platform::ui::testing::Driver driver(window);
    driver.focus(field);
    answerNotice();
    // Erased key by key, as a user does, so that the page sees every change.
    if (!field->text().empty()) driver.deleteBackward(field, static_cast<int>(field->text().size()));
    driver.typeText(field, text);
    answerNotice();
  }
};
