#pragma once
// The one shared entry through which pages add and remove observers and post the application's
// named notifications. It forwards to the default notification centre, so pages that register on
// the centre directly hear the same posts.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"

// Navigation and device lists.
inline constexpr const char* kModeSwitchNotification = "modeSwitch";
inline constexpr const char* kEnterDeviceNotification = "enterDevice";
inline constexpr const char* kRefreshListDataNotification = "refreshListData";
inline constexpr const char* kUpdateDeviceListNotification = "updateDeviceList";
inline constexpr const char* kTableViewScrollToTopNotification = "tableViewScrollToTop";
inline constexpr const char* kJumpToListNotification = "jumpToList";
inline constexpr const char* kReconnectNotification = "reconnect";
inline constexpr const char* kEnteringSetupNotification = "enteringSetup";
inline constexpr const char* kFeatureFileUpdatedNotification = "featureFileUpdated";
inline constexpr const char* kFwUpgradeStatusChangeNotification = "fwUpgradeStatusChange";
inline constexpr const char* kNeedShowEmptyContentNotification = "R_NeedShowEmptyContent";
inline constexpr const char* kHandleManualRecordingNotification = "handleManualRecording";
inline constexpr const char* kFeatureButtonClickNotification = "featureButtonClick";
// Recording data.
inline constexpr const char* kCloudNvrTimeNotification = "cloud_nvr_time";
inline constexpr const char* kCloudNvrEventNotification = "cloud_nvr_event";
inline constexpr const char* kDuduvEDIDataStatusNotification = "DuduvEDIDataStatusNotification";
inline constexpr const char* kDuduvEDIDataStatusKey = "DuduvEDIDataStatus";
inline constexpr const char* kDuduvEDIDataTargetDeviceKey = "DuduvEDIDataTargetDevice";
// Live view.
inline constexpr const char* kEnableMenuButtonNotification = "enableMenuButton";
inline constexpr const char* kHandleHDClickNotification = "handleHDClick";
inline constexpr const char* kHandleFEClickNotification = "handleFEClick";
inline constexpr const char* kHandleIRClickNotification = "handleIRClick";
inline constexpr const char* kHandleWLEDClickNotification = "handleWLEDClick";
inline constexpr const char* kHandlePTModeSettingNotification = "handlePTModeSetting";
inline constexpr const char* kHandleButtonFadeOutNotification = "handleButtonFadeOut";
inline constexpr const char* kHandleCamSpeakerChangeNotification = "handleCamSpeakerChange";
inline constexpr const char* kHandleBrightnessChangeNotification = "handleBrightnessChange";
inline constexpr const char* kHandleHDDefaultSettingNotification = "handleHDDefaultSetting";
inline constexpr const char* kHandleFEDefaultSettingNotification = "handleFEDefaultSetting";
inline constexpr const char* kHandleIRDefaultSettingNotification = "handleIRDefaultSetting";
inline constexpr const char* kHandleWLEDDefaultSettingNotification = "handleWLEDDefaultSetting";
inline constexpr const char* kHandlePrivacyModeNotification = "handlePrivacyMode";
inline constexpr const char* kGlobalSettingDoneNotification = "R_GlobalSettingDone";
inline constexpr const char* kNeedReloginNotification = "R_NeedRelogin";
// Others.
inline constexpr const char* kBlockButtonClickedNotification = "blockButtonClicked";
// Posted by text fields on every edit (the platform's text-change notification).
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
// Posted by the application delegate as the application is about to leave the foreground.
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";

class NotificationCenterHandler {
 public:
  using Handler = std::function<void(const platform::Notification&)>;

  static NotificationCenterHandler& sharedInstance();

  // Registers an observer held weakly: once it is destroyed its message is never sent again.
  // object: when set, only posts whose object is that same pointer are delivered.
  template <class T>
  void addObserver(const std::shared_ptr<T>& observer, void (T::*selector)(const platform::Notification&),
                   const std::string& name, const void* object = nullptr) {
    std::weak_ptr<T> weak = observer;
    addObserver(observer.get(), name, object, [weak, selector](const platform::Notification& n) {
      if (auto strong = weak.lock()) ((*strong).*selector)(n);
    });
  }
  // Registers a handler under an observer identity; the caller removes it before the identity goes.
  void addObserver(const void* observer, const std::string& name, const void* object, Handler handler);

  // Drops every registration of the observer for the name, whatever message or object each has.
  void removeObserver(const void* observer, const std::string& name, const void* object = nullptr);
  void removeObserver(const void* observer);

  void postNotificationName(const std::string& name, std::any object = {});

  // The identity an object filter compares with: a raw or shared pointer carried by the post.
  static const void* objectIdentity(const std::any& object);

 private:
  NotificationCenterHandler() = default;
};
