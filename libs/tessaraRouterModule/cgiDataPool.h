#pragma once
// The router controller's data: one dictionary per settings group, as the pages were last read,
// and the form bodies kept for the next apply. The delegate receives these dictionaries
// themselves (valid during the call), not copies.
#include <cstdint>

#include "platform/foundation/Value.h"

class cgiDataPool {
 public:
  cgiDataPool() = default;  // all thirteen empty (initWithData)

  platform::Value connDictionary = platform::Value::object();       // connected clients, under "list"
  platform::Value filterDictionary = platform::Value::object();     // MAC filter entries, under "list"
  platform::Value aclDictionary = platform::Value::object();        // wireless access list, under "list"
  platform::Value suspectDictionary = platform::Value::object();    // suspect devices, under "list"
  platform::Value routerDictionary = platform::Value::object();     // router information
  platform::Value mailDictionary = platform::Value::object();       // e-mail settings, e-mail test answer
  platform::Value notiDictionary = platform::Value::object();       // notification options
  platform::Value netDictionary = platform::Value::object();        // internet status
  platform::Value lanDictionary = platform::Value::object();        // 2.4 GHz wireless
  platform::Value lan5gDictionary = platform::Value::object();      // 5 GHz wireless
  platform::Value adminDictionary = platform::Value::object();      // remote management
  platform::Value dnsRecordDictionary = platform::Value::object();  // visited sites per client
  // Kept form bodies: "wireless", "wireless_5g", "net", "email", "logopt", "macfilter", "aclfilter".
  platform::Value postCGIDictionary = platform::Value::object();

  // The dictionary a page of this function id fills (id 8 shares mailDictionary); none for ids
  // without a page.
  platform::Value* dictionaryFor(int64_t funcID);
};
