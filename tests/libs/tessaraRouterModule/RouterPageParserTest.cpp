// The page parser against the simulated router's pages (rendered from its out-of-the-box state) and
// hand-made answers for the edge cases: every page as a table of expected dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouterPageParser.h"
#include "peers/router/RouterPages.h"
#include "routerFuncID.h"

using platform::Value;
using tessara::peers::router::renderPage;
using tessara::peers::router::RouterState;

namespace {

// The span only points into the string and copies nothing, so the string has to outlive it.
// Passing a temporary is fine inside one full expression, as in parse(bytes(page(...)), ...), but
// a span kept from a temporary would dangle.
std::span<const uint8_t> bytes(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Renders a page as the simulated router would send it. A path the router does not know records a
// failure and gives an empty answer, so the table built from it stays complete.
std::string page(const std::string& path, const RouterState& state = RouterState::defaults()) {
  auto p = renderPage(state, path);
  EXPECT_TRUE(p) << path;
  return p.value_or("");
}

// The parser tells the 5 GHz page by its <Wireless5G> tag, so a page that says <Wireless> would be
// taken for the other band. Searching again from the start after each replacement ends, because
// neither new tag contains the old one.
std::string renamed5G(std::string text) {
  for (auto [from, to] : {std::pair{"<Wireless>", "<Wireless5G>"}, std::pair{"</Wireless>", "</Wireless5G>"}})
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from))
      text.replace(at, std::string(from).size(), to);
  return text;
}

// Only the name, channel and two secrets differ between the wireless rows. For a page rendered
// with displaypass=0 both secrets are expected as empty text, not as missing entries. The lanip
// entry equals the address the dictionary test passes to parse as its third argument.
Value wirelessExpected(const std::string& ssid, const std::string& channel, const std::string& key,
                       const std::string& radius) {
  return Value{{"f_enable", "1"},
               {"f_channel", channel},
               {"f_auto_channel", "0"},
               {"f_ssid", ssid},
               {"f_authentication", "6"},
               {"f_wep_auth_type", "0"},
               {"cipher_type", "3"},
               {"f_wep_len", "0"},
               {"f_wep_format", "0"},
               {"f_wep_def_key", "1"},
               {"f_wep", ""},
               {"f_wpa_psk_type", "2"},
               {"f_wpa_psk", key},
               {"f_radius_ip1", "0.0.0.0"},
               {"f_radius_port1", "1812"},
               {"f_radius_secret1", radius},
               {"lanip", "192.168.0.1"}};
}

// The id serves twice: it is what parse must return for the answer, and it names the dictionary of
// the pool where the result must be found.
struct PageCase {
  const char* name;
  std::string answer;
  int64_t funcID;
  Value expected;
};

