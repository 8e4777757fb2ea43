#include "IPCamSetting_GroupForm.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UITableView_Extend.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {
constexpr uint64_t kGroupEvConfigAnswer = 0x511;

std::string upperGroupName(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}
}  // namespace

IPCamSetting_GroupForm::IPCamSetting_GroupForm(std::string group, std::string titleKey, std::string firstButtonKey,
                                               const std::string& applyButtonKey)
    : group_(std::move(group)),
      titleKey_(std::move(titleKey)),
      firstButtonTitle_(platform::localizedString(firstButtonKey)) {
  // The page's own panel in place of the form's: it reaches the page only while the page lives.
  std::weak_ptr<bool> alive = alive_;
  setControlPanel(ControlPanel::initWithButtonTitle({firstButtonTitle_, platform::localizedString(applyButtonKey)},
                                                    [alive, this](const std::string& title) {
                                                      if (alive.lock()) onPanelClick(title);
                                                    }));
}

void IPCamSetting_GroupForm::setPageArguments(const Value& arguments) {
  arguments_ = arguments;
  Value d = arguments;
  if (arguments.is_object())
    for (const char* key : {"infoDict", "InfoDict", "tessaraDevice"})
      if (arguments.contains(key) && arguments.at(key).is_object()) {
        d = arguments.at(key);
        break;
      }
  m_infoDict = d.is_object() ? d : Value::object();
  const std::string number = platform::stringValue(m_infoDict, "korvono");
  m_key = number.empty() ? platform::stringValue(m_infoDict, "mac") : number;
}

void IPCamSetting_GroupForm::setSettingData(const std::shared_ptr<const IPCamSettingData>& data) {
  if (!data) return;
  originData_ = std::make_shared<IPCamSettingData>(*data);
  modifiedData_ = std::make_shared<IPCamSettingData>(*data);
  editBase_ = *data;
}

std::string IPCamSetting_GroupForm::translateToMultiLanguage(const std::string& key) {
  return platform::localizedString(key);
}

void IPCamSetting_GroupForm::showAlertWithTitle(const std::string& title, const std::string& message) {
  myUIString::sharedInstance()->errorAlert(title, message, {}, kTagNotice);
}

void IPCamSetting_GroupForm::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_table = std::make_shared<TableView>(v->bounds(), TableViewStyle::Grouped);
  m_table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->addSubview(m_table);
  setView(v);
}

void IPCamSetting_GroupForm::viewDidLoad() {
  auto self = shared_from_this();
  m_table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(self));
  m_table->setDelegate(std::dynamic_pointer_cast<TableViewDelegate>(self));
  m_table->setRowHeight(isPad() ? 66 : 44);
}

void IPCamSetting_GroupForm::viewWillAppear(bool animated) {
  RebootFormVC::viewWillAppear(animated);
  if (isPad()) m_table->setTableFooterView(std::make_shared<View>(Rect{0, 0, m_table->bounds().width(), 50}));
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = std::dynamic_pointer_cast<IPCamSetting_GroupForm>(weak.lock())) s->onClickBackButton();
      }));
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDelegate(hub->isRemoteDevice(m_key) ? 2 : 1, m_key,
                        std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
  parseAllThings();
  doCheckIsThereAnyModification();
  reloadTable();
  setTitle(translateToMultiLanguage(titleKey_));
}

void IPCamSetting_GroupForm::viewWillDisappear(bool animated) {
  RebootFormVC::viewWillDisappear(animated);
  hidePanel();
  setTitle("");
}

unsigned IPCamSetting_GroupForm::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void IPCamSetting_GroupForm::reloadTable(bool animated) {
  if (!m_table) return;
  if (animated)
    UITableView_Extend::reloadData(*m_table, true);
  else
    m_table->reloadData();
}

void IPCamSetting_GroupForm::showPanel() {
  if (!_controlPanel) return;
  if (auto nav = navigationController())
    _controlPanel->fadeIn(nav->view());
  else if (isViewLoaded())
    _controlPanel->fadeIn(view());
}

void IPCamSetting_GroupForm::hidePanel() {
  if (_controlPanel) _controlPanel->fadeOut();
}

void IPCamSetting_GroupForm::showProgress(bool editsWentOut) {
  if (editsWentOut) editBase_ = *modifiedData_;
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto nav = navigationController();
  if (hub) hub->showProgressHUD(true, 2, std::nullopt, nav ? nav->view() : (isViewLoaded() ? view() : nullptr));
}

void IPCamSetting_GroupForm::doCheckIsThereAnyModification() {
  m_isModified = differsFromOrigin();
  if (m_table)
    if (auto sel = m_table->indexPathForSelectedRow()) m_table->deselectRowAtIndexPath(*sel, true);
  parseAllThings();
  reloadTable();
  if (m_isModified)
    showPanel();
  else
    hidePanel();
}

