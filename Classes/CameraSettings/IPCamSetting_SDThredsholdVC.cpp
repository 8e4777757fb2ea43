/*
 * Draws a camera's sound reports as bars and lets a marker be dragged to pick the level that
 * colours them. Reports enter at onCameraDidReceiveData, go to the chart's updateData and are
 * pulled back out by the graph through the data source methods. Touches on the marker are passed
 * to the page in superview coordinates, and the page turns height into level, moves marker and
 * line, and keeps the result in current_. The chart caches its own limit, so the page must push
 * each new level to it. Leaving the page stops the stream and hands current_ to the delegate.
 */
#include "IPCamSetting_SDThredsholdVC.h"

#include <cstdio>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The one event whose payload feeds the chart; other events go no further than the error alert
// call.
constexpr uint64_t kEvSoundLevel = 0x513;
// Bounds for dragging only. A level that arrives in the record is shown as it stands, even outside
// this range, until an accepted drag replaces it.
constexpr int64_t kMinLevel = 50, kMaxLevel = 90;
// The marker's figures: the settings tint, darkened to read on the marker's grey.
const Color kMarkerTint = Color::rgba(0, 0.36, 0.43, 1);
const Color kAxis = Color::rgba(100 / 255.0, 100 / 255.0, 100 / 255.0, 1);
// The data source methods tell the two plots apart by these names. Anything that is not the grid
// name is treated as the level plot, so a third plot would need its own branch in each method.
constexpr const char* kGridPlot = "BKBar";
constexpr const char* kLevelPlot = "Bar Plot 1";

std::string twoDigits(int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign, plus the terminator, so 24 bytes
  // cannot overflow. The format pads but does not cut: 5 becomes "05" and 100 stays "100".
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v));
  return buf;
}

}  // namespace

// ---- chart ----

SoundThredsholdView::SoundThredsholdView(Rect frame) : View(frame) {
  realInit();
}

Color SoundThredsholdView::aboveColor() {
  return Color::rgba(200 / 255.0, 3 / 255.0, 33 / 255.0, 0.8);
}

Color SoundThredsholdView::belowColor() {
  return Color::rgba(113 / 255.0, 158 / 255.0, 25 / 255.0, 0.8);
}

void SoundThredsholdView::realInit() {
  // -1 means the limit is not yet known. The delegate is not set during construction, so barFill
  // asks for it later.
  m_limitation = -1;
  // Starting with a full window of zeros keeps the bar count at 30 from the first draw, and new
  // samples push the zeros out at the far end.
  m_dataArray.assign(kShowRange, 0);
  setBackgroundColor(Color::clear());
  m_barChart = std::make_shared<BarPlotView>(Rect{0, 0, frame().width(), frame().height()});
  m_barChart->setPadding({0, 30, 0, 10});
  m_barChart->setYRange({0, 100});
  // One unit per sample: record 0 sits at 0 and record 29 at 29, matching barLocation.
  m_barChart->setXRange({0, static_cast<double>(kShowRange)});
  for (PlotAxis* axis : {&m_barChart->xAxis(), &m_barChart->yAxis()}) {
    axis->color = kAxis;
    axis->width = 4;
  }
  m_barChart->xAxis().majorInterval = 5;
  m_barChart->xAxis().title = platform::localizedString("SOUNDTHREDSHOLDSHOLDVIEW_LABEL_SECOND");
  m_barChart->xAxis().titleLocation = 33;
  m_barChart->xAxis().titleOffset = 5;
  m_barChart->yAxis().majorInterval = 10;
  m_barChart->yAxis().title = platform::localizedString("SOUNDTHREDSHOLDSHOLDVIEW_LABEL_DB");
  m_barChart->yAxis().titleLocation = 110;
  // Both plots are given a clear fill because the colour of each bar comes from barFill.
  m_barChart->addPlot(BarPlot{kGridPlot, true, 0, 0, 0.5, Color::clear()});
  m_barChart->addPlot(BarPlot{kLevelPlot, false, 0.5, 0.45, 0.98, Color::clear()});
  addSubview(m_barChart);
}

void SoundThredsholdView::updateData(int64_t sample) {
  // Newest goes to the front, so a sample's index is its age. With 30 entries held, a new reading
  // of 62 becomes record 0, every older one moves up by one, and the 31st is dropped.
  m_dataArray.push_front(sample);
  while (m_dataArray.size() > static_cast<size_t>(kShowRange)) m_dataArray.pop_back();
  // Bound before the reload so that the graph has a source to read the new sample from.
  attachData();
  m_barChart->reloadData();
}