// Renders every page anew on each call. Two tests share the table: one reads each answer whole,
// the other cuts it in half or asks for a different page.
std::vector<PageCase> pageCases() {
  // Values stay text even when they look like numbers; only the group mark is a number, from 1 for
  // clients to 4 for suspects. Entities are resolved, as in "tv & media". The client list shows a
  // MAC in capitals, while the DNS log has one of its clients in small letters.
  return {
      {"network", page("/tessara/get_Network.asp"), FUNC_ID_NETWORK,
       Value{{"router_name", "TR-1200"},
             {"router_model", "TR-1200AC"},
             {"router_ip", "192.168.0.1"},
             {"dhcp_sta", "1"},
             {"router_MAC", "00:1A:2B:3C:4D:5E"},
             {"router_ver", "1.04.07"},
             {"router_time", "2026/12/13 10:20:30"},
             {"router_lan", "192.168.0.1/255.255.255.0"},
             {"router_wireless", "2.4G+5G"}}},
      {"wireless", page("/tessara/get_Wireless.asp?displaypass=1"), FUNC_ID_WIRELESS,
       wirelessExpected("home-2g", "6", "key-2g-secret", "radius-secret")},
      {"wireless hidden keys", page("/tessara/get_Wireless.asp?displaypass=0"), FUNC_ID_WIRELESS,
       wirelessExpected("home-2g", "6", "", "")},
      {"wireless 5g", renamed5G(page("/tessara/get_Wireless_5g.asp?displaypass=1")), FUNC_ID_WIRELESS_5G,
       wirelessExpected("home-5g", "36", "key-5g-secret", "radius-secret")},
      {"admin", page("/tessara/get_Admin.asp"), FUNC_ID_ADMIN,
       Value{{"server_allow_wan_http", "false"}, {"server_wan_port_http", "8080"}}},
      {"internet", page("/tessara/get_Internet.asp"), FUNC_ID_INTERNET,
       Value{{"wan_ip", "203.0.113.7"},
             {"dns", "203.0.113.1"},
             {"mac", "00:1A:2B:3C:4D:5F"},
             {"wan_mode", "DHCP"},
             {"down_value", "12345"},
             {"up_value", "678"}}},
      {"email", page("/tessara/get_Email.asp?displaypass=1"), FUNC_ID_EMAIL,
       Value{{"email_to_addr", "owner@example.com"},
             {"email_subject", "Router notice"},
             {"email_from_email_addr", "router@example.com"},
             {"email_server_addr", "smtp.example.com"},
             {"email_acc_name", "router"},
             {"email_pass", "smtp-secret"},
             {"email_port", "587"},
             {"email_secret", "true"},
             {"email_smtp_auth", "true"}}},
      {"logopt", page("/tessara/get_Logopt.asp"), FUNC_ID_LOGOPT,
       Value{{"log_enable", "1"}, {"log_userloginfo", "1"}, {"log_fwupgrade", "0"}, {"log_wirelesswarn", "1"}}},
      {"clients", page("/tessara/get_Dhcpclient.asp"), FUNC_ID_DHCPCLIENT,
       Value{
           {"list",
            {{{"ip_address", "192.168.0.23"}, {"mac", "A4:5E:60:01:02:03"}, {"host_name", "laptop"}, {"group", 1}},
             {{"ip_address", "192.168.0.40"}, {"mac", "B8:27:EB:AA:BB:CC"}, {"host_name", "tv & media"}, {"group", 1}},
             {{"ip_address", "192.168.0.51"}, {"mac", "00:11:22:33:44:55"}, {"host_name", "printer"}, {"group", 1}}}}}},
      {"mac filter", page("/tessara/get_Macfilter.asp"), FUNC_ID_MACFILTER,
       Value{{"mode", "2"},
             {"list",
              {{{"mac", "00:11:22:33:44:55"}, {"host_name", "printer"}, {"enable", "1"}, {"group", 2}},
               {{"mac", "66:77:88:99:AA:BB"}, {"host_name", "console"}, {"enable", "0"}, {"group", 2}}}}}},
      {"access list", page("/tessara/get_WlanAcl.asp"), FUNC_ID_WLANACL,
       Value{{"mode", "1"},
             {"list",
              {{{"enable", "1"}, {"mac", "C0:FF:EE:00:00:01"}, {"host_name", "wireless device"}, {"group", 3}}}}}},
      {"suspects", page("/tessara/get_TriggedEventHistory.asp"), FUNC_ID_SUSPECT,
       Value{{"list", {{{"mac", "DE:AD:BE:EF:00:01"}, {"host_name", "Unknown device"}, {"group", 4}}}}}},
      {"dns log with characters XML refuses", page("/tessara/get_LogDnsQuery.asp"), FUNC_ID_LOGDNSQUERY,
       Value{{"a4:5e:60:01:02:03",
              {{{"dns", "www.example.com"}, {"time", "2026-12-13 10:00:01"}},
               {{"dns", "news.example.org"}, {"time", "2026-12-13 10:00:05"}}}},
             {"B8:27:EB:AA:BB:CC", {{{"dns", "mail.example.net"}, {"time", "2026-12-13 10:01:00"}}}}}},
  };
}

}  // namespace

TEST(RouterPageParser, EveryPageReadsToItsDictionary) {
  for (const auto& c : pageCases()) {
    SCOPED_TRACE(c.name);
    cgiDataPool pool;
    // Without a last argument parse accepts whichever page it recognises and returns its id. The
    // ASSERT stops the test before the dictionary of a page that was not read is compared.
    ASSERT_EQ(RouterPageParser::parse(bytes(c.answer), pool, "192.168.0.1"), c.funcID);
    EXPECT_EQ(*pool.dictionaryFor(c.funcID), c.expected);
  }
}

