/*
 * Builds a private broadcast network by running ip commands, and lets a thread step into one host
 * of it. The constructor stops at the first command that fails, which leaves available() false and
 * that command in error(). Each namespace is noted in made_ once it exists, so the destructor also
 * removes a half-built network.
 */
#include "peers/discovery/NetNamespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace tessara::peers {

NetNamespaces::NetNamespaces(int hosts, std::string prefix) : prefix_(std::move(prefix)) {
  tag_ = std::to_string(::getpid());
  if (::geteuid() != 0) {
    error_ = "not root";
    return;
  }
  const std::string lan = "tsr" + tag_ + "l";
  if (!run("ip netns add " + lan)) return;
  made_.push_back(lan);
  if (!run("ip -n " + lan + " link add br0 type bridge") || !run("ip -n " + lan + " link set br0 up")) return;
  for (int i = 0; i < hosts; ++i) {
    const std::string ns = name(i);
    if (!run("ip netns add " + ns)) return;
    made_.push_back(ns);
    // Process 4321 and host 0 give t4321a0 and t4321b0; Linux allows 15 characters for an
    // interface name, so the parts are short.
    const std::string a = "t" + tag_ + "a" + std::to_string(i), b = "t" + tag_ + "b" + std::to_string(i);
    if (!run("ip link add " + a + " netns " + ns + " type veth peer name " + b + " netns " + lan) ||
        !run("ip -n " + ns + " link set " + a + " name eth0") ||
        !run("ip -n " + ns + " addr add " + address(i) + "/24 broadcast + dev eth0") ||
        !run("ip -n " + ns + " link set eth0 up") || !run("ip -n " + ns + " link set lo up") ||
        !run("ip -n " + lan + " link set " + b + " master br0") || !run("ip -n " + lan + " link set " + b + " up"))
      return;
    // The broadcast address of every interface: a default route lets 255.255.255.255 leave by eth0.
    if (!run("ip -n " + ns + " route add default dev eth0")) return;
  }
  ok_ = true;
}

NetNamespaces::~NetNamespaces() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) run("ip netns del " + *it);
}

std::string NetNamespaces::name(int host) const {
  return "tsr" + tag_ + "h" + std::to_string(host);
}

bool NetNamespaces::run(const std::string& cmd) {
  const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  // Keeps the first failure, the one that stopped the build.
  if (rc != 0 && error_.empty()) error_ = "failed: " + cmd;
  return rc == 0;
}

NetNamespaces::Enter::Enter(const NetNamespaces& ns, int host) {
  // setns moves just the calling thread, so the namespace to return to is that of the thread, not
  // of the process. The object must therefore be destroyed on the thread that made it.
  saved_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/var/run/netns/" + ns.name(host)).c_str(), O_RDONLY | O_CLOEXEC);
  ok_ = saved_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
  if (target >= 0) ::close(target);
}

NetNamespaces::Enter::~Enter() {
  if (saved_ < 0) return;
  if (ok_) (void)::setns(saved_, CLONE_NEWNET);
  ::close(saved_);
}

}  // namespace tessara::peers
