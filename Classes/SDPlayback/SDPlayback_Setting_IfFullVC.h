/*
 * Declares the page together with the delegate interface through which it returns its result. The
 * opener passes the data keeper to the constructor, sets itself or another object as delegate, and
 * then shows the page. The page serves as data source and delegate of its own table, which has one
 * fixed section of two rows.
 */
#pragma once
// The when-full choice of the card settings section: keep recording (overwrite the oldest) or stop
// when the card is full. It edits a copy of its opener's recorder settings and, on Done, hands the
// copy back with whether "recycle" changed; Cancel reports nothing. It never writes the keeper.
#include <memory>
#include <string>

#include "SDPlayback_DataKeeper.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// Declared ahead because the delegate interface below takes a reference to the page.
class SDPlayback_Setting_IfFullVC;

class SDPlayback_Setting_PopDelegate {
 public:
  virtual ~SDPlayback_Setting_PopDelegate() = default;
  // Called on Done after the page has begun to close, also when nothing changed. The receiver must
  // look at modified to tell whether there is anything to save; recorder is the full edited
  // dictionary, not just the changed key.
  virtual void SDPlayback_Setting_IfFullVC_onDone(SDPlayback_Setting_IfFullVC& page, const platform::Value& recorder,
                                                  bool modified) = 0;
};

class SDPlayback_Setting_IfFullVC : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
 public:
  SDPlayback_Setting_IfFullVC(const std::string& nibName, std::shared_ptr<const SDPlayback_DataKeeper> keeper);
  std::string className() const override { return "SDPlayback_Setting_IfFullVC"; }

  // Outlets of the layout.
  std::shared_ptr<platform::ui::Button> m_btn_Cancel, m_btn_Done;
  // Outlets may be null when the layout lacks them; the code tests each one before use.
  std::shared_ptr<platform::ui::TableView> m_table;

  // Held weakly, so the caller must keep the delegate alive. If it is gone by the time of Done,
  // the page closes without reporting.
  void setDelegate(std::weak_ptr<SDPlayback_Setting_PopDelegate> d) { m_delegate = std::move(d); }
  std::shared_ptr<SDPlayback_Setting_PopDelegate> delegate() const { return m_delegate.lock(); }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void UILayout();
  void onCancel();
  void onDone();
  // True when "recycle" differs between the edited copy and the settings read at construction;
  // other keys are not compared.
  bool check_Recorder() const;
  static bool compareWithKey(const std::string& key, const platform::Value& a, const platform::Value& b);
  const platform::Value& modifiedRecorder() const { return m_dictModify_Recorder; }

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 2; }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t) override;
  // Must equal the height of the view built in viewForFooterInSection.
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 10; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void configureCell(platform::ui::TableViewCell& cell, const platform::ui::IndexPath& ip) const;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  void close();
  std::weak_ptr<SDPlayback_Setting_PopDelegate> m_delegate;
  std::shared_ptr<const SDPlayback_DataKeeper> m_dataKeeper;
  // The settings as read at construction, left unchanged afterwards as the base for comparison.
  platform::Value m_dict_Recorder = platform::Value::object();
  // The copy that row taps edit and Done hands out.
  platform::Value m_dictModify_Recorder = platform::Value::object();
};