// Recognition only looks for an opening tag, without regard to case, and does not judge the rest.
// "<DIVIDE>true" counts as the admin page here, although parse turns down "<divide>true" for its
// missing second value.
TEST(RouterPageParser, RecognisesAnswers) {
  struct Case {
    std::string text;
    // 0 means that no page was recognised. Which tag wins is decided by the parser's own order and
    // not by position: the network page is found even when <Internet> comes first in the text.
    int64_t page;
    // A login answer is "ok" in any case with line ends allowed around it, and nothing more:
    // "okay" does not count.
    bool login;
  } cases[] = {
      {"ok", 0, true},
      {"OK\r\n", 0, true},
      {"\r\nOk\n", 0, true},
      {"okay", 0, false},
      {"fail", 0, false},
      {"<network><x/></network><Internet></Internet>", FUNC_ID_NETWORK, false},  // the first tag in order wins
      {"<Internet></Internet><network></network>", FUNC_ID_NETWORK, false},
      {"<WIRELESS><ssid>a</ssid></WIRELESS>", FUNC_ID_WIRELESS, false},
      {"<Wireless5G></Wireless5G>", FUNC_ID_WIRELESS_5G, false},
      {"<DIVIDE>true", FUNC_ID_ADMIN, false},
      {"<emailsetting/>", 0, false},  // a tag is only its opening form
      {"<html><body>login</body></html>", 0, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RouterPageParser::pageOf(bytes(c.text)), c.page);
    EXPECT_EQ(RouterPageParser::isLoginAnswer(bytes(c.text)), c.login);
  }
}

