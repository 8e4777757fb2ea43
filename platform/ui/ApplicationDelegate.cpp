/*
 * Drives the application's lifecycle as a small state machine and passes each change to one
 * delegate. The functions share a single static state; a transition that does not fit the current
 * state returns without a callback. Notification registration uses the same state, with its
 * results fed in by the deliver and fail functions. Separately, it keeps a persistent identifier
 * in the data directory.
 */
#include "platform/ui/ApplicationDelegate.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "platform/foundation/Paths.h"
#include "platform/foundation/Timer.h"

namespace platform::ui {
namespace lifecycle {
namespace {

// The default values describe a process that has not launched; reset() returns to them by
// assigning a fresh object.
struct LifecycleState {
  std::shared_ptr<ApplicationDelegate> delegate;
  State state = State::NotRunning;
  unsigned types = 0;
  int remoteRegistrations = 0;
  bool hasToken = false;
};

LifecycleState& current() {
  static LifecycleState s;
  return s;
}

// The key of the delayed settings answer, so that reset() can cancel it.
const int kSettingsAnswerKey = 0;

}  // namespace

void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
  current().delegate = std::move(delegate);
}

std::shared_ptr<ApplicationDelegate> delegate() {
  return current().delegate;
}

State state() {
  return current().state;
}

void finishLaunching() {
  auto& s = current();
  if (s.state != State::NotRunning) return;
  // The state changes before the delegate is told, here and in the other transitions, so a
  // callback that asks for state() sees the new value.
  s.state = State::Inactive;
  // The local copy keeps the delegate alive during the call even if it replaces itself through
  // setDelegate().
  auto d = s.delegate;
  if (d) d->applicationDidFinishLaunching();
  becomeActive();
}

void becomeActive() {
  auto& s = current();
  if (s.state == State::NotRunning || s.state == State::Active) return;
  s.state = State::Active;
  if (auto d = s.delegate) d->applicationDidBecomeActive();
}

void resignActive() {
  auto& s = current();
  if (s.state != State::Active) return;
  s.state = State::Inactive;
  if (auto d = s.delegate) d->applicationWillResignActive();
}

void enterBackground() {
  auto& s = current();
  if (s.state == State::NotRunning || s.state == State::Background) return;
  // An active application is first told that it resigns; an inactive one goes straight to the
  // background.
  resignActive();
  s.state = State::Background;
  if (auto d = s.delegate) d->applicationDidEnterBackground();
}

void enterForeground() {
  auto& s = current();
  if (s.state != State::Background) return;
  // Returning takes two steps, Background to Inactive to Active, with a callback for each.
  s.state = State::Inactive;
  if (auto d = s.delegate) d->applicationWillEnterForeground();
  becomeActive();
}

void terminate() {
  auto& s = current();
  if (s.state == State::NotRunning) return;
  // Works from any running state and sends no resign or background callback first. A second call
  // finds NotRunning and does nothing.
  s.state = State::NotRunning;
  if (auto d = s.delegate) d->applicationWillTerminate();
}

bool openURL(const std::string& url, const std::string& sourceApplication) {
  auto d = current().delegate;
  return d && d->applicationOpenURL(url, sourceApplication);
}

void registerUserNotificationSettings(unsigned types) {
  current().types = types;
  // The types are readable at once, but the answer is scheduled with no delay instead of being
  // given inside this call. The delegate is looked up when the answer runs, so it goes to
  // whichever is set by then.
  performAfter(&kSettingsAnswerKey, 0, [types] {
    if (auto d = current().delegate) d->applicationDidRegisterUserNotificationSettings(types);
  });
}

void registerForRemoteNotifications() {
  ++current().remoteRegistrations;
}

unsigned registeredNotificationTypes() {
  return current().types;
}

int remoteNotificationRegistrationCount() {
  return current().remoteRegistrations;
}

bool isRegisteredForRemoteNotifications() {
  const auto& s = current();
  // Asking is not enough: a non-empty token must have arrived, and a later failure or empty token
  // turns this false again.
  return s.remoteRegistrations > 0 && s.hasToken;
}

void deliverDeviceToken(const std::vector<uint8_t>& token) {
  current().hasToken = !token.empty();
  if (auto d = current().delegate) d->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
}

void failToRegisterForRemoteNotifications(const std::string& error) {
  current().hasToken = false;
  if (auto d = current().delegate) d->applicationDidFailToRegisterForRemoteNotificationsWithError(error);
}

void deliverRemoteNotification(const Value& payload) {
  if (auto d = current().delegate) d->applicationDidReceiveRemoteNotification(payload);
}

// Writes lowercase hex in groups of four bytes: 01 02 03 04 ab becomes "<01020304 ab>", and an
// empty token "<>".
std::string deviceTokenDescription(const std::vector<uint8_t>& token) {
  std::string out = "<";
  char hex[3];
  for (size_t i = 0; i < token.size(); ++i) {
    if (i > 0 && i % 4 == 0) out.push_back(' ');
    std::snprintf(hex, sizeof hex, "%02x", token[i]);
    out += hex;
  }
  out.push_back('>');
  return out;
}

// Reads the form written above, ignoring spaces and angle brackets, so "<0102 ab>" gives the bytes
// 1, 2 and 171. Any other character or an odd number of digits gives an empty result, the same as
// empty input.
std::vector<uint8_t> deviceTokenFromHex(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '<' || c == '>') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    digits.push_back(c);
  }
  if (digits.size() % 2 != 0) return {};
  std::vector<uint8_t> out;
  for (size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

void reset() {
  // A pending answer would otherwise reach a delegate set after the reset.
  cancelPreviousPerformRequests(&kSettingsAnswerKey);
  current() = LifecycleState{};
}

}  // namespace lifecycle

namespace {

// Checks only the shape: 36 characters, dashes at the four fixed places and hex digits of either
// case elsewhere.
bool isUuidText(const std::string& t) {
  if (t.size() != 36) return false;
  for (size_t i = 0; i < t.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

std::string newUuid() {
  std::random_device rd;  // the system's generator
  uint8_t b[16];
  for (auto& x : b) x = static_cast<uint8_t>(rd());
  // These two lines set the version 4 and variant bits of a random UUID and keep the other bits:
  // 0xAB becomes 0x4B in byte 6, and 0xFF becomes 0xBF in byte 8.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace

// Returns the stored identifier while the file holds a well-formed one; a missing or damaged file
// is replaced with a new identifier. Trailing white space is trimmed before the check because the
// file is written with a newline.
std::string identifierForVendor() {
  const auto file = paths::dataDirectory() / "identifier_for_vendor";
  std::string text;
  if (paths::readFile(file, text)) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (isUuidText(text)) return text;
  }
  text = newUuid();
  paths::writeFileAtomically(file, text + "\n");
  return text;
}

}  // namespace platform::ui
