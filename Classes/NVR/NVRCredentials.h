#pragma once
// The recorder sign-in pair kept after a successful sign-in, one per recorder number, in the
// platform's secret store (never in the user defaults). Entries that older versions left in the
// user defaults are moved here on first use and then deleted: the phone's "nvrarray" (scrambled
// passwords; the first entry per recorder counts, and only when its text is whole) and the
// tablet's plain "<number>_username" / "<number>_password".
#include <optional>
#include <string>

struct NVRCredential {
  std::string user;
  std::string password;
};

class NVRCredentials {
 public:
  static std::optional<NVRCredential> load(const std::string& number);
  static bool save(const std::string& number, const NVRCredential& credential);
  static void forget(const std::string& number);
  // Moves what the user defaults still hold (done by load/save/forget; idempotent).
  static void migrateFromDefaults(const std::string& number);

  static constexpr const char* kService = "recorder-sign-in";
};