// A bad entry and a bad page are treated differently. A client with an unusable MAC or a DNS
// record with too few fields is left out and the page still counts, but a filter without its mode
// or an admin page with one value is no page at all.
TEST(RouterPageParser, EdgeCasesOfPages) {
  struct Case {
    const char* name;
    std::string answer;
    // 0 stands for an answer that must not be read; the loop then looks through the whole pool
    // instead of one dictionary.
    int64_t funcID;
    Value expected;
  } cases[] = {
      {"wireless without channel", "<Wireless><ssid>x</ssid></Wireless>", FUNC_ID_WIRELESS, Value()},
      {"admin with divide before each value", "<divide>true<divide>8080", FUNC_ID_ADMIN,
       Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8080"}}},
      {"admin with options", "<option><divide>true<option><divide>80<option>", FUNC_ID_ADMIN,
       Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "80"}}},
      {"admin with one value", "<divide>true", 0, Value()},
      {"clients with short MACs", "<dhcp_clients><client><mac>a4:5e</mac></client></dhcp_clients>", FUNC_ID_DHCPCLIENT,
       Value{{"list", Value::array()}}},
      {"clients whose MAC is not a MAC",
       "<dhcp_clients><client><mac>zz:5e:60:01:02:03</mac></client><client><mac>a4:5e:60:01:02:03:04</mac></client>"
       "<client><mac>a4-5e-60-01-02-03</mac><host_name>ok</host_name></client></dhcp_clients>",
       FUNC_ID_DHCPCLIENT,
       Value{{"list", {{{"ip_address", ""}, {"mac", "A4-5E-60-01-02-03"}, {"host_name", "ok"}, {"group", 1}}}}}},
      // The entries are read whatever the mode is, and the mode from the filter's own element.
      {"mac filter off", "<macfilter><enable>1</enable><mac><addr>00:11:22:33:44:55</addr></mac></macfilter>",
       FUNC_ID_MACFILTER,
       Value{{"mode", "1"},
             {"list", {{{"mac", "00:11:22:33:44:55"}, {"host_name", ""}, {"enable", ""}, {"group", 2}}}}}},
      {"mac filter mode after its entries",
       "<macfilter><mac><addr>00:11:22:33:44:55</addr><enable>0</enable></mac><enable>2</enable></macfilter>",
       FUNC_ID_MACFILTER,
       Value{{"mode", "2"},
             {"list", {{{"mac", "00:11:22:33:44:55"}, {"host_name", ""}, {"enable", "0"}, {"group", 2}}}}}},
      {"mac filter without its mode",
       "<macfilter><mac><addr>00:11:22:33:44:55</addr><enable>1</enable></mac></macfilter>", 0, Value()},
      {"mac filter on but empty", "<macfilter><enable>2</enable></macfilter>", FUNC_ID_MACFILTER,
       Value{{"mode", "2"}, {"list", Value::array()}}},
      {"access list off", "<tessara_wlan_acl><mode>0</mode><mac><addr>c0ffee000001</addr></mac></tessara_wlan_acl>",
       FUNC_ID_WLANACL,
       Value{{"mode", "0"},
             {"list", {{{"enable", ""}, {"mac", "C0FFEE000001"}, {"host_name", "wireless device"}, {"group", 3}}}}}},
      {"access list mode after its entries",
       "<tessara_wlan_acl><mac><addr>c0ffee000001</addr><enable>1</enable></mac><mode>2</mode></tessara_wlan_acl>",
       FUNC_ID_WLANACL,
       Value{{"mode", "2"},
             {"list", {{{"enable", "1"}, {"mac", "C0FFEE000001"}, {"host_name", "wireless device"}, {"group", 3}}}}}},
      {"network page without any of its values", "<network><Other>x</Other></network>", 0, Value()},
      {"a page inside another root", "<html><network><Router_name>x</Router_name></network></html>", 0, Value()},
      {"suspect record with three fields",
       "<tessara_triggedevent_history><record>a;b;unwelcome</record>"
       "</tessara_triggedevent_history>",
       FUNC_ID_SUSPECT, Value{{"list", Value::array()}}},
      {"dns records sharing a client",
       "<tessara_logdnsquery><record>t1;1;10.0.0.5;a.example;A</record><record>t2;1;10.0.0.5;b.example;A</record>"
       "<record>t3;short</record></tessara_logdnsquery>",
       FUNC_ID_LOGDNSQUERY,
       Value{{"10.0.0.5", {{{"dns", "a.example"}, {"time", "t1"}}, {{"dns", "b.example"}, {"time", "t2"}}}}}},
      {"dns log whose first record is empty",
       "<tessara_logdnsquery><record></record><record>t1;1;10.0.0.5;a.example;A</record></tessara_logdnsquery>",
       FUNC_ID_LOGDNSQUERY, Value::object()},
      {"dns log without records", "<tessara_logdnsquery></tessara_logdnsquery>", FUNC_ID_LOGDNSQUERY, Value::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pool for each row is what lets the check for refused pages expect every dictionary
    // to be empty.
    cgiDataPool pool;
    ASSERT_EQ(RouterPageParser::parse(bytes(c.answer), pool, "lan"), c.funcID);
    if (c.funcID == 0) {
      // Not a whole page: nothing is stored from it.
      for (int64_t id = FUNC_ID_NETWORK; id <= FUNC_ID_LOGDNSQUERY; ++id)
        if (const Value* d = pool.dictionaryFor(id)) EXPECT_TRUE(d->empty()) << id;
      // A refused page has no dictionary of its own, so the comparison below must not run with id
      // 0.
      continue;
    }
    const Value& got = *pool.dictionaryFor(c.funcID);
    // The page carries no channel, and the entry must still be there as empty text, next to the
    // name that was read.
    if (c.expected.is_null()) {
      EXPECT_EQ(got.at("f_channel"), "");
      EXPECT_EQ(got.at("f_ssid"), "x");
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(RouterPageParser, ListPagesReplaceTheirListOnEveryRead) {
  cgiDataPool pool;
  const std::string clients = page("/tessara/get_Dhcpclient.asp");
  RouterPageParser::parse(bytes(clients), pool, "lan");
  // The same three clients are read a second time. If the parser added to the list instead of
  // replacing it, the count would be 6.
  RouterPageParser::parse(bytes(clients), pool, "lan");
  EXPECT_EQ(pool.connDictionary["list"].size(), 3u);
  // A filter switched off afterwards shows no entries from the earlier read.
  RouterPageParser::parse(bytes(page("/tessara/get_Macfilter.asp")), pool, "lan");
  // The two entries have to be there first; otherwise the empty list at the end would prove
  // nothing about clearing.
  ASSERT_EQ(pool.filterDictionary["list"].size(), 2u);
  RouterPageParser::parse(bytes(std::string("<macfilter><enable>0</enable></macfilter>")), pool, "lan");
  EXPECT_TRUE(pool.filterDictionary["list"].empty());
}

// A document with entity definitions or an unclosed element is refused as a whole, and the values
// from an earlier read stay as they were.
TEST(RouterPageParser, HostileOrBrokenDocumentsAreNoPage) {
  // Each level multiplies the one before: a is 10 characters, b is 8 times that, 80, c is 640 and
  // d is 5120. The four references in the name would make 20480 characters out of a few short
  // lines.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE network [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
      "<network><Router_name>&d;&d;&d;&d;</Router_name></network>";
  // If this entity were resolved, the content of a local file would end up as the router's name.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE network [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
      "<network><Router_name>&x;</Router_name></network>";
  const std::string broken = "<network><Router_name>open";
  for (const auto& text : {laughs, external, broken}) {
    cgiDataPool pool;
    // A value from before makes the check stricter: it catches a parser that clears the dictionary
    // before it fails as well as one that stores half a result.
    pool.routerDictionary["router_name"] = "as read before";
    EXPECT_EQ(RouterPageParser::parse(bytes(text), pool, "lan"), 0);
    EXPECT_EQ(pool.routerDictionary, (Value{{"router_name", "as read before"}}));
  }
}

// Every page of the router against what a router sends when it is not that page: its login page
// after the session ran out, binary, nothing, half of it, an error page with status 200. None of
// them is read, and nothing is stored from it.
TEST(RouterPageParser, OnlyTheWholePageAskedForIsRead) {
  const std::string login =
      "<html><body><form action=\"/goform/form_login\"><input name=\"login_pass\"></form></body></html>";
  // The length is given because the text holds zero bytes, and a string built from the literal
  // alone would end at the first one. The 27 bytes include a <network> tag, so looking for a tag
  // alone would accept this answer.
  const std::string binary("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR<network>\xff\xfe", 27);
  const std::string errorPage = "<html><body><h1>500 Internal Server Error</h1></body></html>";
  for (const auto& c : pageCases()) {
    SCOPED_TRACE(c.name);
    // The cut leaves the beginning of a real page without its end, so the start of the right page
    // must not be enough for it to be read.
    const std::string half = c.answer.substr(0, c.answer.size() / 2);
    for (const auto& [what, answer] : std::vector<std::pair<const char*, std::string>>{
             {"login page", login}, {"binary", binary}, {"empty", ""}, {"half", half}, {"error page", errorPage}}) {
      SCOPED_TRACE(what);
      cgiDataPool pool;
      // The last argument names the page that was asked for; only an answer that is this page may
      // be read.
      EXPECT_EQ(RouterPageParser::parse(bytes(answer), pool, "lan", c.funcID), 0);
      // The dictionary exists even when nothing was read, so it is checked for being empty and not
      // for being absent.
      EXPECT_TRUE(pool.dictionaryFor(c.funcID)->empty());
    }
    // Another page than the one asked for is not read either.
    cgiDataPool pool;
    // Any id other than the row's own will do; the network row needs a different one because its
    // own id is the usual choice.
    const int64_t other = c.funcID == FUNC_ID_NETWORK ? FUNC_ID_INTERNET : FUNC_ID_NETWORK;
    EXPECT_EQ(RouterPageParser::parse(bytes(c.answer), pool, "lan", other), 0);
    // The same answer is refused for one id and accepted for the other, into the same pool. The
    // refusal before was therefore due to the page asked for and not to the text.
    EXPECT_EQ(RouterPageParser::parse(bytes(c.answer), pool, "192.168.0.1", c.funcID), c.funcID);
  }
  // Both answers are HTML and neither is a page of data, but only the login form is told apart,
  // which shows that the session has run out.
  EXPECT_TRUE(RouterPageParser::isLoginPage(bytes(login)));
  EXPECT_FALSE(RouterPageParser::isLoginPage(bytes(errorPage)));
}

TEST(RouterPageParser, FormAnswersAreExamined) {
  using A = RouterPageParser::FormAnswer;
  // Blank text, control bytes and a character cut off in the middle all count as unreadable, not
  // as refused. A login form is reported as such even though it is HTML like the error page. The
  // length 7 keeps the leading zero byte in its string.
  const std::pair<std::string, A> cases[] = {
      {"saved\r\n", A::Accepted},
      {"ok", A::Accepted},
      {"rebooting\r\n", A::Accepted},
      {"", A::Unreadable},
      {"\r\n \r\n", A::Unreadable},
      {std::string("\x00\x01saved", 7), A::Unreadable},
      {"sav\xC3", A::Unreadable},
      {"<html><form action=\"/goform/form_login\"></form></html>", A::LoginPage},
      {"<html><body>Error: the value is invalid</body></html>", A::Refused},
      {"FAIL\r\n", A::Refused},
      {"Access denied", A::Refused},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(RouterPageParser::formAnswer(bytes(text)), expected) << text;
}

// An address is twelve hex digits with colons throughout, dashes throughout or no separators at
// all.
TEST(RouterPageParser, MacAddresses) {
  for (const char* mac : {"A4:5E:60:01:02:03", "a4-5e-60-01-02-03", "A45E60010203"})
    EXPECT_TRUE(RouterPageParser::isMacAddress(mac)) << mac;
  // The third entry has the right length and digits but mixes both separators; the sixth has
  // eleven digits instead of twelve.
  for (const char* mac : {"", "A4:5E:60:01:02", "A4:5E-60:01:02:03", "G4:5E:60:01:02:03", "A4:5E:60:01:02:03:04",
                          "A45E6001020", "A4 5E 60 01 02 03", "<script>x</sc"})
    EXPECT_FALSE(RouterPageParser::isMacAddress(mac)) << mac;
}

// Bytes that cannot stand in an XML document are dropped and the text around them closes up.
// Markup, tabs and line ends pass through untouched.
TEST(RouterPageParser, ValidXMLDataRemovesWhatXMLRefuses) {
  struct Case {
    // The literals with control bytes are split because a hex escape takes in every hex digit that
    // follows: "\x01b" in one piece would be the single byte 0x1B.
    std::string in, out;
  } cases[] = {
      {"plain <a>text</a>\t\r\n", "plain <a>text</a>\t\r\n"},
      {"a\x01"
       "b\x08"
       "c\x1f"
       "d",
       "abcd"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},                            // U+FFFE, U+FFFF
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // two-byte and four-byte characters stay
      {"bad\xFFutf\xC3", "badutf"},                                      // bytes that are no UTF-8
      {"sur\xED\xA0\x80rogate", "surrogate"},                            // an encoded surrogate
      {"over\xC0\xAFlong", "overlong"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = RouterPageParser::validXMLData(bytes(c.in));
    EXPECT_EQ(std::string(got.begin(), got.end()), c.out);
  }
}

// Missing nodes, a malformed expression and a null document all give empty text, so callers need
// no check beforehand but cannot tell these cases from an empty element.
TEST(RouterPageParser, NodesForXPathGivesTheFirstNodeOrEmpty) {
  const auto doc = RouterXMLDocument::parse(std::string_view("<a><b>1</b><b>2</b><c><d>x</d>y</c></a>"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(RouterPageParser::nodesForXPath("//a//b", doc.get()), "1");
  // The text of an element includes that of its children in document order: "x" from d, then "y"
  // from c itself.
  EXPECT_EQ(RouterPageParser::nodesForXPath("//a//c", doc.get()), "xy");
  EXPECT_EQ(RouterPageParser::nodesForXPath("//a//missing", doc.get()), "");
  EXPECT_EQ(RouterPageParser::nodesForXPath("///bad[", doc.get()), "");
  EXPECT_EQ(RouterPageParser::nodesForXPath("//a", nullptr), "");
}
