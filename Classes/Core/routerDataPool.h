#pragma once
// What the router pages read of one router: the groups the router handler fills from the router's
// answers, and the setting groups the pages changed and have not applied yet. Every group starts
// empty; the handler makes a new pool for each configuration read.
#include "platform/foundation/Value.h"

class routerDataPool {
 public:
  routerDataPool();

  platform::Value suspectDictionary;  // kept for the pages; the hub never touches it
  platform::Value connDictionary;     // array of clients: "mac", "group" 1-4, "host_name", "new_block", "ori_block"
  platform::Value notiDictionary;
  platform::Value netDictionary;  // network group plus the speeds and "Ip_address" of the internet read
  platform::Value lanDictionary;  // basic settings and 2.4 GHz wireless
  platform::Value lan5gDictionary;
  platform::Value emailDictionary;
  platform::Value postCGIDictionary;  // changed setting groups by key ("wireless", "net", ...)
  // The router's MAC filter and wireless access list as read: "mode" and the entries under "list"
  // (null until read). A block or unblock writes them back with only the user's change.
  platform::Value filterDictionary;
  platform::Value aclDictionary;

  // Appends a copy of each new client of a list answer, or merges it into the client of the same
  // MAC already there (a client in several lists keeps the strongest group, see updateClientGroup).
  void addToConnDictionary(const platform::Value& list);
  // Group of every client with that MAC: 2 or 3 win over 4 and 1, 4 wins over 1.
  void updateClientGroup(int64_t group, const std::string& mac);
  // A copy with "new_block" and "ori_block" "1" for a blocked client (group 2 or 3), else "0".
  static platform::Value expandDictionary(const platform::Value& client);
};
