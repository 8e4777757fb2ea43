#pragma once
// The settings groups of a router. The integrator, the controller and the router API all name a
// group by its function id; the page, form and pool dictionary of each id are listed beside it.
#include <cstdint>

enum routerFuncID : int64_t {
  FUNC_ID_LOGIN = 1,         // login form
  FUNC_ID_NETWORK = 2,       // router information page -> routerDictionary
  FUNC_ID_WIRELESS = 3,      // 2.4 GHz wireless page and form -> lanDictionary
  FUNC_ID_WIRELESS_5G = 4,   // 5 GHz wireless page and form -> lan5gDictionary
  FUNC_ID_ADMIN = 5,         // remote management page and form -> adminDictionary
  FUNC_ID_INTERNET = 6,      // internet status page -> netDictionary
  FUNC_ID_EMAIL = 7,         // e-mail settings page and form -> mailDictionary
  FUNC_ID_TEST_EMAIL = 8,    // e-mail test form -> mailDictionary ("email_test_result")
  FUNC_ID_LOGOPT = 9,        // notification options page and form -> notiDictionary
  FUNC_ID_DHCPCLIENT = 10,   // connected clients page -> connDictionary
  FUNC_ID_MACFILTER = 11,    // MAC filter page and form -> filterDictionary
  FUNC_ID_WLANACL = 12,      // wireless access list page and form -> aclDictionary
  FUNC_ID_SUSPECT = 13,      // triggered event history page -> suspectDictionary
  FUNC_ID_LOGDNSQUERY = 14,  // DNS query log page -> dnsRecordDictionary
  FUNC_ID_CONFIGURE = 15,    // kept forms and the apply-and-reboot form -> postCGIDictionary
};

// The name of a function id as traces print it ("FUNC_ID_NETWORK"); "FUNC_ID_UNKNOWN" otherwise.
const char* routerFuncIDName(int64_t funcID);
