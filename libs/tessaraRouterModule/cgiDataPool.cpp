/*
 * Maps a function id to the pool dictionary that belongs to it and to a name for the log.
 */
#include "cgiDataPool.h"

#include "routerFuncID.h"

// The pointer refers to a member, so it is valid as long as the pool is, and writing through it
// changes the pool. Callers must check for null: FUNC_ID_LOGIN, for instance, has no dictionary.
platform::Value* cgiDataPool::dictionaryFor(int64_t funcID) {
  switch (funcID) {
    case FUNC_ID_NETWORK:
      return &routerDictionary;
    case FUNC_ID_WIRELESS:
      return &lanDictionary;
    case FUNC_ID_WIRELESS_5G:
      return &lan5gDictionary;
    case FUNC_ID_ADMIN:
      return &adminDictionary;
    case FUNC_ID_INTERNET:
      return &netDictionary;
    case FUNC_ID_EMAIL:
    case FUNC_ID_TEST_EMAIL:
      return &mailDictionary;
    case FUNC_ID_LOGOPT:
      return &notiDictionary;
    case FUNC_ID_DHCPCLIENT:
      return &connDictionary;
    case FUNC_ID_MACFILTER:
      return &filterDictionary;
    case FUNC_ID_WLANACL:
      return &aclDictionary;
    case FUNC_ID_SUSPECT:
      return &suspectDictionary;
    case FUNC_ID_LOGDNSQUERY:
      return &dnsRecordDictionary;
    case FUNC_ID_CONFIGURE:
      return &postCGIDictionary;
    default:
      return nullptr;
  }
}

// Returns string literals, so nothing has to be freed. An unknown id gives a text rather than
// null, which lets callers pass the result straight to a %s. A new id needs a case here and, when
// it has data, one in dictionaryFor().
const char* routerFuncIDName(int64_t funcID) {
  switch (funcID) {
    case FUNC_ID_LOGIN:
      return "FUNC_ID_LOGIN";
    case FUNC_ID_NETWORK:
      return "FUNC_ID_NETWORK";
    case FUNC_ID_WIRELESS:
      return "FUNC_ID_WIRELESS";
    case FUNC_ID_WIRELESS_5G:
      return "FUNC_ID_WIRELESS_5G";
    case FUNC_ID_ADMIN:
      return "FUNC_ID_ADMIN";
    case FUNC_ID_INTERNET:
      return "FUNC_ID_INTERNET";
    case FUNC_ID_EMAIL:
      return "FUNC_ID_EMAIL";
    case FUNC_ID_TEST_EMAIL:
      return "FUNC_ID_TEST_EMAIL";
    case FUNC_ID_LOGOPT:
      return "FUNC_ID_LOGOPT";
    case FUNC_ID_DHCPCLIENT:
      return "FUNC_ID_DHCPCLIENT";
    case FUNC_ID_MACFILTER:
      return "FUNC_ID_MACFILTER";
    case FUNC_ID_WLANACL:
      return "FUNC_ID_WLANACL";
    case FUNC_ID_SUSPECT:
      return "FUNC_ID_SUSPECT";
    case FUNC_ID_LOGDNSQUERY:
      return "FUNC_ID_LOGDNSQUERY";
    case FUNC_ID_CONFIGURE:
      return "FUNC_ID_CONFIGURE";
    default:
      return "FUNC_ID_UNKNOWN";
  }
}
