#pragma once
// What the phone router's notification and e-mail pages share, free of any page: the mail provider
// table (resources/settings "ui", in the order of the completion kinds), the provider a server or
// an address names, the address check, the receiver of the router's mails, and the two settings
// forms ("logopt" for the switches, "email" for the sending account) the pages file for Apply.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace routermail {

struct Provider {
  std::string name, domain, smtp, port, auth, secure;
};

// Every provider in table order; "Other" is the last.
const std::vector<Provider>& providers();
// The preset of that name (letter case as in the table); null for "Other" or an unknown name.
const Provider* preset(const std::string& name);
// The completion kind of a provider: its index, the index of "Other" when none is named so.
int64_t emailType(const std::string& providerName);
// The provider a server names: the last preset whose SMTP host the server contains (letter case
// ignored); "Other" for an empty server; `current` when nothing matched and it is not empty.
std::string providerForServer(const std::string& server, const std::string& current);

std::string lower(std::string s);
bool containsIgnoringCase(const std::string& text, const std::string& part);
// The part before the first "@" (all of it without one) and the part after it (empty without).
std::string localPart(const std::string& address);
std::string domainOf(const std::string& address);
// name@host.domain with at least one dot after "@"; letters of either case.
bool isValidAddress(const std::string& address);
// A port the router takes for its mail server: decimal digits only, 1 to 65535.
bool isValidPort(const std::string& text);

// The signed-in account's name, which receives the router's mails; empty when none is stored.
std::string receiverName();

// A text of the dictionary; "" when missing or not text.
std::string text(const platform::Value& dict, const char* key);
// The "logopt" form from the three switch keys of the dictionary.
platform::Value logoptEntry(const platform::Value& dict);
// The "email" form from the account keys of the dictionary.
platform::Value emailEntry(const platform::Value& dict);
// The account keys of the router's e-mail group that the "email" form carries.
const std::vector<const char*>& accountKeys();
// Switch keys of the notification group.
const std::vector<const char*>& switchKeys();

}  // namespace routermail
