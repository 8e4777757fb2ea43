#pragma once
// The device feature file: what the application offers per device model and hardware revision, and
// application-wide settings. A first copy ships in the bundle; the manager keeps a copy in the
// documents folder, checks the content server for a newer one (a small checksum file first, the
// document only when the checksum changed) and answers the integrator's queries from the parsed
// document. Every query treats an entry of another type as missing. Main thread only; the lock
// only guards the parsed document against a reload.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/urlDownloader.h"
#include "platform/foundation/Value.h"

class FeatureManagerDelegate {
 public:
  virtual ~FeatureManagerDelegate() = default;
  // 1: the refresh ended with the checksum unchanged or a downloaded document handled; 0: a
  // download failed or timed out.
  virtual void onFeatureManagerEvent(int32_t status) = 0;
};

class FeatureManager : public urlDownloaderDelegate, public std::enable_shared_from_this<FeatureManager> {
 public:
  // Where the files come from; from the "featurefile" settings, replaced by tests.
  struct Options {
    std::string server;  // "https://host[:port]", no trailing "/"
    double checksumTimeout = 10;
    double documentTimeout = 20;
    urlDownloader::NetOptions net;
    std::filesystem::path bundleDirectory;  // where the bundle copies are
    static Options fromSettings();
  };

  static std::shared_ptr<FeatureManager> initWithDelegate(std::shared_ptr<FeatureManagerDelegate> delegate,
                                                          Options options = Options::fromSettings());
  ~FeatureManager() override;

  void setDelegate(std::shared_ptr<FeatureManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  void refreshFeatureFile();
  bool loadFeatureFromFile();
  // Whether a document holds at least one model group under "Device" (what a download must hold
  // to replace the working document).
  static bool hasDeviceSection(const platform::Value& doc);

  // Queries (none is std::nullopt or a null Value).
  std::optional<std::string> getModelGroup(const std::string& model);
  platform::Value getDeviceConfigWithType(uint64_t kind, const std::string& model, const std::string& hwVer,
                                          const std::string& agentVer);
  platform::Value getModelOpenApp(const std::string& model);
  platform::Value getAppList();
  platform::Value getConfigMobilePages();
  std::optional<std::string> getConfigADModeWithCountry(const std::string& country);
  int64_t getConfigRelayCountdownWithSite(const std::string& site);
  std::vector<std::string> getDeviceGroupsByApp(uint64_t app);
  std::vector<std::string> getModelsInGroup(const std::string& group, uint64_t app);
  platform::Value getTessaraConfig();
  bool getModelSupportSite(const std::string& model, const std::string& siteURL, const std::string& hwVer);
  std::optional<std::vector<std::string>> getHWVersion(const std::string& model);
  bool isSupportRecorderByType(uint64_t kind, const std::string& site);
  std::optional<std::string> getURLByRecorderType(uint64_t kind, const std::string& site);
  std::string getSSIDPrefix(const std::string& model);
  bool checkAgentVersionInvaild(const std::string& model, const std::string& hwVer, const std::string& version);
  std::optional<std::string> getWebURLByWeb_pageTag(const std::string& tag);
  std::optional<std::string> getSupportedAPPNameByModel(const std::string& model);
  std::optional<std::string> getAPPDownloadURLByName(const std::string& name);

  static std::optional<std::string> retrieveTargetInArray(const std::vector<std::string>& keys,
                                                          const std::string& value, size_t length);

  // State, for the integrator and tests.
  bool runningFlag() const { return runningFlag_; }
  bool jsonFinishFlag() const { return jsonFinishFlag_; }
  const std::string& hwSessionName() const { return hwSessionName_; }
  // "cfg_devices" or, for the baby-camera edition, "cfg_devices_nursery".
  const std::string& baseName() const { return baseName_; }
  const std::string& folder() const { return folder_; }
  // Tests feed a document straight in (the fuzz target).
  void setConfigDict(platform::Value v);

  static constexpr const char* kJsonVersion = "1.0.1";

  struct Token {};
  FeatureManager(Token, std::shared_ptr<FeatureManagerDelegate> delegate, Options options);

 private:
  void start();
  void onFinishDownload(urlDownloader& downloader, const std::optional<std::string>& data, const std::string& url,
                        int64_t responseCode) override;
  void refreshDone(int64_t status);
  bool copyFromBundle(const std::string& file) const;
  std::filesystem::path documentsFile(const std::string& extension) const;
  std::string serverURL(const std::string& extension) const;
  // Unlocked helpers; the lock is not re-entrant.
  const platform::Value* findAtSection(const std::string& model, std::string* group) const;
  platform::Value deviceConfig(uint64_t kind, const std::string& model, const std::string& hwVer,
                               const std::string& agentVer) const;
  std::optional<std::vector<std::string>> hwVersions(const std::string& model) const;
  std::vector<std::string> modelsInGroup(const std::string& group, uint64_t app) const;
  const platform::Value* hardwareEntry(const std::string& model, const std::string& hwVer) const;
  bool parseInto(const std::string& text);

  Options options_;
  std::string appBundleName_;
  std::string hwSessionName_;
  std::string baseName_ = "cfg_devices";
  std::string folder_ = "/384/";
  platform::Value configDict_;
  std::mutex lock_;
  bool jsonFinishFlag_ = false;
  bool runningFlag_ = false;
  std::shared_ptr<urlDownloader> downloader_;
  std::shared_ptr<FeatureManagerDelegate> delegate_;
};