void SoundThredsholdView::attachData() {
  // The graph holds this view weakly, so it is bound once the view is owned.
  m_barChart->setDataSource(std::dynamic_pointer_cast<BarPlotDataSource>(shared_from_this()));
}

size_t SoundThredsholdView::numberOfRecordsForPlot(const std::string& plot) {
  // Nine grid bars cover 10 to 90; the ends of the scale, 0 and 100, get none.
  return plot == kGridPlot ? 9 : m_dataArray.size();
}

double SoundThredsholdView::barLocation(const std::string& plot, size_t record) {
  // Grid records map to levels, so record 0 gives 10 and record 8 gives 90. Level records map to
  // their own index along the time axis.
  return plot == kGridPlot ? 10.0 * static_cast<double>(record) + 10 : static_cast<double>(record);
}

double SoundThredsholdView::barTip(const std::string& plot, size_t record) {
  // A grid bar's tip is the full length of the time axis, which makes it a line across the whole
  // chart.
  if (plot == kGridPlot) return static_cast<double>(kShowRange);
  return record < m_dataArray.size() ? static_cast<double>(m_dataArray[record]) : 0;
}

Color SoundThredsholdView::barFill(const std::string& plot, size_t record) {
  if (plot == kGridPlot) return kAxis;
  // Asked for once and then cached; later changes come through updateLimitation. While no delegate
  // answers, the limit stays -1, and even a zero sample counts as above it.
  if (m_limitation == -1)
    if (auto d = m_delegate.lock()) m_limitation = d->ThredsholdNeedLimitation(*this);
  const int64_t v = record < m_dataArray.size() ? m_dataArray[record] : 0;
  // Strictly above: with a limit of 70, a sample of 70 is still drawn in the lower colour and 71
  // in the upper one.
  return v > m_limitation ? aboveColor() : belowColor();
}

// ---- marker ----

ThredsholdBarIcon::ThredsholdBarIcon(Rect frame) : ImageView(frame) {
  setImage(Image::named("camera_settings_sound_normal"));
  // Image views on this kind of toolkit ignore touches by default, so without this the marker
  // could not be dragged.
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
  const bool pad = isPad();
  // Within the marker (it sits at the screen's right edge on phones).
  m_label = std::make_shared<Label>(pad ? Rect{16, 5, 30, 30} : Rect{10, 1, 28, 30});
  m_label->setTextAlignment(TextAlignment::Center);
  m_label->setFont(Font::boldSystemFont(pad ? 17 : 15));
  m_label->setTextColor(kMarkerTint);
  m_label->setBackgroundColor(Color::clear());
  addSubview(m_label);
}

// Measured in the superview because the marker moves under the finger. In its own coordinates the
// reading would shift with every move, and the page needs a height it can compare with the chart's
// frame.
Point ThredsholdBarIcon::inSuperview(const Touches& t) const {
  auto s = superview();
  return t.empty() ? Point{} : t.front().locationInView(s ? s.get() : this);
}

void ThredsholdBarIcon::touchesBegan(const Touches& t) {
  m_isMoving = true;
  if (auto d = m_delegate.lock()) d->iconMovingBeginWithPoint(inSuperview(t));
  ImageView::touchesBegan(t);
}

void ThredsholdBarIcon::touchesMoved(const Touches& t) {
  if (m_isMoving)
    if (auto d = m_delegate.lock()) d->iconMovingWithPoint(inSuperview(t));
  ImageView::touchesMoved(t);
}

void ThredsholdBarIcon::touchesEnded(const Touches& t) {
  if (m_isMoving) {
    // Cleared before the delegate is called, so a second end for the same drag is not reported
    // again.
    m_isMoving = false;
    if (auto d = m_delegate.lock()) d->iconMovingEndWithPoint(inSuperview(t));
  }
  ImageView::touchesEnded(t);
}

void ThredsholdBarIcon::touchesCancelled(const Touches& t) {
  // A cancelled drag ends like a lifted finger, so the next one starts afresh.
  touchesEnded(t);
}

// ---- page ----

