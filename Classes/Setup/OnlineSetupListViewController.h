#pragma once
// The wizard's list of setup methods for a model that offers several: one card per method
// (Ethernet, power line, the camera's own access point, Bluetooth LE), in the order Ethernet first,
// then the others as the feature file names them. A tap answers the card's guide type to the
// creator's handler, which opens that guide.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/UIKit/PaddingTableViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class OnLineSetupTypeCell : public PaddingTableViewCell {
 public:
  static constexpr const char* kLayoutName = "OnLineSetupTypeCell";
  static constexpr const char* kReuseIdentifier = "OnLineSetupTypeCell";
  OnLineSetupTypeCell() : PaddingTableViewCell(platform::ui::TableViewCellStyle::Default, kReuseIdentifier) {}
  std::string className() const override { return "OnLineSetupTypeCell"; }
  static std::shared_ptr<OnLineSetupTypeCell> loadFromLayout();

  std::shared_ptr<platform::ui::View> camTypeColorBgView;
  std::shared_ptr<platform::ui::Label> camTypeLabel;
  std::shared_ptr<platform::ui::Label> camTypeDecLabel;
};

class OnlineSetupListViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kLayoutName = "OnlineSetupListViewController";
  using Handler = std::function<void(uint64_t guideType)>;

  OnlineSetupListViewController(std::string model, std::string hwVer, uint64_t setupType, Handler handler);
  static std::shared_ptr<OnlineSetupListViewController> initWithModel(const std::string& model,
                                                                      const std::string& hwVer, uint64_t setupType,
                                                                      Handler handler);
  // Render seam: the page with the given rows instead of the model's.
  static std::shared_ptr<OnlineSetupListViewController> initWithRows(std::vector<uint64_t> rows);
  std::string className() const override { return "OnlineSetupListViewController"; }
  static void registerLayouts();

  // The guide type of each row, in row order.
  const std::vector<uint64_t>& arQIGType() const { return arQIGType_; }
  const std::shared_ptr<platform::ui::TableView>& camTypetableview() const { return camTypetableview_; }
  // Rows from the model's method names: "ethernet" first, "direct", "plc" and "ble" in their order.
  static std::vector<uint64_t> rowsOf(const std::vector<std::string>& methodNames);

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void backbarbuttonClick();
  void onAddEthernetType();
  void onAddPLCType();
  void onAddIPCamType();
  void onAddBLEType();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

 private:
  void answer(uint64_t type);
  std::string model_, hwVer_;
  uint64_t setupType_ = 0;
  Handler onQIGTypeSelectedHandler_;
  std::vector<uint64_t> arQIGType_;
  std::shared_ptr<platform::ui::TableView> camTypetableview_;
  std::shared_ptr<platform::ui::ImageView> camTypeBgImageview_;
};
