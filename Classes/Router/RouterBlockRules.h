#pragma once
// How a client's blocked state is read, how a block or unblock choice waits, and how the router's
// two blocking lists (its MAC filter "macfilter" and its wireless access list "aclfilter") are
// rebuilt from every waiting choice. Pure functions of the client dictionaries, so both page sets
// and the tests share them.
//
// Phone pages work on the pool's clients ("new_block"/"ori_block" "1" or "0"); tablet pages on
// copies of their own ("new_group"/"origin_group", groups 2 and 3 blocked).
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace RouterBlockRules {

// The same address, whether written with ":" or "-" and in either letter case (two empty texts are
// not the same device).
bool sameMac(const std::string& a, const std::string& b);

// An entry's state as the router wrote it: "0" inactive, anything else (or none) "1".
std::string normalizedEnable(const platform::Value& client);

struct Forms {
  platform::Value macFilter;  // "macFltMode" "2", then "entry_enable_n", "mac_n", "mac_hostname_n"
  platform::Value acl;        // "mode" "1", then "enable_n", "mac_n"
};

// Adds the next entry to both forms. An entry untouched by the user keeps the state the router
// holds it in; one blocked now is active.
void addEntry(Forms& forms, const platform::Value& client, bool untouched);

// ---- phone ----
// Sets "new_block" of the first client of that MAC: "0" when the page showed it blocked, else "1".
// False when no client has that MAC.
bool togglePhoneClient(platform::Value& clients, const std::string& mac, bool wasBlocked);
// Some client's "new_block" differs from its "ori_block".
bool phoneChoicesPending(const platform::Value& clients);
// The router's lists as read ({"mode", "list"} of its MAC filter and of its access list; null when
// not read) with the user's choices: every entry the router holds and its mode stay as they are,
// an entry the user unblocked goes, a client the user blocked is added (active). Without a read
// list the form holds every client whose "new_block" is "1", in the array's order, with the mode
// that blocks ("2" for the filter, "1" for the access list).
Forms buildPhoneForms(const platform::Value& clients, const platform::Value& filter = platform::Value(),
                      const platform::Value& acl = platform::Value());

// ---- tablet ----
// The group a tap on Block/Unblock gives: 1 -> 2, 2 or 3 -> 1, 4 -> 2, anything else -> 1.
int64_t tabletToggledGroup(const platform::Value& newGroup);
bool isTabletBlocked(const platform::Value& client);
// "new_group" and "origin_group" both present and different as numbers.
bool tabletChoicePending(const platform::Value& client);
// Every client blocked by "new_group" in the lists' order (connected, suspect, blocked); with the
// router's lists read, as buildPhoneForms: the router's entries and modes with only the choices.
Forms buildTabletForms(const std::vector<const platform::Value*>& lists,
                       const platform::Value& filter = platform::Value(),
                       const platform::Value& acl = platform::Value());

// One of the phone's own interfaces ("NetworkInterfaceInfo_Ip", "NetworkInterfaceInfo_Mac") has
// this client's IP address and MAC address: the page must not let the phone block itself.
bool isDeviceMyself(const platform::Value& interfaces, const std::string& ip, const std::string& mac);

}  // namespace RouterBlockRules
