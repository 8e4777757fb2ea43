/*
 * Turns a result code into text for logs. A lookup tries 0 first, then scans a fixed table of the
 * library's own codes, and hands anything else to the system's error texts. The first two kinds of
 * result point to string literals; only the last one is built at run time, in a buffer the calling
 * thread reuses. No lock is needed, as the table is constant and the buffer is per thread.
 */
#include "tsa_error.h"

#include <cstdio>
#include <cstring>

namespace {

struct CodeText {
  int code;
  const char* text;
};

// Codes are written as literals, not as the header's constants, so a code added or renumbered
// there must be changed here too, or it falls through to the system text. Order does not matter to
// the scan, but with a duplicate code the first entry wins.
constexpr CodeText kTexts[] = {
    {-1, " [ERR_GENERIC]"},
    {-972, " [ERR_FILE_NOT_ENOUGH]"},
    {-973, " [ERR_NULL_POINTER]"},
    {-974, " [ERR_NO_MEMORY]"},
    {-976, " [ERR_RANGE]"},
    {-977, " [ERR_NO_CONNECTION]"},
    {-978, " [ERR_DB_QUERY]"},
    {-979, " [ERR_MMC_TAG]"},
    {-980, " [ERR_MMC_KEY]"},
    {-981, " [ERR_MMC_SET]"},
    {-982, " [ERR_OVERFLOW]"},
    {-983, " [ERR_SYSTEM]"},
    {-984, " [ERR_INVALID_FORMAT]"},
    {-985, " [ERR_NO_FILE]"},
    {-986, " [ERR_INVALID_PORT]"},
    {-987, " [ERR_AUTH_FAIL]"},
    {-988, " [ERR_NO_SITE]"},
    {-989, " [ERR_MMC_TAG_EMPTY]"},
    {-990, " [ERR_XML_DOC]"},
    {-991, " [ERR_MAC_MISMATCH]"},
    {-992, " [ERR_INPUT_LEN]"},
    {-993, " [ERR_INVALID_CMD]"},
    {-994, " [ERR_ATTRIBUTE]"},
    {-995, " [ERR_EXIST]"},
    {-996, " [ERR_RANDOM_STRING]"},
    {-997, " [ERR_MISMATCH]"},
    {-998, " [ERR_TO_CLOSE]"},
    {-1998, " [ERR_BUFF_INVALID]"},
    {-1997, " [ERR_BUFF_OUTOFMEM]"},
    {-1996, " [ERR_BUFF_ALLOC_FAILED]"},
    {-1995, " [ERR_BUFF_SHUFFLE_FAILED]"},
    {-2998, " [ERR_SOCK_BADTYPE]"},
    {-2997, " [ERR_SOCK_IMPL]"},
    {-2996, " [ERR_SOCK_BADSOCK]"},
    {-2995, " [ERR_SOCK_TIMEOUT]"},
    {-2994, " [ERR_SOCK_REFUSED]"},
    {-2993, " [ERR_SOCK_NOCONN]"},
    {-2992, " [ERR_SOCK_NOBIND]"},
    {-2991, " [ERR_SOCK_BADADDR]"},
    {-2990, " [ERR_SOCK_NOLISTEN]"},
    {-2989, " [ERR_SOCK_NOACCEPT]"},
    {-2988, " [ERR_SOCK_WOULDBLOCK]"},
    {-2987, " [ERR_SOCK_BADOPT]"},
    {-2986, " [ERR_SOCK_BADFD]"},
    {-2985, " [ERR_SOCK_INVAL]"},
    {-2984, " [ERR_SOCK_UNCONN]"},
    {-2983, " [ERR_SOCK_INPROGRESS]"},
    {-2982, " [ERR_SOCK_RECV]"},
    {-2981, " [ERR_SOCK_SEND]"},
    {-2980, " [ERR_SOCK_OUTBOUND]"},
    {-2979, " [ERR_SOCK_STOP]"},
    {-3998, " [ERR_RELAY_ESTFAIL]"},
    {-3997, " [ERR_RELAY_READTIMEOUT]"},
    {-3996, " [ERR_RELAY_FETCHFAIL]"},
    {-3995, " [ERR_RELAY_AUTHFAIL]"},
    {-3994, " [ERR_RELAY_CONN_DATA_FAIL]"},
    {-3899, " [ERR_RELAY_HTTP_INVAL]"},
    {-3898, " [ERR_RELAY_HTTP_WAIT_POST_RESP]"},
    {-4998, " [ERR_TUNNEL_RECVERROR]"},
    {-4997, " [ERR_TUNNEL_SENDERROR]"},
    {-4995, " [ERR_TUNNEL_ESTFAIL]"},
    {-4992, " [ERR_TUNNEL_RECVBYE]"},
    {-4991, " [ERR_TUNNEL_RECVFIN]"},
    {-4990, " [ERR_TUNNEL_RECVOK]"},
    {-4989, " [ERR_TUNNEL_RECVAOK]"},
    {-4988, " [ERR_TUNNEL_RECVPIN]"},
    {-4987, " [ERR_TUNNEL_RECVPON]"},
    {-4986, " [ERR_TUNNEL_RECVKEEPALIVE]"},
    {-4984, " [ERR_TUNNEL_SENDFAILTIMEOUT]"},
    {-4983, " [ERR_TUNNEL_NOFREEMEMORY]"},
    {-4982, " [ERR_TUNNEL_INVALIDPARAM]"},
    {-4981, " [ERR_TUNNEL_SERVER_NOT_READY]"},
    {-4980, " [ERR_TUNNEL_RECVLATER]"},
    {-4979, " [ERR_TUNNEL_REQUESTTIMEOUT]"},
    {-4978, " [ERR_TUNNEL_ENABLE_BUDDIES]"},
    {-4977, " [ERR_TUNNEL_DISABLE_BUDDIES]"},
    {-4976, " [ERR_TUNNEL_CHANNELFULL]"},
    {-4975, " [ERR_TUNNEL_TUNNELNOTREADY]"},
    {-4973, " [ERR_TUNNEL_STOP]"},
    {-4972, " [ERR_TUNNEL_STOPRELAY]"},
    {-4971, " [ERR_TUNNEL_DNS_FAILED]"},
    {-4970, " [ERR_TUNNEL_ESTOK]"},
    {-4969, " [ERR_ESTOK_SERVER]"},
    {-4968, " [ERR_ESTOK_CLIENT]"},
    {-5998, " [TSA_TLS_ERROR_MISC]"},
    {-5997, " [TSA_TLS_SYSCALL]"},
    {-5996, " [TSA_TLS_ZERORETURN]"},
    {-5995, " [TSA_TLS_ERROR_IO]"},
    {-5994, " [TSA_TLS_CONNREFUSED]"},
    {-5993, " [TSA_TLS_CONNRESET]"},
    {-5992, " [TSA_TLS_NO_ROUTE]"},
    {-5991, " [TSA_TLS_TIMEOUT]"},
    {-5990, " [TSA_TLS_CLOSE]"},
    {-5989, " [TSA_TLS_WANTREAD]"},
    {-5988, " [TSA_TLS_WANTWRITE]"},
};

}  // namespace

const char* tsa_strerror(int code) {
  // Zero has no table entry; without this test it would be sent to strerror_r as an errno value.
  if (code == 0) return "OK";
  for (const auto& t : kTexts) {
    if (t.code == code) return t.text;
  }
  // Each thread formats into its own buffer: the socket thread and callers' threads ask for texts
  // at the same time.
  thread_local char buf[128];
  char sys[96];
  // This relies on the GNU strerror_r, which returns the text and may leave sys untouched by
  // pointing to a static string, so text is the one to print. On Linux, 111 gives "Connection
  // refused: 111".
  const char* text = strerror_r(code, sys, sizeof sys);
  // Copying into buf lets the result outlive sys, which is gone on return. A longer text is cut at
  // 127 characters plus the terminator.
  std::snprintf(buf, sizeof buf, "%s: %d", text, code);
  return buf;
}
