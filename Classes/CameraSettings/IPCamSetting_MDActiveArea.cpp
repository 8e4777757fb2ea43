/*
 * Edits a private copy of the settings record. The constructor takes the copy and picks the mask
 * family from the device's feature list; viewDidLoad then decodes the mask text into cell states
 * and a grid size. From there the grid view holds the live cells, while slider moves go into the
 * copy at once. onBack collects the cells through saveMDData, passes both texts to the delegate
 * and pops, so the opener hears nothing while the page is up. loadView must have run before
 * viewDidLoad and viewWillAppear, which use the controls it creates.
 */
#include "IPCamSetting_MDActiveArea.h"

#include <cmath>

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

const Color kTint = Color::rgba(0, 0.69, 0.816, 1);
// The tint darkened for text on white, where the bright tint is too faint to read.
const Color kTintText = Color::rgba(0, 0.42, 0.5, 1);

// A missing key or a value that is not an array gives an empty list, and entries that are not
// strings are skipped.
std::vector<std::string> featureList(const Value& dict, const char* key) {
  std::vector<std::string> out;
  const Value list = dict.value(key, Value());
  if (list.is_array())
    for (const auto& v : list)
      if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The cast cuts the fraction off instead of rounding: 49.9 shows as "49%".
std::string percentText(double v) {
  return std::to_string(static_cast<long>(v)) + "%";
}

}  // namespace

IPCamSetting_MDActiveArea::IPCamSetting_MDActiveArea(const Value& infoDict, const IPCamSettingData& record,
                                                     std::shared_ptr<Image> snapshot)
    : m_infoDict(infoDict.is_object() ? infoDict : Value::object()),
      m_tessaraNO(platform::stringValue(m_infoDict, "korvono")),
      m_snapshotImage(std::move(snapshot)),
      modifiedData_(record),
      family_(motion_mask::familyOf(featureList(m_infoDict, "device_feature"))) {
  // The grid is made here because loadView lays out every other control from its frame. Its 1 x 1
  // size only holds until viewDidLoad rebuilds it with the decoded size.
  const Rect gridFrame = isPad() ? Rect{143, 90, 416, 312} : Rect{35, 20, 250, 188};
  m_mdView = std::make_shared<MotionDetectionView>(gridFrame, 1, 1);
}

void IPCamSetting_MDActiveArea::loadView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = isPad();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const Rect grid = m_mdView->frame();
  m_imageView = std::make_shared<ImageView>(grid);
  m_imageView->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2, 1));
  m_imageView->setContentMode(ContentMode::ScaleToFill);
  v->addSubview(m_imageView);
  // Below the picture: the page's title, the sensitivity with its slider and value, and clear all.
  const double x = grid.x(), w = grid.width(), top = grid.maxY() + (pad ? 24 : 12);
  m_titleLabel = std::make_shared<Label>(Rect{x, top, w * 0.6, 24});
  m_titleLabel->setFont(Font::boldSystemFont(pad ? 18 : 15));
  v->addSubview(m_titleLabel);
  // Starting 10 above the label centres the 44 high button on the 24 high title: both have their
  // middle at top + 12.
  m_btn_ClearAll = std::make_shared<Button>(Rect{x + w * 0.6, top - 10, w * 0.4, 44});
  m_btn_ClearAll->setTestId("md-clear-all");
  std::weak_ptr<ViewController> weak = weak_from_this();
  v->addSubview(m_btn_ClearAll);
  m_sensitivityLabel = std::make_shared<Label>(Rect{x, top + 36, w * 0.7, 24});
  m_sensitivityLabel->setFont(Font::systemFont(pad ? 17 : 14));
  v->addSubview(m_sensitivityLabel);
  m_lbSensitivityPercentage = std::make_shared<Label>(Rect{x + w * 0.7, top + 36, w * 0.3, 24});
  m_lbSensitivityPercentage->setTextAlignment(TextAlignment::Right);
  m_lbSensitivityPercentage->setFont(Font::systemFont(pad ? 17 : 14));
  v->addSubview(m_lbSensitivityPercentage);
  m_sensitivitySlider = std::make_shared<Slider>(Rect{x, top + 58, w, 44});
  m_sensitivitySlider->setMinimumValue(0);
  m_sensitivitySlider->setMaximumValue(100);
  m_sensitivitySlider->setTestId("md-sensitivity");
  v->addSubview(m_sensitivitySlider);
  // Added after the picture, which has the same frame, so that the cells lie over it.
  v->addSubview(m_mdView);
  setView(v);
}

