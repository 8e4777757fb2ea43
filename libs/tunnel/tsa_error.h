/*
 * Defines the result codes shared by the library's modules and declares the lookup that turns them
 * into text. Dividing the magnitude by 1000 gives the group: 0 general, 1 buffers, 2 sockets, 3
 * relay services, 4 tunnel, 5 secure transport; -4971 is thus a tunnel code. The constants are
 * inline, so many source files can include them without clashing definitions. The lookup's table
 * repeats the numbers as literals, so the two must be changed together.
 */
#pragma once
// One numbering for every failure of the relay tunnel library: 0 is success, each module owns a
// range of negative codes. Functions return these codes; nothing in the library throws.

// General
inline constexpr int TSA_ERR_GENERIC = -1;
inline constexpr int TSA_ERR_FILE_NOT_ENOUGH = -972;  // fewer bytes buffered than asked for
inline constexpr int TSA_ERR_NULL_POINTER = -973;
// Distinct from TSA_ERR_BUFF_OUTOFMEM (-1997) and TSA_ERR_TUNNEL_NOFREEMEMORY (-4983): a test for
// one of them does not match the others.
inline constexpr int TSA_ERR_NO_MEMORY = -974;
// The numbering has gaps, here at -975, so code must not assume that each number in a range has a
// name.
inline constexpr int TSA_ERR_RANGE = -976;
inline constexpr int TSA_ERR_NO_CONNECTION = -977;
inline constexpr int TSA_ERR_DB_QUERY = -978;
inline constexpr int TSA_ERR_MMC_TAG = -979;
inline constexpr int TSA_ERR_MMC_KEY = -980;
inline constexpr int TSA_ERR_MMC_SET = -981;
inline constexpr int TSA_ERR_OVERFLOW = -982;
inline constexpr int TSA_ERR_SYSTEM = -983;
inline constexpr int TSA_ERR_INVALID_FORMAT = -984;
inline constexpr int TSA_ERR_NO_FILE = -985;
inline constexpr int TSA_ERR_INVALID_PORT = -986;
inline constexpr int TSA_ERR_AUTH_FAIL = -987;
inline constexpr int TSA_ERR_NO_SITE = -988;
inline constexpr int TSA_ERR_MMC_TAG_EMPTY = -989;
inline constexpr int TSA_ERR_XML_DOC = -990;
inline constexpr int TSA_ERR_MAC_MISMATCH = -991;
inline constexpr int TSA_ERR_INPUT_LEN = -992;
inline constexpr int TSA_ERR_INVALID_CMD = -993;
// tsa_create_clnt returns this when the role is neither client nor device.
inline constexpr int TSA_ERR_ATTRIBUTE = -994;
inline constexpr int TSA_ERR_EXIST = -995;
inline constexpr int TSA_ERR_RANDOM_STRING = -996;
inline constexpr int TSA_ERR_MISMATCH = -997;
inline constexpr int TSA_ERR_TO_CLOSE = -998;  // the service or client is to be closed

// Buffers
inline constexpr int TSA_ERR_BUFF_INVALID = -1998;
inline constexpr int TSA_ERR_BUFF_OUTOFMEM = -1997;
inline constexpr int TSA_ERR_BUFF_ALLOC_FAILED = -1996;
inline constexpr int TSA_ERR_BUFF_SHUFFLE_FAILED = -1995;

// Sockets
inline constexpr int TSA_ERR_SOCK_BADTYPE = -2998;
inline constexpr int TSA_ERR_SOCK_IMPL = -2997;
inline constexpr int TSA_ERR_SOCK_BADSOCK = -2996;
// Timeouts have a code per group: this one, -3997 for relay reads, -4979 for tunnel requests and
// -5991 for secure transport. A caller handling timeouts in general has to test for each.
inline constexpr int TSA_ERR_SOCK_TIMEOUT = -2995;
inline constexpr int TSA_ERR_SOCK_REFUSED = -2994;
inline constexpr int TSA_ERR_SOCK_NOCONN = -2993;
inline constexpr int TSA_ERR_SOCK_NOBIND = -2992;
inline constexpr int TSA_ERR_SOCK_BADADDR = -2991;
inline constexpr int TSA_ERR_SOCK_NOLISTEN = -2990;
inline constexpr int TSA_ERR_SOCK_NOACCEPT = -2989;
// Not a negated errno: EWOULDBLOCK from a system call has to be mapped to this value before
// callers can compare against it.
inline constexpr int TSA_ERR_SOCK_WOULDBLOCK = -2988;
inline constexpr int TSA_ERR_SOCK_BADOPT = -2987;
inline constexpr int TSA_ERR_SOCK_BADFD = -2986;
inline constexpr int TSA_ERR_SOCK_INVAL = -2985;
inline constexpr int TSA_ERR_SOCK_UNCONN = -2984;
inline constexpr int TSA_ERR_SOCK_INPROGRESS = -2983;
inline constexpr int TSA_ERR_SOCK_RECV = -2982;
inline constexpr int TSA_ERR_SOCK_SEND = -2981;
inline constexpr int TSA_ERR_SOCK_OUTBOUND = -2980;
inline constexpr int TSA_ERR_SOCK_STOP = -2979;