const IPCamSetting_SDThredsholdVC::Geometry& IPCamSetting_SDThredsholdVC::geometry() {
  // On phones the line runs from 33 + 30 = 63 for 247 - 30 + 0 = 217 points and ends at 280, just
  // under the marker that starts at 278. On tablets it runs from 125 for 500 points to 625, under
  // the marker at 620. Changing the chart or marker means rechecking these sums.
  static const Geometry phone{{33, 100, 247, 194}, 278, 40, 32, {15, 1, 30, 30}, 15, 30, 0};
  static const Geometry tablet{{99, 175, 504, 392}, 620, 50, 40, {20, 5, 30, 30}, 17, 26, 22};
  return isPad() ? tablet : phone;
}

double IPCamSetting_SDThredsholdVC::positionOfLevel(int64_t level) {
  const Rect c = geometry().chart;
  // Height grows downward while level grows upward, hence the subtraction. On phones one level is
  // 194 / 100 = 1.94 points, so level 70 lies at 100 + 30 * 1.94 = 158.2.
  return c.y() + (100.0 - static_cast<double>(level)) * (c.height() / 100.0);
}

int64_t IPCamSetting_SDThredsholdVC::levelOfPosition(double y) {
  const Rect c = geometry().chart;
  // The inverse of positionOfLevel, cut to a whole level. On phones a height of 160 gives 100 - 60
  // / 1.94 = 69.07, so 69.
  return static_cast<int64_t>(100.0 - (y - c.y()) / (c.height() / 100.0));
}

IPCamSetting_SDThredsholdVC::IPCamSetting_SDThredsholdVC(const Value& infoDict, const IPCamSettingData& record)
    : m_infoDict(infoDict.is_object() ? infoDict : Value::object()), modifiedData_(record) {
  const std::string number = platform::stringValue(m_infoDict, "korvono");
  // The camera is addressed by its number when it has one and by its "mac" entry otherwise. The
  // same key is used to register, start and stop, so it is settled once here.
  m_key = number.empty() ? platform::stringValue(m_infoDict, "mac") : number;
  // Starting from the record's level means that leaving without a drag hands back the same value.
  current_ = modifiedData_.SD_DB;
  m_thredsholdView = std::make_shared<SoundThredsholdView>(geometry().chart);
}

void IPCamSetting_SDThredsholdVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = isPad();
  const Geometry& g = geometry();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  m_titleLabel = std::make_shared<Label>(Rect{g.chart.x(), pad ? 40.0 : 12.0, g.chart.width(), pad ? 30.0 : 22.0});
  m_titleLabel->setFont(Font::boldSystemFont(pad ? 20 : 16));
  v->addSubview(m_titleLabel);
  m_descriptionLabel = std::make_shared<Label>(
      Rect{g.chart.x(), pad ? 76.0 : 36.0, g.markerX + g.markerWidth - g.chart.x(), pad ? 70.0 : 52.0});
  m_descriptionLabel->setFont(Font::systemFont(pad ? 16 : 12));
  m_descriptionLabel->setNumberOfLines(0);
  m_descriptionLabel->setTextColor(Color::darkGray());
  v->addSubview(m_descriptionLabel);
  v->addSubview(m_thredsholdView);
  setView(v);
}

void IPCamSetting_SDThredsholdVC::viewDidLoad() {
  const Geometry& g = geometry();
  // Set before the data source is attached, so the chart can already learn the limit when the
  // graph first asks for colours.
  m_thredsholdView->m_delegate = std::dynamic_pointer_cast<SoundThredsholdViewDelegate>(shared_from_this());
  m_thredsholdView->attachData();
  // Marker and line are both centred on this height. For level 70 on a phone it is 158.2, so the
  // marker's top is at 142.2 and the two-point line's top at 157.2.
  const double centre = positionOfLevel(modifiedData_.SD_DB);
  m_icon = std::make_shared<ThredsholdBarIcon>(Rect{g.markerX, centre - g.markerHeight / 2, g.markerWidth, g.markerHeight});
  m_icon->updateLabel(twoDigits(modifiedData_.SD_DB));
  m_icon->setTestId("sd-level-marker");
  m_line = std::make_shared<ImageView>(
      Rect{g.chart.x() + g.lineInset, centre - 1, g.chart.width() - g.lineInset + g.lineExtra, 2});
  m_line->setImage(Image::named("SD-LevelSlider-Line"));
  view()->addSubview(m_line);
  // Added after the line so that the marker lies on top where the two overlap.
  view()->addSubview(m_icon);
  m_titleLabel->setText(platform::localizedString("detection_level_title"));
  m_descriptionLabel->setText(platform::localizedString("IPCAMSETTING_SDTHREDSHOLDVC_LABEL_DESCRIPTION"));
  m_icon->m_delegate = std::dynamic_pointer_cast<ThredsholdBarIconDelegate>(shared_from_this());
}

