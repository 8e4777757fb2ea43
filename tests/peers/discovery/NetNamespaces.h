#pragma once
// Network namespaces a test makes for itself: a bridge in one namespace and one namespace per
// host joined to it by a veth pair, so real broadcast (even to 255.255.255.255) stays inside the
// test's own network. Names carry the process id; everything is deleted on destruction.
// Needs root (CAP_NET_ADMIN, CAP_SYS_ADMIN); `available()` says whether it could be built.
#include <string>
#include <vector>

namespace tessara::peers {

class NetNamespaces {
 public:
  // hosts[i] gets address "<prefix>.<i + 1>/24" on its interface.
  NetNamespaces(int hosts, std::string prefix = "10.97.0");
  ~NetNamespaces();
  NetNamespaces(const NetNamespaces&) = delete;
  NetNamespaces& operator=(const NetNamespaces&) = delete;

  bool available() const { return ok_; }
  const std::string& error() const { return error_; }
  std::string address(int host) const { return prefix_ + "." + std::to_string(host + 1); }

  // While it lives, the calling thread is inside a host's namespace (sockets it creates stay there).
  class Enter {
   public:
    Enter(const NetNamespaces& ns, int host);
    ~Enter();
    bool ok() const { return ok_; }

   private:
    int saved_ = -1;
    bool ok_ = false;
  };

 private:
  std::string name(int host) const;
  bool run(const std::string& cmd);

  std::string prefix_;
  std::string tag_;
  bool ok_ = false;
  std::string error_;
  std::vector<std::string> made_;
};

}  // namespace tessara::peers
