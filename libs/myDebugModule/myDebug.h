#pragma once
// The setup log: while a device is being set up, pages, modules and the cloud client write short
// lines (page shown, command sent, result received) to one file rolled daily. Secrets are masked
// before a line leaves the caller, whatever shape they arrive in. Also the hex dump of stream
// bytes and the edition test.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class myDebug {
 public:
  // Line types of logMessage.
  enum : uint64_t {
    kLogTypeIdentification = 0,  // "I[tag][device name]"
    kLogTypePage = 1,            // "P[...]"
    kLogTypeCommand = 2,         // "C[...]"
    kLogTypeResult = 3,          // "R[...]"
    kLogTypeTimeout = 4,         // "R[TIMEOUT]"
  };

  // What the identification line says about the phone: its idiom and its user-given name.
  struct DeviceFacts {
    bool isTablet = false;
    std::string name;
  };
  using DeviceFactsProvider = std::function<DeviceFacts()>;

  // Creates the daily-rolled file logger (at most one file kept) and returns the path of its
  // current file; "" when the file cannot be opened. A second call replaces the first logger.
  static std::string initLogger();
  // Waits for every line handed over so far, then closes the file. Lines logged afterwards are
  // written nowhere.
  static void removeLogger();
  // Waits until every line handed over so far is in the file (before the file is copied).
  static void flushLogger();
  // Writes one line of the given type; an absent message counts as empty. Returns at once.
  static void logMessage(std::optional<std::string_view> message, uint64_t logType);
  // Masks secrets (see SecretMask.h): ";"-separated fields under the keys "X=", "P=", "7=", "8=",
  // "11=", "14=", "U=", "C=", "18=", "Y=", and anywhere in the text the values of password=, pw=,
  // new_password=, passphrase=, login_pass=, smtpPass1=, access_token=, auth_key=, decrypt_key=,
  // token=, PreSharedKey=, Key1=, Authorization= (with "=" or ":", quoted or not, each to the end of
  // its field) and the rest of a line after Authorization: or (Set-)Cookie:.
  static std::string removeSensitiveContent(std::string_view text);
  // Hex dump of at most 50240 bytes to standard output.
  static void dataDump(std::span<const uint8_t> bytes, size_t length);
  static std::string dataDumpText(std::span<const uint8_t> bytes, size_t length);
  // YES when the bundle's "RunExe" is "plus".
  static bool isPlusEdition();

  // The three identification tags (tablet plus, tablet other, phone).
  static std::string editionTag(bool isTablet, bool isPlus);
  // The application layer tells the idiom and name; without it the phone tag and the host name.
  static void setDeviceFactsProvider(DeviceFactsProvider provider);
  // Percent-escaping of the line contents: everything outside RFC 2396's unreserved and reserved
  // characters becomes "%XX" per UTF-8 byte.
  static std::string percentEscape(std::string_view text);
  // The text of the line a message of the given type gives (none for an unknown type).
  static std::optional<std::string> lineFor(std::optional<std::string_view> message, uint64_t logType);
};
