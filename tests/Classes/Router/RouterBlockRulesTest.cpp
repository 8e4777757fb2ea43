// The blocking rules without pages: phone toggles and forms, tablet group changes and forms, the
// own-device test, and how a client refresh merges into a pool that holds choices.
#include <gtest/gtest.h>

#include "Classes/Core/routerDataPool.h"
#include "Classes/Router/RouterBlockRules.h"

using platform::Value;
namespace R = RouterBlockRules;

namespace {

// Builds a phone client record. ori_block is the state the router reported and new_block the state
// chosen since, both as "0" or "1"; a choice is pending while the two differ.
Value phoneClient(const char* mac, int group, const char* host, const char* ori, const char* now,
                  const char* enable = nullptr) {
  Value c{{"mac", mac}, {"group", group}, {"host_name", host}, {"ori_block", ori}, {"new_block", now}};
  // A record without this key is written to the forms as active, as is AA in the first case below.
  // Only an explicit "0", as for CC, gives entry_enable_0=0.
  if (enable) c["enable"] = enable;
  return c;
}

// The keys of a form in the order they were added, "k=v" joined by "&".
std::string text(const Value& form) {
  // Nothing is escaped here, so a host name holding "&" looks like an extra field in the joined
  // text. Comparing texts can't tell the two apart; the key counts in the first test do.
  std::string out;
  for (auto it = form.begin(); it != form.end(); ++it) {
    if (!out.empty()) out += "&";
    out += it.key() + "=" + it->get<std::string>();
  }
  return out;
}

struct PhoneCase {
  const char* name;
  Value clients;
  std::string mac;  // toggled; empty: none
  // The state before the tap, which decides the direction: false sets new_block to "1", true sets
  // it to "0".
  bool wasBlocked;
  bool pending;
  // Compared only when a choice is pending, so the undo rows leave them empty.
  std::string macFilter, acl;
};

// Each row toggles one client and then builds both forms from the whole list. In the first row AA
// goes from "0" to "1" and joins BB, which was blocked before, so both are written as entries 0
// and 1. The unblocked EE of the second to last undo row is back at its ori_block, so nothing is
// pending.
TEST(RouterBlockRules, PhoneTogglesAndForms) {
  const PhoneCase cases[] = {
      {"block a connected client",
       Value::array({phoneClient("AA", 1, "pc", "0", "0"), phoneClient("BB", 2, "tv", "1", "1")}), "AA", false, true,
       "macFltMode=2&entry_enable_0=1&mac_0=AA&mac_hostname_0=pc&entry_enable_1=1&mac_1=BB&mac_hostname_1=tv",
       "mode=1&enable_0=1&mac_0=AA&enable_1=1&mac_1=BB"},
      {"undo: nothing pending", Value::array({phoneClient("AA", 1, "pc", "0", "1"), phoneClient("BB", 2, "tv", "1", "1")}),
       "AA", true, false, "", ""},
      {"unblock all: mode-only forms", Value::array({phoneClient("BB", 2, "tv", "1", "1")}), "BB", true, true,
       "macFltMode=2", "mode=1"},
      {"inactive entry stays inactive, numbering without gaps",
       Value::array({phoneClient("AA", 1, "pc", "0", "0"), phoneClient("CC", 2, "", "1", "1", "0"),
                     phoneClient("DD", 3, "wireless device", "1", "1"), phoneClient("EE", 4, "x", "0", "0")}),
       "EE", false, true,
       "macFltMode=2&entry_enable_0=0&mac_0=CC&mac_hostname_0=&entry_enable_1=1&mac_1=DD&mac_hostname_1=wireless "
       "device&entry_enable_2=1&mac_2=EE&mac_hostname_2=x",
       "mode=1&enable_0=0&mac_0=CC&enable_1=1&mac_1=DD&enable_2=1&mac_2=EE"},
      {"block a suspect, then unblock it again: nothing pending",
       Value::array({phoneClient("EE", 4, "x", "0", "1")}), "EE", true, false, "", ""},
      {"host name with form characters is one value",
       Value::array({phoneClient("AA", 1, "x&macFltMode=0", "0", "0")}), "AA", false, true,
       "macFltMode=2&entry_enable_0=1&mac_0=AA&mac_hostname_0=x&macFltMode=0", "mode=1&enable_0=1&mac_0=AA"},
  };
  // Taken by value because the toggle changes the client list in place and the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(R::togglePhoneClient(c.clients, c.mac, c.wasBlocked));
    EXPECT_EQ(R::phoneChoicesPending(c.clients), c.pending);
    if (!c.pending) continue;
    const auto forms = R::buildPhoneForms(c.clients);
    EXPECT_EQ(text(forms.macFilter), c.macFilter);
    EXPECT_EQ(text(forms.acl), c.acl);
    // Whatever the entries, the router counts them from the keys: 1 + 3n and 1 + 2n.
    EXPECT_EQ((forms.macFilter.size() - 1) % 3, 0u);
    // Both forms must list the same number of clients. In the first row that is (7 - 1) / 3 = 2
    // and (5 - 1) / 2 = 2. A host name split at its "&" would add a key and break the count.
    EXPECT_EQ((forms.macFilter.size() - 1) / 3, (forms.acl.size() - 1) / 2);
  }
  Value none = Value::array({phoneClient("AA", 1, "pc", "0", "0")});
  // An address that isn't in the list makes the toggle return false and must leave no choice
  // behind.
  EXPECT_FALSE(R::togglePhoneClient(none, "ZZ", false));
  EXPECT_FALSE(R::phoneChoicesPending(none));
}

