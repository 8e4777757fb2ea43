#pragma once
// What every load of the process adds to its own request, as a machine's hosts file and trust
// store would: "host:port:address" entries (after the request's own) and a file of extra trust
// anchors for System trust where the request names none. Set by a program that runs against a
// network of its own (the simulated home network's names and CA); empty by default.
#include <string>
#include <vector>

namespace platform::net {

void setProcessNetwork(std::vector<std::string> resolve, std::string caFile);

}  // namespace platform::net