uint64_t IPCamSetting_SDThredsholdVC::cameraType() const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Type 2 is used for a device the hub calls remote and 1 for any other, including when there is
  // no hub.
  return hub && hub->isRemoteDevice(m_key) ? 2 : 1;
}

void IPCamSetting_SDThredsholdVC::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setTitle(platform::localizedString("detection_level_title"));
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    const uint64_t type = cameraType();
    // The page registers before it starts the stream, so the first reports already have a
    // receiver. This is repeated on each appearance, which also restarts a stream stopped when the
    // page last left.
    hub->camSetDelegate(type, m_key, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
    hub->camStartSoundDB(type, m_key);
    streaming_ = true;
  }
  // The button belongs to this page's navigation item, so a strong capture would make the page
  // hold itself alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
}

void IPCamSetting_SDThredsholdVC::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Holds the page until the method ends, in case a call below drops its last other owner.
  auto keep = shared_from_this();
  // The flag pairs each stop with an earlier start, so no stop is sent when no hub was there to
  // start the stream.
  if (streaming_)
    if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopSoundDB(cameraType(), m_key);
  streaming_ = false;
  // The record takes the chosen level before it is handed on, so it is current if the page appears
  // again. The delegate is told even when the level did not change.
  modifiedData_.SD_DB = static_cast<int32_t>(current_);
  if (auto d = delegate.lock()) d->updateThredshold(static_cast<int32_t>(current_));
}

unsigned IPCamSetting_SDThredsholdVC::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

int64_t IPCamSetting_SDThredsholdVC::ThredsholdNeedLimitation(SoundThredsholdView&) {
  return modifiedData_.SD_DB;
}

void IPCamSetting_SDThredsholdVC::iconMovingBeginWithPoint(Point) {
  m_isIconMoving = true;
}

void IPCamSetting_SDThredsholdVC::iconMovingWithPoint(Point p) {
  const Rect c = geometry().chart;
  // Ignores moves outside a drag or outside the chart's height. The top edge itself is excluded
  // and the bottom edge included.
  if (!m_isIconMoving || !(c.y() < p.y && p.y <= c.maxY())) return;
  const int64_t level = levelOfPosition(p.y);
  // Such moves are dropped, not clamped. On a phone a height of 110 gives level 94, so marker,
  // line and level all stay at the last accepted move, which after a fast drag may fall short of
  // 90.
  if (level < kMinLevel || level > kMaxLevel) return;
  // A new limit does not redraw the chart by itself; updateData reloads it with the next sample.
  m_thredsholdView->updateLimitation(level);
  m_icon->updateLabel(twoDigits(level));
  Rect f = m_icon->frame();
  // Follows the finger's exact height and does not snap to the whole level: at 160 on a phone the
  // marker's top goes to 144 while the label reads 69.
  f.origin.y = p.y - f.height() / 2;
  m_icon->setFrame(f);
  Rect l = m_line->frame();
  l.origin.y = p.y - l.height() / 2;
  m_line->setFrame(l);
  current_ = level;
}

void IPCamSetting_SDThredsholdVC::iconMovingEndWithPoint(Point) {
  // The release point is not needed, because every accepted move has already stored its level in
  // current_.
  m_isIconMoving = false;
}

void IPCamSetting_SDThredsholdVC::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  // The pointer form of any_cast gives null for a payload of another type instead of throwing, so
  // such data is skipped.
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d) return;
  const int64_t event = platform::intValue(d->value("TSI Event", Value()));
  // Called for every event before the filter below, so errors from events other than sound reports
  // reach the alert code too.
  myUIString::sharedInstance()->tsiErrorAlert(event, d->value("TSI Error Code", Value()), {}, true,
                                              RebootFormVC::kTagNotice);
  if (static_cast<uint64_t>(event) != kEvSoundLevel) return;
  // A report without "Others" is read as an empty object, so the lookup of "DB" still has
  // something to work on.
  const Value others = d->value("Others", Value::object());
  m_thredsholdView->updateData(platform::intValue(others.value("DB", Value())));
}
