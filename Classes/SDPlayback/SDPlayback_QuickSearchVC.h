#pragma once
// The days page's date picker, shown in a popover from the date-search button: Search hands the
// chosen day as "yyyyMMdd" (local time) to the delegate, Cancel hands nothing.
#include <memory>
#include <string>

#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

class SDPlayback_QuickSearchVC;

class SDPlayback_QuickSearchDelegate {
 public:
  virtual ~SDPlayback_QuickSearchDelegate() = default;
  virtual void SDPlayback_QuickSearch_onCancel(SDPlayback_QuickSearchVC& picker) = 0;
  virtual void SDPlayback_QuickSearch_onDone(SDPlayback_QuickSearchVC& picker, const std::string& day) = 0;
};

class SDPlayback_QuickSearchVC : public platform::ui::ViewController {
 public:
  explicit SDPlayback_QuickSearchVC(const std::string& nibName);
  std::string className() const override { return "SDPlayback_QuickSearchVC"; }
  std::shared_ptr<platform::ui::DatePicker> m_datePicker;  // outlet

  void setDelegate(std::weak_ptr<SDPlayback_QuickSearchDelegate> d) { m_delegate = std::move(d); }
  std::shared_ptr<SDPlayback_QuickSearchDelegate> delegate() const { return m_delegate.lock(); }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void initWithTitle();
  void onCancel();
  void onDone();
  std::string getDateString() const;

 private:
  void close();
  std::weak_ptr<SDPlayback_QuickSearchDelegate> m_delegate;
};
