#pragma once
// The motion and the sound detection forms: a detection switch, an entry to the detection's own
// setting page (the motion area over a snapshot, or the sound level) and, on cameras that record
// to their card, a switch to record on detection. Apply sends the detection group and, where the
// camera reported a recorder group, the recorder group; the camera's confirmation is taken into
// both copies and reported to the settings root. Recording on motion and on sound exclude each
// other. Both pages work without a delegate. A request the hub refuses is said in an alert and the
// panel comes back; the sound page counts it all the same among the answers it waits for. Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/CameraSettings/IPCamSetting_GroupForm.h"
#include "platform/ui/Image.h"

// Who hears the active area page's values (the motion form).
class MDSettingDelegate {
 public:
  virtual ~MDSettingDelegate() = default;
  virtual void updateSensitivity(const std::string& sensitivity, const std::string& mask) = 0;
};

// Who hears the sound level page's level (the sound form).
class SDSettingDelegate {
 public:
  virtual ~SDSettingDelegate() = default;
  virtual void updateThredshold(int32_t level) = 0;
};

class IPCamSetting_DetectionRoot : public IPCamSetting_GroupForm {
 public:
  using Rows = std::vector<std::pair<std::string, std::string>>;  // row title key -> value, in order

  const Rows& mainRows() const { return m_sectDict_main; }
  const Rows& settingRows() const { return m_sectDict_setting; }
  int64_t sectionMain() const { return m_SECTION_MAIN; }
  int64_t sectionSetting() const { return m_SECTION_SETTING; }
  const std::shared_ptr<platform::ui::Switch>& enableSwitch() const { return m_switch_enable; }
  const std::shared_ptr<platform::ui::Switch>& recordSwitch() const { return m_switch_Notification; }
  // The row key shown at an index path ("" for none).
  std::string rowKeyAt(const platform::ui::IndexPath& ip) const;

  void parseAllThings() override;
  virtual void EnableChange() = 0;
  virtual void NotificationChange() = 0;
  // Opens the detection's setting page (after the short delay the row selection takes).
  virtual void openSettingPage() = 0;
  void onApply() override { applyAll(); }

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 protected:
  struct Keys {
    std::string sectionMain, rowEnable, sectionSetting, rowSetting, settingValue, rowRecord;
    std::string cellMain, cellSetting;
  };
  IPCamSetting_DetectionRoot(std::string group, std::string titleKey, std::string firstButtonKey,
                             const std::string& applyButtonKey = "UI_BTN_APPLY");
  virtual bool detectionOn() const = 0;
  virtual bool recordingOn() const = 0;
  virtual bool supportsRecording() const = 0;
  // Whether the camera records to a card this way: both feature lists hold "SDCARD" and the model
  // is not one that records elsewhere.
  bool recordsToCard() const;
  bool hasFeature(const char* list, const std::string& code) const;
  // A request the hub took shows its progress; a refused one is said and the panel comes back.
  // editsWentOut: the request carries the edits as they are now (see showProgress).
  bool sent(bool accepted, bool editsWentOut = true);
  // The end of a switch change: rows, then what the change sets after them, the table, and the
  // modified check.
  void afterSwitch(const std::function<void()>& afterRows = {});

  Keys keys_;
  Rows m_sectDict_main, m_sectDict_setting;
  int64_t m_SECTION_MAIN = -1, m_SECTION_SETTING = -1;
  std::shared_ptr<platform::ui::Switch> m_switch_enable, m_switch_Notification;
};

class IPCamSetting_MDRootVC : public IPCamSetting_DetectionRoot, public MDSettingDelegate {
 public:
  IPCamSetting_MDRootVC();
  std::string className() const override { return "IPCamSetting_MDRootVC"; }
  void setPageArguments(const platform::Value& arguments) override;
  void setSnapshotImage(std::shared_ptr<platform::ui::Image> image) override { m_snapshotImage = std::move(image); }
  const std::shared_ptr<platform::ui::Image>& snapshotImage() const { return m_snapshotImage; }

  bool differsFromOrigin() const override;
  bool backHasChanges() const override;
  void EnableChange() override;
  void NotificationChange() override;
  void openSettingPage() override;
  void applyAll() override;
  void updateSensitivity(const std::string& sensitivity, const std::string& mask) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 protected:
  bool detectionOn() const override { return modifiedData().MD_status; }
  bool recordingOn() const override { return modifiedData().MD_recordingStatus; }
  bool supportsRecording() const override { return modifiedData().MD_supportRecording; }

 private:
  std::shared_ptr<platform::ui::Image> m_snapshotImage;
  // The recorder group of an Apply, held until the camera has answered the motion group: each
  // request travels on its own connection, so sent together the camera could take the recording
  // change before the detection it depends on.
  struct PendingRecorder {
    bool on = false;
    platform::Value param;
  };
  std::optional<PendingRecorder> m_pendingRecorder;
};

class IPCamSetting_SDRootVC : public IPCamSetting_DetectionRoot, public SDSettingDelegate {
 public:
  IPCamSetting_SDRootVC();
  std::string className() const override { return "IPCamSetting_SDRootVC"; }
  int64_t callBackCount() const { return callBackCount_; }

  void viewWillAppear(bool animated) override;
  void EnableChange() override;
  void NotificationChange() override;
  void openSettingPage() override;
  void applyAll() override;
  void updateThredshold(int32_t level) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;

 protected:
  bool detectionOn() const override { return modifiedData().SD_status; }
  bool recordingOn() const override { return modifiedData().SD_recordingStatus; }
  bool supportsRecording() const override { return modifiedData().SD_supportRecording; }

 private:
  int64_t callBackCount_ = 0;
};

void registerDetectionPages();
