#pragma once
// One application button of the other-applications grid and its face. The button shows two
// pictures of its face (normal and highlighted), not live views; it redraws them once, when the
// application's icon has arrived.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/UIKit/AsyncImageView_iPad.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MyAppsButton;

// Where a button being built takes its application from.
class MyAppsButtonDataSource {
 public:
  virtual ~MyAppsButtonDataSource() = default;
  // The next application's entry (a copy of the hub's entry with "Name").
  virtual platform::Value fillAppInfoDictinary() { return platform::Value::object(); }
  // Whether the system can open the button's launch address; moves on to the next entry.
  virtual bool isInstalledInDevice(const MyAppsButton&) { return false; }
};

class MyAppsButtonView : public platform::ui::View {
 public:
  static constexpr double kSide = 140;
  // The face with its layout's own size; the frame given is not applied.
  static std::shared_ptr<MyAppsButtonView> initWithFrame(platform::ui::Rect frame);
  MyAppsButtonView();
  std::string className() const override { return "MyAppsButtonView"; }

  void setInfoDictionary(const platform::Value& info);
  void setisInstalledInDeviceFlag(bool installed);
  void setStateHilight(bool on);

  std::shared_ptr<platform::ui::ImageView> m_background;
  std::shared_ptr<AsyncImageView_iPad> m_appImage;
  std::shared_ptr<platform::ui::Label> m_appName;
  std::shared_ptr<platform::ui::ImageView> m_crossCover;
  std::shared_ptr<platform::ui::ImageView> m_shadow;
  platform::Value m_infoDict = platform::Value::object();
  bool m_isExistInDevice = false;
};

class MyAppsButton : public platform::ui::Button, public AsyncImageViewDelegate_iPad {
 public:
  static std::shared_ptr<MyAppsButton> initWithFrame(platform::ui::Rect frame,
                                                     const std::shared_ptr<MyAppsButtonDataSource>& datasource);
  explicit MyAppsButton(platform::ui::Rect frame) : Button(frame) {}
  ~MyAppsButton() override;
  std::string className() const override { return "MyAppsButton"; }

  std::string getName() const { return platform::stringValue(m_infoDict, "Name"); }
  const platform::Value& getInfoPage() const;
  // The launch address with the encrypted account and device; none when it cannot be made.
  std::optional<std::string> getURLScheme() const;
  static std::shared_ptr<platform::ui::Image> captureImageFromView(platform::ui::View& view);
  void onImageLodingFinish() override;

  bool isInstalledInDevice() const { return m_isInstalledInDevice; }
  bool isImageDone() const { return m_isImageDone; }
  // How often the pictures were drawn (1 when built, 2 once the icon arrived).
  int64_t redraws() const { return redraws_; }
  const std::shared_ptr<MyAppsButtonView>& faceView() const { return m_faceView; }
  const platform::Value& infoDict() const { return m_infoDict; }

 private:
  void drawFaces(const std::shared_ptr<MyAppsButtonView>& normal, const std::shared_ptr<MyAppsButtonView>& highlighted);
  std::shared_ptr<MyAppsButtonView> makeFace() const;

  std::shared_ptr<MyAppsButtonView> m_faceView;
  platform::Value m_infoDict = platform::Value::object();
  std::weak_ptr<MyAppsButtonDataSource> datasource_;  // the page that holds this button
  bool m_isInstalledInDevice = false;
  bool m_isImageDone = false;
  int64_t redraws_ = 0;
};
