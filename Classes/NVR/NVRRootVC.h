/*
 * Declares a controller that serves as page, table source and delegate, and receiver of text
 * field, alert, page bar and camera callbacks. Its members fall into what setDevice derives from
 * the recorder dictionary, the widgets, and the flags that carry a sign-in from one callback to
 * the next. The two fields exist from construction, the table from loadView and the overlay from
 * viewDidLoad. The recorder must be set before viewDidLoad, which registers for its events.
 */
#pragma once
// The tablet's recorder sign-in form (user name and password) in the detail side of the split
// view, with an automatic sign-in from the pair kept after the last successful one; on success the
// recorder's channel list.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Utility/myActivityIndicatorView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class TessaraGlobalHandler;

class NVRRootVC : public platform::ui::ViewController,
                  public ArgumentsPage,
                  public PageBarClient,
                  public CameraDelegate,
                  public platform::ui::TableViewDataSource,
                  public platform::ui::TableViewDelegate,
                  public platform::ui::TextFieldDelegate,
                  public platform::ui::AlertViewDelegate {
 public:
  // Seconds from a request that was sent to the time-out alert.
  static constexpr double kLoginTimeoutSeconds = 25;
  // The click handler acts on this tag alone; the other two only mark their alerts.
  static constexpr int64_t kNewFirmwareTag = 2311;
  static constexpr int64_t kTimeoutTag = 2331;
  static constexpr int64_t kFailedTag = 2305;
  // Number under which this page names itself to the page bar when it locks or frees it.
  static constexpr int64_t kPage = 8;

  // Both arguments may be left out; without rootNavi the channel list is given a null outer
  // controller.
  explicit NVRRootVC(const platform::Value& device = platform::Value::object(),
                     std::shared_ptr<platform::ui::NavigationController> rootNavi = nullptr);
  ~NVRRootVC() override;
  std::string className() const override { return "NVRRootVC"; }
  // {"nibName", "InfoDict": recorder dictionary}.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  // The cloud list's page bar (the list outlives the page).
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> d) override { pageCTLDelegate_ = std::move(d); }

  const std::shared_ptr<platform::ui::TextField>& userNameField() const { return tfUserName_; }
  const std::shared_ptr<platform::ui::TextField>& passwordField() const { return tfPassWord_; }
  const std::shared_ptr<platform::ui::TableView>& infoTable() const { return infoTable_; }
  const std::shared_ptr<myActivityIndicatorView>& loadingView() const { return loadingIndicatorView_; }
  // True from a request being sent until a final answer or the time-out.
  bool isLoginNow() const { return isLoginNow_; }

  void initTitle();
  // Fills the fields and signs in with the stored pair; without one it leaves the form as it is.
  void autoLogin();
  // Sends whatever the fields hold, then closes the keyboard.
  void signIn();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  bool textFieldShouldReturn(platform::ui::TextField& field) override;

  // Section 0 has the two input rows and section 1 the single sign-in row; cellForRowAtIndexPath
  // depends on this layout.
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  std::shared_ptr<platform::ui::TextField> makeField(int64_t tag);
  void setDevice(const platform::Value& device);
  // Sets the sign-in state that loginEnded clears, so whatever is added to one needs its
  // counterpart in the other.
  void startLogin(const std::string& user, const std::string& password);
  void loginEnded();
  void cancelTimeout();
  void handleLoginTimeout();
  void showOverlay(const std::string& text);

  platform::Value arguments_;
  std::weak_ptr<PageCTLDelegate> pageCTLDelegate_;
  // Weak, so it has to be locked at use and may then give null.
  std::weak_ptr<platform::ui::NavigationController> rootNaviController_;
  platform::Value infoDict_ = platform::Value::object();
  // The recorder's number, taken from infoDict_; hub calls and stored credentials go by it.
  std::string tessaraID_;
  std::shared_ptr<platform::ui::TableView> infoTable_;
  platform::Value devListArray_ = platform::Value::array();
  std::shared_ptr<myActivityIndicatorView> loadingIndicatorView_;
  std::shared_ptr<platform::ui::TextField> tfUserName_, tfPassWord_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  bool isLoginNow_ = false;
  // Set before the automatic sign-in starts, both on appearance and after a declined upgrade, so
  // the two paths together run it at most once.
  bool everAutoLogin_ = false;
  // Set when the page is popped, to keep the destructor from closing the connection a second time.
  bool closed_ = false;
  // Id of the waiting time-out, with 0 for none.
  uint64_t timeoutId_ = 0;
  // Taken at construction and used by the destructor alone; the other methods ask for the shared
  // hub when they need it.
  std::weak_ptr<TessaraGlobalHandler> hub_;
};