// With the router's lists read, each form is the router's list written back: its mode whatever it
// is, every other entry with its state in its order, the client unblocked gone, the client blocked
// added active; a client blocked in one list only is not added to the other.
TEST(RouterBlockRules, FormsWriteBackTheRoutersListsWithOnlyTheChoice) {
  // The modes "0" and "2" differ from the "2" and "1" the forms carry when no lists are passed, so
  // a fixed mode written over the router's own would show up. The two lists also share no address,
  // which exposes an entry copied from one to the other.
  const Value filter{{"mode", "0"},
                     {"list",
                      {Value{{"mac", "00:11:22:33:44:55"}, {"host_name", "printer"}, {"enable", "1"}},
                       Value{{"mac", "66:77:88:99:AA:BB"}, {"host_name", "console"}, {"enable", "0"}}}}};
  const Value acl{{"mode", "2"}, {"list", {Value{{"mac", "C0:FF:EE:00:00:01"}, {"enable", "1"}}}}};
  struct Case {
    const char* name;
    // The choice is the step from ori_block to new_block: "0" to "1" adds the client, "1" to "0"
    // removes it, and equal values change nothing, even for a client that is in just one of the
    // lists.
    Value clients;
    std::string macFilter, acl;
  } cases[] = {
      {"nothing chosen", Value::array({phoneClient("00:11:22:33:44:55", 2, "printer", "1", "1")}),
       "macFltMode=0&entry_enable_0=1&mac_0=00:11:22:33:44:55&mac_hostname_0=printer&entry_enable_1=0&"
       "mac_1=66:77:88:99:AA:BB&mac_hostname_1=console",
       "mode=2&enable_0=1&mac_0=C0:FF:EE:00:00:01"},
      {"one blocked", Value::array({phoneClient("a4-5e-60-01-02-03", 1, "laptop", "0", "1")}),
       "macFltMode=0&entry_enable_0=1&mac_0=00:11:22:33:44:55&mac_hostname_0=printer&entry_enable_1=0&"
       "mac_1=66:77:88:99:AA:BB&mac_hostname_1=console&entry_enable_2=1&mac_2=a4-5e-60-01-02-03&"
       "mac_hostname_2=laptop",
       "mode=2&enable_0=1&mac_0=C0:FF:EE:00:00:01&enable_1=1&mac_1=a4-5e-60-01-02-03"},
      {"one unblocked, written in another letter case",
       Value::array({phoneClient("66:77:88:99:aa:bb", 2, "console", "1", "0")}),
       "macFltMode=0&entry_enable_0=1&mac_0=00:11:22:33:44:55&mac_hostname_0=printer",
       "mode=2&enable_0=1&mac_0=C0:FF:EE:00:00:01"},
      {"the access list entry unblocked", Value::array({phoneClient("C0:FF:EE:00:00:01", 3, "x", "1", "0")}),
       "macFltMode=0&entry_enable_0=1&mac_0=00:11:22:33:44:55&mac_hostname_0=printer&entry_enable_1=0&"
       "mac_1=66:77:88:99:AA:BB&mac_hostname_1=console",
       "mode=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In the letter case row, 66:77:88:99:aa:bb removes the upper-case console entry, so the
    // printer alone remains as entry 0. The access list never held that address and comes back
    // unchanged.
    const auto phone = R::buildPhoneForms(c.clients, filter, acl);
    EXPECT_EQ(text(phone.macFilter), c.macFilter);
    EXPECT_EQ(text(phone.acl), c.acl);
    // The tablet's choices as groups give the same forms.
    Value tablet = Value::array();
    for (const auto& p : c.clients) {
      Value t = p;
      // Blocked becomes group "2" and not blocked group "1", as strings, so one expected text
      // serves for both the phone and the tablet.
      t["origin_group"] = p.at("ori_block") == "1" ? "2" : "1";
      t["new_group"] = p.at("new_block") == "1" ? "2" : "1";
      tablet.push_back(t);
    }
    // The lists are passed as pointers, so tablet has to stay alive during the call. One list is
    // enough here; the order across several is tested further down.
    const auto tab = R::buildTabletForms({&tablet}, filter, acl);
    EXPECT_EQ(text(tab.macFilter), c.macFilter);
    EXPECT_EQ(text(tab.acl), c.acl);
  }
}

// Groups 1 and 4 go to 2, the blocking group, while 2 and 3 go back to 1. Values outside these,
// such as 0, 7 or null, also end at 1. A group may arrive as a number or as a string, and "4" must
// act like 4.
TEST(RouterBlockRules, TabletGroupChanges) {
  const struct {
    Value from;
    int64_t to;
  } cases[] = {{1, 2}, {2, 1}, {3, 1}, {4, 2}, {0, 1}, {7, 1}, {"4", 2}, {"2", 1}, {Value(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from.dump());
    EXPECT_EQ(R::tabletToggledGroup(c.from), c.to);
  }
}

// The groups are passed as Value so that a test can mix numbers and strings, as in an origin of 1
// with a new group of "2".
Value tabletClient(const char* mac, const char* host, Value origin, Value now, const char* enable = "1") {
  return Value{{"enable", enable}, {"mac", mac}, {"host_name", host}, {"origin_group", origin}, {"new_group", now}};
}

// A client is written when its new group is 2 or 3. AA and GG were moved to "2", CC and DD stay
// where they were, and BB is left out because it moved to "1". FF and EE were never blocked. CC
// keeps its inactive state.
TEST(RouterBlockRules, TabletFormsWalkTheThreeListsInOrder) {
  const Value connected = Value::array({tabletClient("AA", "pc", 1, "2"), tabletClient("CC", "old", 2, 2, "0"),
                                        tabletClient("FF", "kept", 1, 1)});
  const Value suspect = Value::array({tabletClient("EE", "", 4, 4), tabletClient("GG", "", 4, "2")});
  const Value blocked = Value::array({tabletClient("BB", "tv", 2, "1"), tabletClient("DD", "cam", 3, 3)});
  // The order of the pointers sets the order of the entries, and the numbering runs on across the
  // lists: AA and CC are 0 and 1, GG is 2 and DD is 3.
  const auto f = R::buildTabletForms({&connected, &suspect, &blocked});
  EXPECT_EQ(text(f.macFilter),
            "macFltMode=2&entry_enable_0=1&mac_0=AA&mac_hostname_0=pc&entry_enable_1=0&mac_1=CC&mac_hostname_1=old&"
            "entry_enable_2=1&mac_2=GG&mac_hostname_2=&entry_enable_3=1&mac_3=DD&mac_hostname_3=cam");
  EXPECT_EQ(text(f.acl), "mode=1&enable_0=1&mac_0=AA&enable_1=0&mac_1=CC&enable_2=1&mac_2=GG&enable_3=1&mac_3=DD");
  // Unblocking the last client still has to produce forms, with the mode alone, so that the
  // router's lists can be emptied.
  const Value none = Value::array({tabletClient("BB", "tv", 2, 1)});
  const auto empty = R::buildTabletForms({&none});
  EXPECT_EQ(text(empty.macFilter), "macFltMode=2");
  EXPECT_EQ(text(empty.acl), "mode=1");
  EXPECT_TRUE(R::tabletChoicePending(tabletClient("AA", "", 1, "2")));
  // The number 2 and the string "2" are the same group. Comparing the raw values would report a
  // choice nobody made.
  EXPECT_FALSE(R::tabletChoicePending(tabletClient("AA", "", 2, "2")));
  // Without an origin_group there is nothing to compare with, so no choice counts as pending.
  EXPECT_FALSE(R::tabletChoicePending(Value{{"new_group", 2}}));
}

TEST(RouterBlockRules, OwnDeviceNeedsBothAddressesInAnyLetterCase) {
  const Value interfaces = Value::array(
      {Value{{"NetworkInterfaceInfo_Ip", "192.168.0.23"}, {"NetworkInterfaceInfo_Mac", "A4:5E:60:01:02:03"}}});
  const struct {
    const char* name;
    const char* ip;
    const char* mac;
    bool mine;
  } cases[] = {
      {"IP and MAC", "192.168.0.23", "A4:5E:60:01:02:03", true},
      {"letter case", "192.168.0.23", "a4:5e:60:01:02:03", true},
      {"MAC only", "192.168.0.99", "A4:5E:60:01:02:03", false},
      {"IP only", "192.168.0.23", "A4:5E:60:01:02:04", false},
      {"no IP", "", "A4:5E:60:01:02:03", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(R::isDeviceMyself(interfaces, c.ip, c.mac), c.mine);
  }
  // The separator doesn't matter either: dashes and colons compare equal.
  EXPECT_TRUE(R::sameMac("a4-5e-60-01-02-03", "A4:5E:60:01:02:03"));
  // Two missing addresses must not match, or clients without a MAC would be taken for one another.
  EXPECT_FALSE(R::sameMac("", ""));
}

// ---- a client refresh into a pool with choices ----

TEST(RouterBlockRules, ARefreshKeepsPendingChoicesAndFilterState) {
  // The records below carry no ori_block or new_block, so the values checked at the end come from
  // the pool's merge and from the toggle.
  routerDataPool pool;
  pool.addToConnDictionary(Value::array({Value{{"mac", "AA"}, {"group", 1}, {"host_name", "pc"}},
                                         Value{{"mac", "BB"}, {"group", 1}, {"host_name", "tv"}}}));
  // The DHCP client "BB" is also an inactive MAC filter entry.
  pool.addToConnDictionary(
      Value::array({Value{{"mac", "BB"}, {"group", 2}, {"host_name", "tv"}, {"enable", "0"}}}));
  // The second call finds BB by its address and updates that record, so the pool still holds two
  // clients and not three. The later list wins for the group, which goes from 1 to 2.
  ASSERT_EQ(pool.connDictionary.size(), 2u);
  EXPECT_EQ(pool.connDictionary[1]["group"], 2);
  EXPECT_EQ(pool.connDictionary[1]["enable"], "0");
  ASSERT_TRUE(R::togglePhoneClient(pool.connDictionary, "AA", false));
  // The refresh reads the same lists again.
  pool.addToConnDictionary(Value::array({Value{{"mac", "AA"}, {"group", 1}, {"host_name", "pc"}},
                                         Value{{"mac", "BB"}, {"group", 1}, {"host_name", "tv"}}}));
  pool.addToConnDictionary(
      Value::array({Value{{"mac", "BB"}, {"group", 2}, {"host_name", "tv"}, {"enable", "0"}}}));
  // AA's choice survives although the refresh brought it in again as group 1, and its ori_block
  // stays "0", so it is still pending.
  EXPECT_EQ(pool.connDictionary[0]["new_block"], "1");
  EXPECT_EQ(pool.connDictionary[0]["ori_block"], "0");
  // BB passes through group 1 again during the refresh, before the filter entry arrives. It must
  // still end up blocked and inactive.
  EXPECT_EQ(pool.connDictionary[1]["new_block"], "1");
  EXPECT_EQ(pool.connDictionary[1]["enable"], "0");
  const auto f = R::buildPhoneForms(pool.connDictionary);
  // AA comes first because the entries follow the pool's order, not the order of blocking. BB is
  // written with enable 0, so applying AA's choice doesn't switch BB's inactive entry on.
  EXPECT_EQ(text(f.acl), "mode=1&enable_0=1&mac_0=AA&enable_1=0&mac_1=BB");
}

}  // namespace