void IPCamSetting_GroupForm::takeAnswer(std::initializer_list<const char*> groups, const Value& config) {
  const IPCamSettingData edited = *modifiedData_;
  for (const char* g : groups) {
    originData_->setParameterwithType(g, config);
    modifiedData_->setParameterwithType(g, config);
  }
  // The fields the user changed and has not applied stay as the user left them, and stay counted
  // as changes; every other field is now the camera's.
  IPCamSettingData base = *modifiedData_;
  base.takeFieldsWhereDiffer(editBase_, edited, editBase_);
  modifiedData_->takeFieldsWhereDiffer(edited, edited, editBase_);
  editBase_ = base;
}

void IPCamSetting_GroupForm::cancelAll() {
  *modifiedData_ = *originData_;
  editBase_ = *originData_;
  parseAllThings();
  reloadTable();
}

void IPCamSetting_GroupForm::applyCancelClick(Control*) {
  cancelAll();
  hidePanel();
}

void IPCamSetting_GroupForm::askDiscard() {
  myUIString::sharedInstance()->errorAlert("", translateToMultiLanguage("IPCAMSETTING_MSG_CANCEL_APPLY"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTagConfirmDiscard);
}

void IPCamSetting_GroupForm::onPanelClick(const std::string& title) {
  auto keep = shared_from_this();
  m_clickBack = false;
  if (title == firstButtonTitle_) {
    askDiscard();
    return;
  }
  onApply();
}

void IPCamSetting_GroupForm::onClickBackButton() {
  auto keep = shared_from_this();
  if (!backHasChanges()) {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  m_clickBack = true;
  askDiscard();
}

void IPCamSetting_GroupForm::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  const Value* d = std::any_cast<Value>(&data.data);
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  if (event != kGroupEvConfigAnswer || !d) return;
  const Value others = d->value("Others", Value::object());
  if (upperGroupName(platform::stringValue(others, "TYPE")) != upperGroupName(group_)) return;
  takeAnswer({group_.c_str()}, others);
  didTakeConfirmation();
  if (auto del = delegate.lock()) del->updateUserSetting(others);
  parseAllThings();
  doCheckIsThereAnyModification();
  reloadTable();
}

void IPCamSetting_GroupForm::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() != kTagConfirmDiscard || index != 1) return;
  applyCancelClick(nullptr);
  if (m_clickBack)
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void IPCamSetting_GroupForm::alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {
  m_alertShowing = false;
}

std::shared_ptr<Switch> IPCamSetting_GroupForm::makeSwitch(std::function<void()> onChange) {
  auto sw = std::make_shared<Switch>();
  sw->setOnTintColor(Color::rgba(0, 0.69, 0.816, 1));
  std::weak_ptr<bool> alive = alive_;
  sw->addTarget(
      this,
      [alive, onChange](Control&) {
        if (alive.lock()) onChange();
      },
      ValueChanged);
  return sw;
}

int64_t IPCamSetting_GroupForm::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(m_sectionTitlesList.size());
}

std::optional<std::string> IPCamSetting_GroupForm::titleForHeaderInSection(TableView&, int64_t section) {
  if (isPad() || section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return std::nullopt;
  return translateToMultiLanguage(m_sectionTitlesList[static_cast<size_t>(section)]);
}

double IPCamSetting_GroupForm::heightForHeaderInSection(TableView& tv, int64_t section) {
  if (isPad()) return UnderlinedTableViewHeader::getHeightWithSpacing(5);
  return TableViewDelegate::heightForHeaderInSection(tv, section);
}

std::shared_ptr<View> IPCamSetting_GroupForm::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= m_sectionTitlesList.size()) return nullptr;
  if (!isPad()) {
    const std::string& key = m_sectionTitlesList[static_cast<size_t>(section)];
    if (key.empty()) return nullptr;
    // The phone's header as a view of its own height and the table's width, dark enough to read
    // (the platform's header title is a paler grey and as wide as a tablet's).
    const double width = tv.bounds().width();
    const double height = heightForHeaderInSection(tv, section);
    auto header = std::make_shared<View>(Rect{0, 0, width, height});
    auto label = std::make_shared<Label>(Rect{15, std::max(0.0, height - 24), width - 30, 18});
    label->setFont(Font::systemFont(13));
    label->setTextColor(Color::darkGray());
    label->setBackgroundColor(Color::clear());
    label->setText(translateToMultiLanguage(key));
    header->addSubview(label);
    return header;
  }
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(translateToMultiLanguage(m_sectionTitlesList[static_cast<size_t>(section)]));
  return h;
}

double IPCamSetting_GroupForm::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 66 : 44;
}