// Relay services
inline constexpr int TSA_ERR_RELAY_ESTFAIL = -3998;
inline constexpr int TSA_ERR_RELAY_READTIMEOUT = -3997;
inline constexpr int TSA_ERR_RELAY_FETCHFAIL = -3996;
inline constexpr int TSA_ERR_RELAY_AUTHFAIL = -3995;
inline constexpr int TSA_ERR_RELAY_CONN_DATA_FAIL = -3994;
// The HTTP codes start a block of their own at -3899, still inside the 3000s and apart from the
// -399x codes above.
inline constexpr int TSA_ERR_RELAY_HTTP_INVAL = -3899;
inline constexpr int TSA_ERR_RELAY_HTTP_WAIT_POST_RESP = -3898;

// Tunnel
inline constexpr int TSA_ERR_TUNNEL_RECVERROR = -4998;
inline constexpr int TSA_ERR_TUNNEL_SENDERROR = -4997;
// tsa_create_clnt returns this both when the socket layer is not running and when creating the
// client fails, so the code alone does not tell the two apart.
inline constexpr int TSA_ERR_TUNNEL_ESTFAIL = -4995;
inline constexpr int TSA_ERR_TUNNEL_RECVBYE = -4992;
inline constexpr int TSA_ERR_TUNNEL_RECVFIN = -4991;
inline constexpr int TSA_ERR_TUNNEL_RECVOK = -4990;
inline constexpr int TSA_ERR_TUNNEL_RECVAOK = -4989;
inline constexpr int TSA_ERR_TUNNEL_RECVPIN = -4988;
inline constexpr int TSA_ERR_TUNNEL_RECVPON = -4987;
inline constexpr int TSA_ERR_TUNNEL_RECVKEEPALIVE = -4986;
inline constexpr int TSA_ERR_TUNNEL_SENDFAILTIMEOUT = -4984;
inline constexpr int TSA_ERR_TUNNEL_NOFREEMEMORY = -4983;
// Covers a null input to tsa_create_clnt as well as an id with no client. tsa_start can return it
// after a first successful lookup, if the client was freed while the host name was being resolved.
inline constexpr int TSA_ERR_TUNNEL_INVALIDPARAM = -4982;
inline constexpr int TSA_ERR_TUNNEL_SERVER_NOT_READY = -4981;
inline constexpr int TSA_ERR_TUNNEL_RECVLATER = -4980;  // not enough bytes yet; called again later
inline constexpr int TSA_ERR_TUNNEL_REQUESTTIMEOUT = -4979;
inline constexpr int TSA_ERR_TUNNEL_ENABLE_BUDDIES = -4978;
inline constexpr int TSA_ERR_TUNNEL_DISABLE_BUDDIES = -4977;
inline constexpr int TSA_ERR_TUNNEL_CHANNELFULL = -4976;
inline constexpr int TSA_ERR_TUNNEL_TUNNELNOTREADY = -4975;  // tunnel full: pause the local side
inline constexpr int TSA_ERR_TUNNEL_STOP = -4973;
inline constexpr int TSA_ERR_TUNNEL_STOPRELAY = -4972;
// tsa_start returns this when resolution gives no address. It looks the client up again first, so
// a client that has vanished is reported as TSA_ERR_TUNNEL_INVALIDPARAM instead.
inline constexpr int TSA_ERR_TUNNEL_DNS_FAILED = -4971;
inline constexpr int TSA_ERR_TUNNEL_ESTOK = -4970;
// Belongs to the tunnel range although its name lacks TUNNEL; its text is " [ERR_ESTOK_SERVER]".
inline constexpr int TSA_ERR_ESTOK_SERVER = -4969;
inline constexpr int TSA_ERR_ESTOK_CLIENT = -4968;

// Secure transport
inline constexpr int TSA_TLS_ERROR_MISC = -5998;
// Texts of this group keep the full constant name, as in " [TSA_TLS_TIMEOUT]", while the other
// groups drop the TSA_ prefix.
inline constexpr int TSA_TLS_SYSCALL = -5997;
inline constexpr int TSA_TLS_ZERORETURN = -5996;
inline constexpr int TSA_TLS_ERROR_IO = -5995;
inline constexpr int TSA_TLS_CONNREFUSED = -5994;
inline constexpr int TSA_TLS_CONNRESET = -5993;
inline constexpr int TSA_TLS_NO_ROUTE = -5992;
inline constexpr int TSA_TLS_TIMEOUT = -5991;
inline constexpr int TSA_TLS_CLOSE = -5990;
inline constexpr int TSA_TLS_WANTREAD = -5989;
inline constexpr int TSA_TLS_WANTWRITE = -5988;

// Text of a code: "OK" for 0, " [NAME]" for a listed code, else the system's text and the number.
// The text lives in storage of the calling thread, valid until that thread's next call.
const char* tsa_strerror(int code);
