/*
 * Declares a table page that is its own data source and table delegate and also the hub's camera
 * delegate. Its inputs are fixed at construction, apart from deviceDictionary_, which changes with
 * each channel opened. The page must be owned by a shared_ptr, since it hands out pointers to
 * itself when it loads and appears.
 */
#pragma once
// The phone's list of a recorder's camera channels; a channel opens the phone live page for it.
// Leaving the list signs out of the recorder and closes its connection and tunnel.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class NVRTableViewController : public platform::ui::ViewController,
                               public CameraDelegate,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
 public:
  NVRTableViewController(std::string title, const platform::Value& cameraList, std::string korvono, int64_t connType,
                         const platform::Value& device);
  std::string className() const override { return "NVRTableViewController"; }

  const std::string& titleString() const { return titleString_; }
  int64_t connType() const { return connType_; }
  const platform::Value& camListArray() const { return camListArray_; }
  const platform::Value& deviceDictionary() const { return deviceDictionary_; }
  // Null until loadView has run.
  const std::shared_ptr<platform::ui::TableView>& mainTable() const { return mainTable_; }

  void onClickBackButton();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }
  // The page registers for the recorder's answers but does nothing with them; its rows come from
  // the constructor's list alone.
  void onCameraDidReceiveData(const CameraResponseData&) override {}

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 60; }
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  std::string titleString_, korvono_;
  int64_t connType_ = 0;
  // Always an array, possibly empty; its index is both the table row and the channel number sent
  // on.
  platform::Value camListArray_;
  // Always an object. After a row is chosen it also holds that channel's "Camera-ID" and, where
  // the channel has them, its name and PTZ entry.
  platform::Value deviceDictionary_;
  std::shared_ptr<platform::ui::TableView> mainTable_;
};
