#pragma once
// The first page of the setup wizard. It asks whether the user finds the setup code on the
// device's sticker; "yes" (with camera access) reads the camera's frames until a code is
// recognised, checks it and keeps the device's model, MAC address, Wi-Fi name and PIN in the hub's
// setup state; "no", or a code that cannot be read, leads to the model list instead. From the model
// it routes through the power-on page to the model's WPS promotion, its one install guide or the
// list of its setup methods; a model this application does not set up points to the application
// that does. Main thread only: the camera's answers and codes reach it on the main loop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Setup/QRCodeScanInfo.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The scan's outcomes; every operation does nothing by default (a delegate takes only what it needs).
class QRCodeDelegate {
 public:
  virtual ~QRCodeDelegate() = default;
  virtual void didQRCodeScanSuccessWithResult(const QRCodeScanInfo& /*result*/) {}
  virtual void onQRCodeScanSkipClicked() {}
  virtual void onQRCodeScanCancelClicked() {}
};

class QRCodeViewController : public platform::ui::ViewController,
                             public platform::ui::AlertViewDelegate,
                             public QRCodeDelegate {
 public:
  static constexpr const char* kLayoutName = "QRCodeViewController";
  // Plain alerts (camera refused or missing, Wi-Fi required), the scan failure (model list or
  // another scan) and the unsupported model (download the other application).
  static constexpr int64_t kTagPlain = 2305;
  static constexpr int64_t kTagScanFail = 2373;
  static constexpr int64_t kTagUnsupported = 2383;
  // Setup types: from a scanned code, or from the model list.
  static constexpr uint64_t kSetupQRCode = 0;
  static constexpr uint64_t kSetupManual = 1;

  // nibName: the layout; empty takes the idiom's.
  explicit QRCodeViewController(std::string nibName = {});
  // The page, its own delegate.
  static std::shared_ptr<QRCodeViewController> initWithNibName(const std::string& nibName);
  std::string className() const override { return "QRCodeViewController"; }
  static void registerLayouts();

  // Outlets.
  const std::shared_ptr<platform::ui::Label>& message1() const { return message1_; }
  const std::shared_ptr<platform::ui::ImageView>& illustration() const { return illustration_; }
  const std::shared_ptr<platform::ui::Button>& buttonNext() const { return buttonNext_; }
  const std::shared_ptr<platform::ui::Button>& button2() const { return button2_; }
  const std::shared_ptr<platform::ui::View>& readerView() const { return readerView_; }
  // The camera's picture inside the reader (aspect-fill); none while not reading.
  const std::shared_ptr<platform::ui::ImageView>& videoPreviewLayer() const { return preview_; }
  const std::shared_ptr<platform::media::CaptureSession>& captureSession() const { return captureSession_; }

  const QRCodeScanInfo& scanResult() const { return scanResult_; }
  const std::string& downloadAppURL() const { return downloadAppURL_; }
  bool isScanning() const { return scanning_; }
  bool isParsing() const { return parsing_; }
  void setDelegate(std::weak_ptr<QRCodeDelegate> d) { delegate_ = std::move(d); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  void clickButtonNext();
  void clickButton2();
  void onClickBackButton();
  bool startReading();
  void stopReading();
  // The codes the camera recognised in one frame (the platform delivers them on the main loop).
  void captureOutput(const std::vector<platform::media::MetadataObject>& objects);

  void didQRCodeScanSuccessWithResult(const QRCodeScanInfo& result) override;
  void onQRCodeScanSkipClicked() override;
  void onQRCodeScanCancelClicked() override;

  void checkModel(const std::string& model, const std::string& hwVer, uint64_t setupType);
  void checkQIGAmountByModel(const std::string& model, const std::string& hwVer, uint64_t setupType);
  void gotoManualQIGSetupByModel(const std::string& model, const std::string& hwVer, uint64_t setupType);
  void gotoQIGTypeSelectionPageByModel(const std::string& model, const std::string& hwVer, uint64_t setupType);
  void pushQIGViewByType(uint64_t type, const std::string& model, const std::string& hwVer);

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // The model a choice from the model list sets up: the models of setup.json "b1_models" with
  // hardware version "B" are their "B1" revision.
  static std::string modelOfChoice(const std::string& model, const std::string& hwVer);

 private:
  std::shared_ptr<QRCodeViewController> self();
  std::shared_ptr<QRCodeDelegate> delegate() const { return delegate_.lock(); }
  void showReader(bool show);
  void beginScanning();
  void showFrame(const std::shared_ptr<const platform::media::RGBImage>& frame);
  void stopAfterCode();
  void log(const char* page) const;

  std::shared_ptr<platform::ui::Label> message1_;
  std::shared_ptr<platform::ui::ImageView> illustration_, preview_, scanFrame_, scanMask_;
  std::shared_ptr<platform::ui::Button> buttonNext_, button2_;
  std::shared_ptr<platform::ui::View> readerView_;
  std::shared_ptr<platform::media::CaptureSession> captureSession_;
  std::weak_ptr<QRCodeDelegate> delegate_;
  QRCodeScanInfo scanResult_;
  std::string downloadAppURL_;
  bool scanning_ = false;
  bool parsing_ = false;
};

// Registers the wizard's pages with the hub's page table.
void registerSetupPages();