void IPCamSetting_MDActiveArea::viewDidLoad() {
  // The controls belong to the page and keep these handlers, so a strong pointer here would be a
  // cycle that keeps the page alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::dynamic_pointer_cast<IPCamSetting_MDActiveArea>(weak.lock()); };
  m_btn_ClearAll->addTarget(
      this,
      [self](Control&) {
        if (auto s = self()) s->ClearAll();
      },
      TouchUpInside);
  m_sensitivitySlider->addTarget(
      this,
      [self](Control&) {
        if (auto s = self()) s->SliderChanged();
      },
      ValueChanged);
  m_imageView->setImage(m_snapshotImage);
  m_sensitivitySlider->setValue(static_cast<double>(platform::intValueOf(modifiedData_.MD_sensitivity.value_or(""))));
  m_sensitivitySlider->setMinimumTrackTintColor(kTint);
  m_lbSensitivityPercentage->setText(percentText(m_sensitivitySlider->value()));
  // The decoded states are kept in m_maskArray as the baseline that saveMDData compares with. An
  // absent mask is decoded as empty text.
  const auto grid = motion_mask::decode(family_, modifiedData_.MD_mask.value_or(""));
  m_maskArray = grid.states;
  m_Wnum = grid.columns;
  m_Hnum = grid.rows;
  m_mdView->rebuildMDViewWithWnum(m_Wnum, m_Hnum, m_maskArray);
}

void IPCamSetting_MDActiveArea::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setTitle(platform::localizedString("active_area_title"));
  m_titleLabel->setText(platform::localizedString("active_area_title"));
  m_sensitivityLabel->setText(platform::localizedString("sensitivity"));
  m_btn_ClearAll->setTitle(platform::localizedString("clear_all"));
  m_btn_ClearAll->setTitleColor(kTintText);
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = std::dynamic_pointer_cast<IPCamSetting_MDActiveArea>(weak.lock())) s->onBack();
      }));
}

unsigned IPCamSetting_MDActiveArea::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

// Label and record take the same truncated number: a slider at 62.7 shows "62%" and stores "62".
void IPCamSetting_MDActiveArea::SliderChanged() {
  const long value = static_cast<long>(m_sensitivitySlider->value());
  m_lbSensitivityPercentage->setText(percentText(m_sensitivitySlider->value()));
  modifiedData_.MD_sensitivity = std::to_string(value);
}

// Changes the grid view alone; the mask text follows when saveMDData runs on leaving.
void IPCamSetting_MDActiveArea::ClearAll() {
  m_mdView->resetAll();
}

void IPCamSetting_MDActiveArea::saveMDData() {
  const auto states = m_mdView->getMDAllValues();
  // An untouched grid keeps the camera's text as it was, even a form this page would not write.
  if (states == m_maskArray) return;
  // When encode yields nothing, the earlier mask text stays in the copy and onBack hands that on.
  if (auto text = motion_mask::encode(family_, states)) modifiedData_.MD_mask = *text;
}

void IPCamSetting_MDActiveArea::onBack() {
  // The pop can release the navigation's hold on the page, so this pointer keeps it alive until
  // the method ends.
  auto keep = shared_from_this();
  saveMDData();
  if (auto d = delegate.lock())
    d->updateSensitivity(modifiedData_.MD_sensitivity.value_or(""), modifiedData_.MD_mask.value_or(""));
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
