/*
 * Turns one application entry into a button by laying out a face view and rendering it into
 * background pictures; the face itself is not added to the button. The entry comes from the data
 * source while the button is being built, and the pictures are drawn at once, before the icon need
 * be there. When the image view reports its icon, two new faces are built from the same entry and
 * both pictures are replaced. The done flag makes later reports do nothing.
 */
#include "MyAppsButton.h"

#include "Classes/Devices/DeviceListViewCell.h"
#include "platform/ui/Render.h"

using platform::Value;
using namespace platform::ui;

// Subviews are added from back to front: shadow, card, icon, name, cross. The icon and the name
// are centred on the card rather than on the 140-point view: the card's middle is 2 + 66 = 68, and
// so are 38 + 30 and 8 + 60.
std::shared_ptr<MyAppsButtonView> MyAppsButtonView::initWithFrame(Rect) {
  auto v = std::make_shared<MyAppsButtonView>();
  v->m_shadow = std::make_shared<ImageView>(Rect{4, 6, 132, 132});
  v->m_shadow->setBackgroundColor(Color::rgba(0, 0, 0, 0.12));
  v->m_shadow->layer().cornerRadius = 18;
  v->addSubview(v->m_shadow);
  v->m_background = std::make_shared<ImageView>(Rect{2, 2, 132, 132});
  v->m_background->setBackgroundColor(Color::white());
  v->m_background->layer().cornerRadius = 16;
  v->addSubview(v->m_background);
  v->m_appImage = std::make_shared<AsyncImageView_iPad>(Rect{38, 18, 60, 60});
  v->m_appImage->setNetworkOptions(DeviceListViewCell::iconNetworkOptions());
  v->addSubview(v->m_appImage);
  v->m_appName = std::make_shared<Label>(Rect{8, 88, 120, 40});
  v->m_appName->setFont(Font::boldSystemFont(14));
  v->m_appName->setTextAlignment(TextAlignment::Center);
  v->m_appName->setNumberOfLines(2);
  v->m_appName->setTextColor(Color::rgba(0.208, 0.302, 0.388, 1));
  v->addSubview(v->m_appName);
  v->m_crossCover = std::make_shared<ImageView>(Rect{94, 10, 36, 36});
  v->m_crossCover->setImage(Image::named("my_apps_cross_cover"));
  v->addSubview(v->m_crossCover);
  return v;
}

MyAppsButtonView::MyAppsButtonView() : View(Rect{0, 0, kSide, kSide}) {
  setBackgroundColor(Color::clear());
}

void MyAppsButtonView::setInfoDictionary(const Value& info) {
  // Anything but an object becomes an empty one, so the lookups below find no name and no image.
  m_infoDict = info.is_object() ? info : Value::object();
  m_appName->setText(platform::stringValue(m_infoDict, "Name"));
  // An empty address shows "no_icon"; the loader keeps its copy for the redraw.
  const std::string image = platform::stringValue(m_infoDict, "image");
  if (image.empty())
    m_appImage->loadImageFromURL(std::optional<std::string>(image));
  else
    m_appImage->loadImageFromURL(image, nullptr, true, true);
}

// The cross lies over the icon's corner and shows only for an application that is not installed.
void MyAppsButtonView::setisInstalledInDeviceFlag(bool installed) {
  m_isExistInDevice = installed;
  m_crossCover->setHidden(installed);
}

void MyAppsButtonView::setStateHilight(bool on) {
  m_background->setHighlighted(on);
  m_background->setBackgroundColor(on ? Color::rgba(0.85, 0.93, 0.94, 1) : Color::white());
}

// The order matters. The delegate is set before setInfoDictionary starts the icon load, and the
// entry is stored before isInstalledInDevice, which reads the launch address from this button and
// may move the source on to its next entry.
std::shared_ptr<MyAppsButton> MyAppsButton::initWithFrame(Rect frame,
                                                          const std::shared_ptr<MyAppsButtonDataSource>& datasource) {
  auto b = std::make_shared<MyAppsButton>(frame);
  b->datasource_ = datasource;
  b->m_isImageDone = false;
  b->m_faceView = MyAppsButtonView::initWithFrame(frame);
  b->m_faceView->m_appImage->setAsyncImageViewDelegate(std::weak_ptr<AsyncImageViewDelegate_iPad>(b));
  if (datasource) b->m_infoDict = datasource->fillAppInfoDictinary();
  b->m_faceView->setInfoDictionary(b->m_infoDict);
  b->m_isInstalledInDevice = datasource && datasource->isInstalledInDevice(*b);
  b->m_faceView->setisInstalledInDeviceFlag(b->m_isInstalledInDevice);
  b->drawFaces(b->m_faceView, b->m_faceView);
  return b;
}

// faceView() hands out shared ownership, so the face can outlive the button; its image view must
// not go on naming the button as delegate.
MyAppsButton::~MyAppsButton() {
  if (m_faceView && m_faceView->m_appImage) m_faceView->m_appImage->setAsyncImageViewDelegate({});
}

const Value& MyAppsButton::getInfoPage() const {
  static const Value none;
  auto it = m_infoDict.find("IntroPage");
  return it == m_infoDict.end() ? none : *it;
}

// An entry without "URL_scheme" gives no address, which the page treats as not installed.
std::optional<std::string> MyAppsButton::getURLScheme() const {
  const std::string scheme = platform::stringValue(m_infoDict, "URL_scheme");
  if (scheme.empty()) return std::nullopt;
  return DeviceListViewCell::launchURLForScheme(scheme);
}

std::shared_ptr<Image> MyAppsButton::captureImageFromView(View& view) {
  return render::renderView(view);
}

std::shared_ptr<MyAppsButtonView> MyAppsButton::makeFace() const {
  auto face = MyAppsButtonView::initWithFrame(frame());
  face->setInfoDictionary(m_infoDict);
  face->setisInstalledInDeviceFlag(m_isInstalledInDevice);
  return face;
}

void MyAppsButton::drawFaces(const std::shared_ptr<MyAppsButtonView>& normal,
                             const std::shared_ptr<MyAppsButtonView>& highlighted) {
  normal->setStateHilight(false);
  setBackgroundImage(captureImageFromView(*normal), StateNormal);
  highlighted->setStateHilight(true);
  setBackgroundImage(captureImageFromView(*highlighted), StateHighlighted);
  // With one view in both roles, the highlighted pass came last, so the view is put back to its
  // normal look.
  if (normal == highlighted) normal->setStateHilight(false);
  ++redraws_;
}

void MyAppsButton::onImageLodingFinish() {
  if (m_isImageDone) return;
  // The icon now comes from the loader's copy: fresh faces draw it at once.
  auto normal = makeFace(), highlighted = makeFace();
  drawFaces(normal, highlighted);
  for (const auto& f : {normal, highlighted}) f->m_appImage->setAsyncImageViewDelegate({});
  m_isImageDone = true;
}
