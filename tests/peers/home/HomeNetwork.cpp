#include "HomeNetwork.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "peers/ble/RadioHost.h"
#include "peers/ble/SetupPeripheral.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "peers/camera/SDClipMedia.h"
#include "peers/cloud/CloudRestPeer.h"
#include "peers/cloud/ContentPeer.h"
#include "peers/cloud/TestCA.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "peers/localrecording/LRCameraPeer.h"
#include "peers/localrecording/LRRouterPeer.h"
#include "peers/recorder/RecorderPeer.h"
#include "peers/relay/RelayTcpServer.h"
#include "peers/router/RouterPeer.h"
#include "peers/signalling/SignallingPeer.h"
#include "peers/sticker/Sticker.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Render.h"

namespace tessara::peers {

namespace {

using platform::Value;

// A member of an object, null when absent (a settings file missing an entry must not crash).
Value member(const Value& v, const std::string& key) {
  return v.is_object() && v.contains(key) ? v.at(key) : Value();
}

Value demo() {
  return member(platform::settings("peers"), "demo");
}

std::string text(const Value& v, const std::string& key) {
  return platform::stringValue(v, key);
}

// The relay's tunnel key: what both tunnel ends derive from the device key and the session token.
std::vector<uint8_t> tunnelKey(const std::string& authKey, const std::string& token) {
  const auto d = platform::crypto::md5(authKey + token);
  return {d.begin(), d.end()};
}

// Relay session ids: hexadecimal, as the signalling service hands them out.
std::string relayId(char kind, int n) {
  return std::string(1, kind) + "1" + std::string(1, kind) + "0000000000" + std::to_string(100 + n);
}

constexpr const char* kDeviceKinds[] = {"camera", "router", "recorder"};
// Where the out-of-box camera's reset button is pressed (on its own HTTP port; home.json names it).
constexpr const char* kSetupResetPath = "/reset_button";

// The further cloud cameras of the demo account and their models.
Value cloudCameras() {
  return member(demo(), "cloud_cameras");
}
Value cloudCameraList() {
  const Value list = member(cloudCameras(), "cameras");
  return list.is_array() ? list : Value::array();
}
Value cloudCameraModel(const Value& camera) {
  return member(member(cloudCameras(), "models"), text(camera, "model"));
}

// A recording plan of the peers settings in one time unit (`perMinute` of them a minute): the
// recorded stretches' spacing and length, the events' spacing, and its first moment, the local
// midnight (the phone shows local days) of the first of its "days" up to now.
struct RecordingPlan {
  int64_t every, length, eventEvery, from, now;
};
RecordingPlan recordingPlan(const Value& plan, int64_t perMinute, int64_t everyMinutes, int64_t lengthMinutes,
                            int64_t eventMinutes) {
  auto minutes = [&](const char* key, int64_t fallback) {
    const int64_t v = platform::intValue(member(plan, key));
    return std::clamp<int64_t>(v > 0 ? v : fallback, 1, 24 * 60) * perMinute;
  };
  RecordingPlan p{};
  p.every = minutes("segment_every_minutes", everyMinutes);
  p.length = std::min(minutes("segment_minutes", lengthMinutes), p.every);
  p.eventEvery = minutes("event_every_minutes", eventMinutes);
  const int64_t days = std::clamp<int64_t>(platform::intValue(member(plan, "days")), 1, 14);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  local.tm_mday -= static_cast<int>(days - 1);
  local.tm_isdst = -1;
  const int64_t perSecond = perMinute / 60;
  p.from = static_cast<int64_t>(std::mktime(&local)) * perSecond;
  p.now = static_cast<int64_t>(now) * perSecond;
  return p;
}

}  // namespace

HomeNetwork::HomeNetwork(const std::filesystem::path& runFolder) : caFile_(runFolder / "home-ca.pem") {
  startCloud();
  startDevices();
  startLocalRecording();
  startTunnels();
  startCloudCameras();
}

HomeNetwork::~HomeNetwork() {
  // The cloud's observer reaches into the LAN: it goes before anything else.
  if (cloud_) cloud_->setRequestObserver({});
  // Tunnels first: their device ends reach into the devices.
  relays_.clear();
  cloudCameras_.clear();
  radio_.reset();
  lan_.reset();
  signalling_.reset();
  setupCameraSettings_.reset();
  setupCamera_.reset();
  cameraSettings_.reset();
  camera_.reset();
  cameraLocalRecording_.reset();
  // The router's server runs the local recording store's handlers: it stops first.
  router_.reset();
  localRecording_.reset();
  recorder_.reset();
  content_.reset();
  cloud_.reset();
}

void HomeNetwork::startCloud() {
  const std::string domain = text(demo(), "domain");
  ca_ = std::make_unique<TestCA>("Tessara Home Root");
  ca_->writeRoot(caFile_);
  // The content server also answers under the name the shipped settings give it (the recording
  // service's documents are addressed there).
  const auto certificate = ca_->issue({"*." + domain, domain, contentServerHost()});
  CloudRestPeer::Options o;
  o.certificate = certificate;
  // The edition the application is (its bundle name tells "lite" from "plus"), as its client does.
  std::string bundle = platform::app::infoString("CFBundleName");
  std::transform(bundle.begin(), bundle.end(), bundle.begin(), [](unsigned char c) { return std::tolower(c); });
  const Value edition = member(member(platform::settings("cloud"), "editions"),
                               bundle.find("lite") != std::string::npos ? "lite" : "plus");
  o.clientId = text(edition, "client_id");
  o.clientSecret = text(edition, "client_secret");
  o.account = text(demo(), "account");
  o.password = text(demo(), "password");
  // The user's site (news and item pages) is this same server under its "www" name.
  o.targetSite = "www." + domain + ":{port}";
  // Its REST interface is its "api" name: the sign-in tells the client so, and the cloud recording
  // client (which knows the interface only from the sign-in) sends its requests there.
  o.apiSite = "api." + domain + ":{port}";
  cloud_ = std::make_unique<CloudRestPeer>(o);
  cloud_->setRequestObserver([this](const HttpPeerRequest& r) { onCloudRequest(r); });

  // The feature file: the shipped one with the demo devices' models added, under a checksum of its
  // own so that the application fetches it.
  content_ = std::make_unique<ContentPeer>(certificate);
  const std::string folder = platform::settingString("featurefile", "folder", "/384/");
  const std::string document =
      featureDocument("https://content." + domain + ":" + std::to_string(content_->port())).dump();
  serveAppIcons();
  const auto sum = platform::crypto::md5(document);
  std::string crc = "home-";
  for (uint8_t b : sum) {
    static const char* digits = "0123456789abcdef";
    crc += digits[b >> 4];
    crc += digits[b & 15];
  }
  content_->setFile(folder + "cfg_devices.crc", crc);
  content_->setFile(folder + "cfg_devices.json", document);
  serveTermsPages();
  serveIntroductionPages();
  serveCloudRecording();
}

void HomeNetwork::serveCloudRecording() {
  const Value cam = member(demo(), "camera");
  const Value rec = member(cam, "cloud_recording");
  const std::string id = text(cam, "tessara_id");
  if (!rec.is_object() || id.empty()) return;
  cloud_->setCnvrEntries(nlohmann::ordered_json::array({nlohmann::ordered_json{{"tessara_id", id},
                                                                               {"plan", text(rec, "plan")},
                                                                               {"space", 0},
                                                                               {"plan_expire_time", 0},
                                                                               {"content_valid_thru", 0},
                                                                               {"state", 1}}}));
  // Milliseconds.
  const auto [every, length, eventEvery, from, now] = recordingPlan(rec, 60000, 30, 10, 60);
  auto& service = cloud_->recording();
  for (int64_t t = from; t < now; t += every) service.addSegment(id, {t, std::min(t + length, now)});
  int n = 0;
  // Each event inside a recorded stretch, so that its moment has a clip.
  for (int64_t t = from + length / 2; t < now; t += eventEvery, ++n) {
    const int64_t at = t - (t - from) % every + length / 2;
    if (at > now) break;
    if (n % 2 == 0)
      service.addEvent(id, {256, at});
    else
      service.addEvent(id, {512, at, "sound", "Sound"});
  }
  // The recording service's documents, where the settings address them.
  auto page = [](const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body +
           "</body></html>";
  };
  for (const char* key : {"cnvr_introduction_path", "lr_introduction_path"}) {
    const std::string path = platform::settingString("featurefile", key, "");
    if (path.empty()) continue;
    const bool cloud = std::string(key).starts_with("cnvr");
    content_->setFile(path, page(cloud ? "Cloud NVR" : "Local Recording",
                                 cloud ? "<p>Every event your cameras notice, kept safe in the cloud.</p>"
                                         "<ul><li>Free event recording for each camera.</li>"
                                         "<li>Scroll back through each day.</li></ul>"
                                       : "<p>Record your cameras onto the disk of your router.</p>"));
  }
  content_->setFile("/Services/Terms_of_Use/en/Terms_of_Use.html",
                    page("Terms of Use", "<p>The terms of the cloud recording service: what it keeps, for how long "
                                         "and who may see it.</p>"));
  content_->setFile("/Services/Learn_more/LearnMore_Lite_NoAvailableDevice.html",
                    page("Cloud NVR", "<p>Cameras that offer cloud recording keep their events in the cloud.</p>"));
}

void HomeNetwork::startLocalRecording() {
  const Value router = member(demo(), "router");
  const Value lr = member(router, "local_recording");
  const std::string camera = text(member(demo(), "camera"), "tessara_id");
  if (!lr.is_object() || camera.empty() || !router_) return;
  LRRouterPeer::Options o;
  o.alsoServeOn = {&router_->http()};
  localRecording_ = std::make_unique<LRRouterPeer>(text(router, "password"), o);
  // Seconds.
  const auto [every, length, eventEvery, from, now] = recordingPlan(lr, 60, 40, 15, 80);
  for (int64_t t = from; t < now; t += every) localRecording_->addSpan(camera, {t, std::min<int64_t>(t + length, now)});
  int n = 0;
  // Each event inside a recorded stretch, so that its moment has a clip.
  for (int64_t t = from; t < now; t += eventEvery, ++n) {
    const int64_t at = t - (t - from) % every + length / 2;
    if (at > now) break;
    localRecording_->addEvent(camera, {at, n % 2 == 0 ? "256" : "512"});
  }
  localRecording_->setRecordRange(camera, Value::array({{{"clip-begin", from}, {"clip-end", static_cast<int64_t>(now)}},
                                                        {{"event-begin", from}, {"event-end", static_cast<int64_t>(now)}}}));

  // The camera's side: the volume it records onto and its pairing, on the camera's own server
  // (its relay reaches them), under the camera's admin account in the clear form the local
  // recording endpoints take rather than the camera's challenge.
  const Value cam = member(demo(), "camera");
  const Value targets = member(member(member(cam, "lvr_info"), "streamer"), "target");
  const Value target = targets.is_array() && !targets.empty() ? targets[0] : Value();
  const std::string volume = text(target, "vol_id"), recorder = text(target, "tessara_id");
  if (volume.empty() || recorder.empty() || !camera_) return;
  camera_->http().requireAuth(HttpPeer::Auth::None, "", "", "", "/localrecording/");
  LRCameraPeer::Options co;
  co.alsoServeOn = {&camera_->http()};
  cameraLocalRecording_ = std::make_unique<LRCameraPeer>(text(cam, "password"), co);
  auto kb = [&](const char* key) { return std::max<int64_t>(platform::intValue(member(lr, key)), 0) * 1024 * 1024; };
  cameraLocalRecording_->addVolume(
      Value{{"no", recorder}, {"UID", volume}, {"free", kb("volume_free_gb")}, {"total", kb("volume_total_gb")}});
  cameraLocalRecording_->setConfig(
      Value{{"UID", volume}, {"no", recorder}, {"overwrite", "1"}, {"enable", "1"}, {"policy", "0"}});
}

std::string HomeNetwork::contentServerHost() {
  std::string server = platform::settingString("featurefile", "content_server", "");
  if (const size_t at = server.find("://"); at != std::string::npos) server = server.substr(at + 3);
  if (const size_t at = server.find_first_of(":/"); at != std::string::npos) server = server.substr(0, at);
  return server;
}


// The what-is-new chain (two pages, the second linking to the address that ends it), the help page
// and the introduction pages of the maker's other applications.
void HomeNetwork::serveIntroductionPages() {
  auto page = [](const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>" + body +
           "</body></html>";
  };
  content_->setFile("/whatsnew/index.html",
                    page("What is new", "<p>Cameras now show who is at the door.</p><a href=\"page2.html\">Next</a>"));
  content_->setFile("/whatsnew/page2.html", page("What is new",
                                                 "<p>Routers learn guest Wi-Fi.</p>"
                                                 "<a href=\"index_final.html#\">Start</a>"));
  content_->setFile("/whatsnew/index_final.html", page("What is new", "<p>Enjoy.</p>"));
  content_->setFile("/help/index.html", page("Help",
                                             "<p>How to add a camera, watch it and share it.</p>"
                                             "<a href=\"faq.html\">Questions</a>"));
  content_->setFile("/help/faq.html", page("Questions", "<p>Answers to what users ask most.</p>"));
  const Value apps = member(demo(), "other_apps");
  if (!apps.is_array()) return;
  for (const auto& a : apps) {
    const std::string name = text(a, "name"), scheme = text(a, "URL_scheme");
    if (scheme.empty()) continue;
    content_->setFile("/apps/" + scheme + "/index.html",
                      page(name, "<p>" + name + " from the maker of your cameras and routers.</p>"));
  }
}

// The terms of use and the privacy policy, general and for the China site, as the feature file's
// "web_pages" name them; the terms page also where the sign-in's re-consent asks for it.
void HomeNetwork::serveTermsPages() {
  struct Page {
    const char* path;
    const char* title;
  };
  const Page pages[] = {{"/terms/tos.html", "Terms of Use"},
                        {"/terms/privacy.html", "Privacy Policy"},
                        {"/terms/cn/tos.html", "Terms of Use (China)"},
                        {"/terms/cn/privacy.html", "Privacy Policy (China)"},
                        {"/new+tessara/privacy_and_tos/webview_terms_of_use.html", "Terms of Use"}};
  for (const auto& p : pages) {
    content_->setFile(p.path, std::string("<!DOCTYPE html><html><head><title>") + p.title +
                                  "</title></head><body><h1>" + p.title +
                                  "</h1><p>These terms were updated. Please read them and agree to go on using the "
                                  "cloud service.</p><ul><li>What the service stores about your devices.</li>"
                                  "<li>How long recordings are kept.</li><li>How to close your account.</li></ul>"
                                  "</body></html>");
  }
}

// The maker's other applications of the demo ("other_apps" of the peers settings) as the feature
// file lists them: name -> {"URL_scheme", "LID", "image", "IntroPage"}.
static Value otherApps(const std::string& contentBase) {
  Value list = Value::object();
  const Value apps = member(demo(), "other_apps");
  if (!apps.is_array()) return list;
  for (const auto& a : apps) {
    const std::string name = text(a, "name"), scheme = text(a, "URL_scheme");
    if (name.empty() || scheme.empty()) continue;
    list[name] = Value{{"URL_scheme", scheme},
                       {"LID", text(a, "LID")},
                       {"image", contentBase + "/icons/" + scheme + ".png"},
                       {"IntroPage", contentBase + "/apps/" + scheme + "/index.html"}};
  }
  return list;
}

void HomeNetwork::serveAppIcons() {
  const Value apps = member(demo(), "other_apps");
  if (!apps.is_array()) return;
  for (const auto& a : apps) {
    const std::string scheme = text(a, "URL_scheme");
    if (scheme.empty()) continue;
    platform::ui::PictureEntry e;
    e.glyph = text(a, "glyph");
    e.codepoint = static_cast<char32_t>(std::strtoul(text(a, "codepoint").c_str(), nullptr, 16));
    e.size = {50, 50};
    e.color = platform::ui::Color::white();
    e.background = platform::ui::Color::rgba(0, 0.69, 0.816, 1);
    e.radius = 10;
    auto image = platform::ui::Pictures::shared().draw(scheme, e);
    if (!image) continue;
    const auto png = platform::ui::render::encodePNG(*image);
    content_->setFile("/icons/" + scheme + ".png", std::string(png.begin(), png.end()));
  }
}

Value HomeNetwork::featureDocument(const std::string& contentBase) {
  std::string shipped;
  platform::paths::readFile(platform::paths::resourcesDirectory() / "featurefile" / "cfg_devices.json", shipped);
  Value doc = Value::parse(shipped, nullptr, false);
  if (!doc.is_object()) doc = Value::object();
  if (!doc.contains("Device") || !doc["Device"].is_object()) doc["Device"] = Value::object();
  Value apps = member(platform::settings("signin"), "tunnel_apps");
  if (!apps.is_array()) apps = Value::array();
  // The application itself opens the demo devices too (its local list shows the cameras it may open).
  const std::string self = platform::app::infoString("CFBundleName");
  if (!self.empty() && std::find(apps.begin(), apps.end(), Value(self)) == apps.end()) apps.push_back(self);
  for (const char* kind : kDeviceKinds) {
    const Value d = member(demo(), kind);
    const std::string group = text(d, "group"), model = text(d, "model"), hw = text(d, "hw_ver");
    if (group.empty() || model.empty()) continue;
    Value features = member(d, "features");
    if (!features.is_array()) features = Value::array();
    doc["Device"][group][model] =
        Value{{"Hardware",
               {{hw,
                 {{"Setup_qig", d.contains("setup_qig") ? d.at("setup_qig") : Value{{"manual", Value::array()}}},
                  {"Feature", {{"default", features}}},
                  // A device that offers the push service says so here.
                  {"Push_sub", d.contains("push_sub") ? d.at("push_sub") : Value::object()},
                  {"NotSupportSite", Value::array()},
                  {"ForceUpgrade", Value::array()}}}}},
              {"Config",
               {{"iPhone_app", apps.is_array() ? apps : Value::array()},
                {"iPad_app", apps.is_array() ? apps : Value::array()}}}};
  }
  // The camera in Bluetooth LE setup: a model of its own.
  if (const Value b = member(demo(), "ble_camera"); b.is_object() && !text(b, "model").empty()) {
    Value features = member(b, "features");
    if (!features.is_array()) features = Value::array();
    doc["Device"][text(b, "group")][text(b, "model")] =
        Value{{"Hardware",
               {{text(b, "hw_ver"),
                 {{"Setup_qig", b.contains("setup_qig") ? b.at("setup_qig") : Value{{"manual", Value::array()}}},
                  {"Feature", {{"default", features}}},
                  {"Push_sub", Value::object()},
                  {"NotSupportSite", Value::array()},
                  {"ForceUpgrade", Value::array()}}}}},
              {"Config",
               {{"iPhone_app", apps.is_array() ? apps : Value::array()},
                {"iPad_app", apps.is_array() ? apps : Value::array()}}}};
  }
  const Value models = member(cloudCameras(), "models");
  for (const auto& [model, m] : models.items()) {
    const std::string group = text(m, "group");
    if (group.empty()) continue;
    Value features = member(m, "features");
    if (!features.is_array()) features = Value::array();
    doc["Device"][group][model] = Value{{"Hardware",
                                         {{text(m, "hw_ver"),
                                           {{"Setup_qig", Value{{"manual", Value::array()}}},
                                            {"Feature", {{"default", features}}},
                                            {"Push_sub", Value::object()},
                                            {"NotSupportSite", Value::array()},
                                            {"ForceUpgrade", Value::array()}}}}},
                                        {"Config",
                                         {{"iPhone_app", apps.is_array() ? apps : Value::array()},
                                          {"iPad_app", apps.is_array() ? apps : Value::array()}}}};
  }
  if (!doc.contains("Config") || !doc["Config"].is_object()) doc["Config"] = Value::object();
  if (!doc["Config"].contains("web_pages") || !doc["Config"]["web_pages"].is_object())
    doc["Config"]["web_pages"] = Value::object();
  doc["Config"]["web_pages"]["tos"] = contentBase + "/terms/tos.html";
  doc["Config"]["web_pages"]["privacy"] = contentBase + "/terms/privacy.html";
  doc["Config"]["web_pages"]["tos_cn"] = contentBase + "/terms/cn/tos.html";
  doc["Config"]["web_pages"]["privacy_cn"] = contentBase + "/terms/cn/privacy.html";
  // The what-is-new chain and the help page, as the mobile pages of both editions name them.
  if (!doc.contains("APPpages") || !doc["APPpages"].is_object()) doc["APPpages"] = Value::object();
  for (const char* edition : {"Basic_iOS", "Extra_iOS"}) {
    Value& pages = doc["APPpages"][edition];
    if (!pages.is_object()) pages = Value::object();
    for (const char* orientation : {"_Portrait", "_Landscape"}) {
      pages[std::string("NewAppIntro") + orientation] = contentBase + "/whatsnew/index.html";
      pages[std::string("Help") + orientation] = contentBase + "/help/index.html";
    }
  }
  const Value others = otherApps(contentBase);
  if (!others.empty()) {
    if (!doc.contains("3RDApp") || !doc["3RDApp"].is_object()) doc["3RDApp"] = Value::object();
    for (const char* session : {"iPhone_app", "iPad_app"}) {
      // The shipped file's own entries have no icon this network serves: the demo's list replaces them.
      doc["3RDApp"][session] = others;
    }
  }
  return doc;
}

void HomeNetwork::startLan() {
  // The cameras the local discovery finds on loopback: the account's camera, and one out of its box
  // that nobody has registered yet (it can be joined to an account).
  const Value cam = member(demo(), "camera");
  lan_ = std::make_unique<WcpLan>("127.0.0.1");
  WcpDeviceConfig own;
  own.mac = text(cam, "mac");
  own.model = text(cam, "model");
  own.name = text(cam, "name");
  own.hwVer = text(cam, "hw_ver");
  own.password = text(cam, "password");
  own.registered = true;
  own.curIP = "127.0.0.1";
  own.httpPort = camera_->http().port();
  own.httpsPort = camera_->https().port();
  lanCamera_ = &lan_->addDevice(own);
  WcpDeviceConfig fresh = own;
  fresh.mac = "B0:C5:54:0D:E0:04";
  fresh.name = "Garden";
  fresh.registered = false;
  joinableCamera_ = &lan_->addDevice(fresh);
  // Out of its box: no admin password, its own camera side (reached at the discovered address).
  const Value setup = member(demo(), "setup_camera");
  WcpDeviceConfig boxed = own;
  boxed.mac = text(setup, "mac");
  boxed.name = text(setup, "name");
  boxed.password.clear();
  boxed.registered = false;
  boxed.ip = "127.0.0.1";
  boxed.cloudNumber = text(setup, "tessara_id");
  boxed.httpPort = setupCamera_->http().port();
  boxed.httpsPort = setupCamera_->https().port();
  setupDevice_ = &lan_->addDevice(boxed);
  // Its reset button, as a person presses it to set the camera up once more: the admin password
  // set over discovery and its registration are gone, the camera is out of its box again (its
  // binding stays with the cloud, as a reset does not reach the account).
  setupCamera_->http().handle(kSetupResetPath, [this](HttpExchange& ex) {
    if (setupDevice_) setupDevice_->factoryReset();
    ex.respond(200, "reset\n", "text/plain");
  });
  // Its sticker, as the phone's camera will see it: the setup code of this camera (its number, its
  // MAC as printed and its own access point), so the scan the code starts looks for it.
  const std::filesystem::path sticker = caFile_.parent_path() / "sticker.png";
  if (writeStickerPNG(sticker.string(), {stickerCode(boxed.model, boxed.hwVer, boxed.cloudNumber, boxed.mac,
                                                     text(setup, "access_point"), "")}))
    stickerFile_ = sticker;
}

namespace {
std::string percentEncoded(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}
}  // namespace

void HomeNetwork::startRadio() {
  const Value ble = member(demo(), "ble_camera");
  const Value wifi = member(demo(), "home_wifi");
  // Its discovery side: out of its box, silent until the camera is on the home Wi-Fi.
  WcpDeviceConfig lanSide;
  lanSide.mac = text(ble, "mac");
  lanSide.model = text(ble, "model");
  lanSide.name = text(ble, "name");
  lanSide.hwVer = text(ble, "hw_ver");
  lanSide.password.clear();
  lanSide.registered = false;
  lanSide.ip = "127.0.0.1";
  lanSide.curIP = "127.0.0.1";
  lanSide.cloudNumber = text(ble, "tessara_id");
  bleDevice_ = &lan_->addDevice(lanSide);
  bleDevice_->setSilent(true);

  SetupPeripheralConfig c;
  c.identifier = "6F1C2A34-0000-4000-8000-" + std::string("0000") + [&] {
    std::string mac = text(ble, "mac");
    std::erase(mac, ':');
    return mac.substr(mac.size() > 8 ? mac.size() - 8 : 0);
  }();
  c.name = text(ble, "ble_name");
  c.pin = text(ble, "pin");
  c.mac = text(ble, "mac");
  c.firmware = text(ble, "firmware");
  c.ip = "127.0.0.1";
  c.joinReads = 1;  // "2" once, then joined: the run waits one poll, not two
  // The home network on two bands (mode 9 and 12), and a neighbour's.
  const std::string home = percentEncoded(text(wifi, "ssid"));
  c.apList = "0=I=" + home + ",M=9,S=4,E=3,p=82&1=I=" + percentEncoded(text(ble, "neighbour_wifi")) +
             ",M=9,S=4,E=3,p=41&2=I=" + home + ",M=12,S=4,E=3,p=66";
  WcpDevicePeer* lanCamera = bleDevice_;
  const std::string ssid = text(wifi, "ssid"), key = text(wifi, "key");
  // On the home Wi-Fi only with its key: then the LAN hears it.
  c.onJoined = [lanCamera, ssid, key](const std::map<std::string, std::string>& setting) {
    auto at = [&](const char* k) {
      auto it = setting.find(k);
      return it == setting.end() ? std::string() : it->second;
    };
    if (at("I") == ssid && at("K") == key) lanCamera->setSilent(false);
  };
  bleCamera_ = std::make_shared<SetupPeripheral>(c);
  radio_ = std::make_unique<RadioHost>("127.0.0.1", 0);
  radio_->addPeripheral(bleCamera_);
}

void HomeNetwork::startDevices() {
  const Value cam = member(demo(), "camera");
  CameraPeer::Options co;
  co.password = text(cam, "password");
  // What the camera itself reports (its settings groups follow them).
  if (const Value f = member(cam, "camera_features"); f.is_array()) {
    co.extraFeatures.clear();
    for (const auto& t : f)
      if (t.is_string()) co.extraFeatures.push_back(t.get<std::string>());
  }
  camera_ = std::make_unique<CameraPeer>(co);
  cameraSettings_ = std::make_unique<CameraSettingsPeer>(*camera_);
  CameraPeer::Options boxed = co;
  boxed.password.clear();
  boxed.auth = HttpPeer::Auth::None;
  setupCamera_ = std::make_unique<CameraPeer>(boxed);
  setupCameraSettings_ = std::make_unique<CameraSettingsPeer>(*setupCamera_);
  setupCameraSettings_->setCameraName(text(member(demo(), "setup_camera"), "name"));
  // What it sees from where it stands: the home's Wi-Fi first among its neighbours', and its own
  // access point for a phone to join while it has no other network.
  setupCameraSettings_->setSurvey({{text(member(demo(), "home_wifi"), "ssid"), true, 82},
                                   {"Neighbours", true, 64},
                                   {"Cafe guests", false, 45}});
  setupCameraSettings_->set("/config/wireless_ap.cgi", "essid", text(member(demo(), "setup_camera"), "access_point"));
  cameraSettings_->setCameraName(text(cam, "name"));
  // The networks its site survey reports.
  std::vector<CameraSettingsPeer::Network> survey;
  for (const auto& n : member(cam, "wifi_survey"))
    survey.push_back({text(n, "ssid"), n.value("secured", false), static_cast<int>(platform::intValue(n.value("signal", Value(50))))});
  if (!survey.empty()) cameraSettings_->setSurvey(survey);
  // Pan/tilt range, position and presets of the demo camera's settings side.
  if (const Value pt = member(cam, "pan_tilt"); pt.is_object()) {
    auto pair = [&](const char* key, const char* a, const char* b, const char* cgi) {
      const Value v = member(pt, key);
      if (!v.is_array() || v.size() != 2) return;
      cameraSettings_->set(cgi, a, std::to_string(platform::intValue(v[0])));
      cameraSettings_->set(cgi, b, std::to_string(platform::intValue(v[1])));
    };
    pair("pan", "pmin", "pmax", "/config/ptz_info.cgi");
    pair("tilt", "tmin", "tmax", "/config/ptz_info.cgi");
    pair("position", "p", "t", "/config/ptz_pos.cgi");
    if (const Value presets = member(pt, "presets"); presets.is_object()) {
      std::string names;
      for (const auto& [name, at] : presets.items()) {
        if (!at.is_array() || at.size() != 2) continue;
        names += (names.empty() ? "" : ",") + name;
        cameraSettings_->set(
            "/config/ptz_preset_list.cgi", name,
            std::to_string(platform::intValue(at[0])) + "," + std::to_string(platform::intValue(at[1])));
      }
      cameraSettings_->set("/config/ptz_preset_list.cgi", "presets", names);
    }
  }
  // The camera's clock on the demo's time zone, by its family's index (the table the app reads).
  const std::string zone = text(cam, "time_zone");
  for (const auto& group : member(platform::settings("timezone"), co.family))
    for (const auto& entry : member(group, "Country")) {
      const Value zones = member(entry, "Zones");
      if (zone.empty() || !zones.is_array() || std::find(zones.begin(), zones.end(), Value(zone)) == zones.end())
        continue;
      const std::string index = std::to_string(platform::intValue(member(entry, "Index")));
      cameraSettings_->set("/config/datetime.cgi", "timezone", index);
      cameraSettings_->set("/datetime.cgi", "TimeZoneIndex", index);
      cameraSettings_->set("/GetTime.cgi", "timezone", index);
    }
  const int w = static_cast<int>(std::max<int64_t>(16, platform::intValue(member(cam, "frame_width"))));
  const int h = static_cast<int>(std::max<int64_t>(16, platform::intValue(member(cam, "frame_height"))));
  camera_->setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=" +
                         std::to_string(w) + "x" + std::to_string(h) + "\r\n");
  // The frames' light square moves in the picture's right half: the live page's information
  // overlay lies over its top left, and a bright square seen through it looked like a stray box.
  std::vector<std::string> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(camera::makeJpeg(w, h, 30 + i));
  camera_->setJpegFrames(frames, 0);
  camera_->setFrameInterval(std::chrono::milliseconds(40));
  // Its microphone: a 1 kHz tone, one second repeated, in the blocks of 400 samples a camera sends.
  camera_->setAudioConfig("Audio=yes\r\n");
  camera_->setAudio(camera::ulawTone(8000, 0, 1000.0), 400, 0);
  // A snapshot for the motion area page, and the sound levels the camera's level stream reports.
  camera_->setSnapshot(frames.front());
  std::vector<std::string> levels;
  for (const auto& v : member(cam, "sound_levels"))
    levels.push_back(std::string(1, static_cast<char>(std::clamp<int64_t>(platform::intValue(v), 0, 255))));
  if (!levels.empty()) camera_->setSoundLevelChunks(levels);
  // Its SD card: the demo days, hours and clips, each clip a movie of numbered pictures.
  const Value cardInfo = member(cam, "card");
  CameraSettingsPeer::Card card;
  std::string clip;
  const Value days = member(cardInfo, "days");
  for (const auto& [day, hours] : days.items())
    for (const auto& [hour, clips] : hours.items())
      for (const auto& name : clips) {
        // Each clip with its snapshot beside it, as the camera records them.
        const std::string n = name.get<std::string>();
        if (n.ends_with(".mp4")) card.tree[day][hour].push_back(n.substr(0, n.size() - 4) + ".jpg");
        card.tree[day][hour].push_back(n);
      }
  cameraSettings_->setCard(card);
  // As the camera does: the download address redirects to the file's own address.
  CameraSettingsPeer::DownloadBehaviour redirect;
  redirect.mode = CameraSettingsPeer::Download::Redirect;
  cameraSettings_->setDownload(redirect);
  if (!card.tree.empty()) {
    clip = camera::makeNumberedClip(
        static_cast<int>(std::max<int64_t>(1, platform::intValue(member(cardInfo, "clip_frames")))),
        static_cast<int>(std::max<int64_t>(1, platform::intValue(member(cardInfo, "clip_fps")))), w, h);
    for (const auto& [day, hours] : card.tree)
      for (const auto& [hour, clips] : hours)
        for (size_t i = 0; i < clips.size(); ++i)
          cameraSettings_->setFile("/" + day + "/" + hour, clips[i],
                                   clips[i].ends_with(".jpg") ? camera::makeJpeg(w, h, static_cast<int>(i)) : clip);
  }
  // The LAN's cameras report this camera's loopback address and port as their own, so a page
  // opened from the local list streams from it.
  startLan();
  startRadio();

  RouterPeer::Options ro;
  ro.password = text(member(demo(), "router"), "password");
  router_ = std::make_unique<RouterPeer>(ro);

  RecorderPeer::Options no;
  no.user = text(member(demo(), "recorder"), "user");
  no.password = text(member(demo(), "recorder"), "password");
  // Its camera channels (one without a name), as the recorder reports them at sign-in; each
  // streams a short H.264 scene when played (key frames often, so a late decoder starts soon).
  std::vector<std::string> scene;
  for (const auto& f : tessara::testing::h264TestFrames(320, 240, 12, 4)) scene.push_back(f.bytes);
  for (const auto& c : member(member(demo(), "recorder"), "channels")) {
    RecorderPeer::Camera camera;
    camera.id = text(c, "id");
    camera.name = text(c, "name");
    camera.frames = scene;
    no.cameras.push_back(std::move(camera));
  }
  recorder_ = std::make_unique<RecorderPeer>(no);
}

void HomeNetwork::startTunnels() {
  signalling_ = std::make_unique<SignallingPeer>("127.0.0.1");
  const std::string token = text(demo(), "relay_token");
  const uint16_t targets[] = {camera_->http().port(), router_->port(), recorder_->port()};
  for (int i = 0; i < 3; ++i) {
    const Value d = member(demo(), kDeviceKinds[i]);
    addRelay(text(d, "tessara_id"), text(d, "auth_key"), text(d, "mac"), targets[i]);
  }
}

// A device's relay: the signalling service hands its address out for the device number.
void HomeNetwork::addRelay(const std::string& no, const std::string& key, const std::string& macText, uint16_t target) {
  const std::string token = text(demo(), "relay_token");
  const int i = static_cast<int>(relays_.size());
  signalling_->addDevice(no, key);
  relaypeer::RelayTcpServer::Options o;
  o.peerId = relayId('D', i);
  o.targetPort = target;
  o.expectKey = true;
  o.key = tunnelKey(key, token);
  relays_.push_back(std::make_unique<relaypeer::RelayTcpServer>(o));
  auto& r = *relays_.back();
  SignallingPeer::Reply trigger;
  trigger.body =
      SignallingPeer::triggerReply("127.0.0.1", relayId('D', i), relayId('B', i), r.controlPort(), r.dataPort(), token);
  trigger.encoded = true;
  signalling_->setStanding("/tssmw.php", no, trigger);
  // Not on the phone's network: nothing answers the direct tests (port 9 is closed), so the
  // relay is the path; the key is in use (capability 0x200).
  std::string mac = macText;
  std::erase(mac, ':');
  addressReplies_[no] = "mac=" + mac + "&caps=512&intip=127.0.0.1&lhttp=9";
  signalling_->setStanding("/tssmi.php", no, {.body = addressReplies_[no], .encoded = true});
}

void HomeNetwork::refuseAddress(const std::string& no, bool refuse) {
  const auto known = addressReplies_.find(no);
  if (!refuse && known == addressReplies_.end()) return;
  signalling_->setStanding("/tssmi.php", no,
                           {.body = refuse ? std::string("FAIL") : known->second, .encoded = true});
}

void HomeNetwork::startCloudCameras() {
  const Value all = cloudCameras();
  const int w = static_cast<int>(std::clamp<int64_t>(platform::intValue(member(all, "frame_width")), 16, 4096));
  const int h = static_cast<int>(std::clamp<int64_t>(platform::intValue(member(all, "frame_height")), 16, 4096));
  const int fps = static_cast<int>(std::clamp<int64_t>(platform::intValue(member(all, "fps")), 1, 120));
  const std::string info =
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=" + std::to_string(w) +
      "x" + std::to_string(h) + "\r\n";
  int pattern = 1;
  for (const auto& c : cloudCameraList()) {
    CloudCamera cam;
    cam.number = text(c, "tessara_id");
    CameraPeer::Options co;
    co.password = text(c, "password");
    co.extraFeatures = {};
    cam.camera = std::make_unique<CameraPeer>(co);
    cam.camera->setStreamInfo(info);
    // One second of its own pattern, a key frame at its start, repeated while a client watches;
    // encoded only when somebody first watches this camera.
    cam.camera->setH264FrameSource(
        [w, h, fps, pattern] {
          std::vector<CameraPeer::Frame> frames;
          for (const auto& f : tessara::testing::h264TestFrames(w, h, fps, fps, pattern))
            frames.push_back({f.bytes, f.keyFrame});
          return frames;
        },
        0);
    cam.camera->setFrameInterval(std::chrono::milliseconds(1000 / fps));
    cam.camera->setAudioConfig("Audio=yes\r\n");
    cam.camera->setAudio(camera::ulawTone(8000, pattern, 500.0 + 100.0 * pattern), 400, 0);
    cam.camera->setSnapshot(camera::makeJpeg(320, 180, pattern));
    if (platform::boolValue(member(c, "privacy"))) {
      cam.settings = std::make_unique<CameraSettingsPeer>(*cam.camera);
      cam.settings->setCameraName(text(c, "name"));
      cam.settings->set("/config/privacy.cgi", "enable", "yes");
    }
    addRelay(cam.number, text(c, "auth_key"), text(c, "mac"), cam.camera->http().port());
    cloudCameras_.push_back(std::move(cam));
    ++pattern;
  }
}

int HomeNetwork::cloudCameraVideoStreams(size_t i) const {
  const auto& c = *cloudCameras_.at(i).camera;
  return c.openStreams() - c.openNotifyStreams();
}

std::pair<std::string, std::string> HomeNetwork::accountBodies() const {
  Value list = Value::array();
  Value info = Value::array();
  for (int i = 0; i < 3; ++i) {
    const Value d = member(demo(), kDeviceKinds[i]);
    list.push_back(Value{{"tessara_id", member(d, "tessara_id")}, {"mac", member(d, "mac")}, {"gen", 1}});
    info.push_back(Value{{"tessara_id", member(d, "tessara_id")},
                         {"device_model", member(d, "model")},
                         {"online", "1"},
                         {"hw_ver", member(d, "hw_ver")},
                         {"auth_key", member(d, "auth_key")},
                         {"signal_addr", signalling_->address()},
                         {"password", member(d, "password")},
                         {"device_name", member(d, "name")},
                         {"features", member(d, "features").is_array() ? member(d, "features") : Value::array()},
                         {"agent_ver", "1.0.0"},
                         {"fw_ver", member(d, "fw_ver").is_string() ? member(d, "fw_ver") : Value("1.0.0")}});
    // The local recording pairing: the camera's target volume, the router's sources.
    if (member(d, "lvr_info").is_object()) info.back()["lvr_info"] = listedPairing(kDeviceKinds[i], member(d, "lvr_info"));
  }
  for (const auto& c : cloudCameraList()) {
    const Value m = cloudCameraModel(c);
    list.push_back(Value{{"tessara_id", member(c, "tessara_id")}, {"mac", member(c, "mac")}, {"gen", 1}});
    info.push_back(Value{{"tessara_id", member(c, "tessara_id")},
                         {"device_model", member(c, "model")},
                         {"online", std::to_string(platform::intValue(member(c, "online")))},
                         {"hw_ver", member(m, "hw_ver")},
                         {"auth_key", member(c, "auth_key")},
                         {"signal_addr", signalling_->address()},
                         {"password", member(c, "password")},
                         {"device_name", member(c, "name")},
                         {"features", member(m, "features").is_array() ? member(m, "features") : Value::array()},
                         {"agent_ver", "1.0.0"},
                         {"fw_ver", "1.0.0"}});
  }
  if (setupBound_ && setupDevice_) {
    // Bound: online on this network at its private port, under the password set over discovery.
    const Value cam = member(demo(), "camera");
    const Value setup = member(demo(), "setup_camera");
    list.push_back(Value{{"tessara_id", member(setup, "tessara_id")}, {"mac", member(setup, "mac")}, {"gen", 1}});
    info.push_back(Value{{"tessara_id", member(setup, "tessara_id")},
                         {"device_model", member(cam, "model")},
                         {"online", "1"},
                         {"hw_ver", member(cam, "hw_ver")},
                         {"auth_key", member(setup, "auth_key")},
                         {"signal_addr", signalling_->address()},
                         {"password", setupDevice_->state().password},
                         {"private_port", setupCamera_->http().port()},
                         {"device_name", member(setup, "name")},
                         {"features", member(cam, "features").is_array() ? member(cam, "features") : Value::array()},
                         {"agent_ver", "1.0.0"},
                         {"fw_ver", "1.0.0"}});
  }
  return {Value{{"data", list}}.dump(), Value{{"data", info}}.dump()};
}

void HomeNetwork::scriptAccount(int signIns) {
  const auto [listBody, infoBody] = accountBodies();
  for (int n = 0; n < signIns; ++n) {
    cloud_->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, listBody});
    cloud_->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, infoBody});
    // The services list is the cloud's own: it keeps the push entries the application sets.
  }
}

bool HomeNetwork::setupCameraBound() const {
  return setupBound_;
}

void HomeNetwork::answerDeviceCheck(const std::string& body) {
  // A device's check before it opens asks for that one device's details: the cloud answers with
  // that device's, not with the account's first (a sign-in's request names every device).
  const Value request = Value::parse(body, nullptr, false);
  const Value asked = member(request, "data");
  if (!asked.is_array() || asked.size() != 1) return;
  const std::string number = text(asked[0], "tessara_id");
  const Value all = Value::parse(accountBodies().second, nullptr, false);
  Value one = Value::array();
  for (const auto& d : member(all, "data"))
    if (text(d, "tessara_id") == number) one.push_back(d);
  if (one.empty()) return;
  // Ahead of the replies scripted for the sign-ins still to come (this request would take one).
  const size_t left = cloud_->scriptedLeft("/me/device/info");
  cloud_->clearScript("/me/device/info");
  cloud_->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", one}}.dump()});
  for (size_t n = 1; n < left; ++n)
    cloud_->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, all.dump()});
}

void HomeNetwork::onCloudRequest(const HttpPeerRequest& request) {
  if (request.path == "/me/device/info") answerDeviceCheck(request.body);
  if (request.path == "/me/device/list") relistPairing();
  if (request.path != "/me/device/add" || setupBound_.exchange(true)) return;
  // The lists still to come name the bound camera too (before the binding is answered, so the
  // list the application asks for next has it).
  const size_t left = std::max<size_t>(cloud_->scriptedLeft("/me/device/list"), 1);
  cloud_->clearScript("/me/device/list");
  cloud_->clearScript("/me/device/info");
  const auto [listBody, infoBody] = accountBodies();
  for (size_t n = 0; n < left; ++n) {
    cloud_->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, listBody});
    cloud_->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, infoBody});
  }
}

void HomeNetwork::stopCloud() {
  cloudPort_ = cloud_->port();
  cloud_.reset();
}

Value HomeNetwork::describe() const {
  Value devices = Value::object();
  const uint16_t ports[] = {camera_->http().port(), router_->port(), recorder_->port()};
  for (int i = 0; i < 3; ++i)
    devices[kDeviceKinds[i]] =
        Value{{"tessara_id", member(member(demo(), kDeviceKinds[i]), "tessara_id")}, {"port", ports[i]}};
  return Value{{"address", "127.0.0.1"},
               {"domain", text(demo(), "domain")},
               {"ca_file", caFile_.string()},
               {"cloud_port", cloud_ ? cloud_->port() : cloudPort_},
               {"content_port", content_->port()},
               {"signalling", signalling_->address()},
               {"wcp_address", lan_ ? lan_->broadcastAddress() : std::string()},
               {"wcp_port", lan_ ? lan_->port() : 0},
               {"devices", devices},
               {"setup_camera",
                Value{{"tessara_id", member(member(demo(), "setup_camera"), "tessara_id")},
                      {"mac", member(member(demo(), "setup_camera"), "mac")},
                      {"http_port", setupCamera_ ? setupCamera_->http().port() : 0},
                      {"https_port", setupCamera_ ? setupCamera_->https().port() : 0},
                      {"reset_path", kSetupResetPath}}},
               {"camera_frames", stickerFile_.string()},
               {"ble", Value{{"address", radio_ ? radio_->address() : std::string()},
                             {"port", radio_ ? radio_->port() : 0},
                             {"tessara_id", member(member(demo(), "ble_camera"), "tessara_id")},
                             {"mac", member(member(demo(), "ble_camera"), "mac")}}}};
}

bool HomeNetwork::writeDescription(const std::filesystem::path& file) const {
  return platform::paths::writeFileAtomically(file, describe().dump(2) + "\n");
}

Value HomeNetwork::listedPairing(const std::string& kind, const Value& listed) const {
  if (kind != "camera" || !cameraLocalRecording_) return listed;
  // The camera tells the cloud what it holds: the volume and router it was last given, or nothing
  // once it was unbound (still a local recording camera, now one to pair).
  const Value held = cameraLocalRecording_->config();
  const std::string volume = text(held, "UID"), recorder = text(held, "no");
  if (volume.empty() || recorder.empty() || !platform::boolValue(member(held, "enable")))
    return Value{{"streamer", Value{{"enabled", false}, {"target", Value::array()}}}};
  return Value{{"streamer", Value{{"enabled", true},
                                  {"target", Value::array({Value{{"tessara_id", recorder}, {"vol_id", volume}}})}}}};
}

void HomeNetwork::relistPairing() {
  if (!cameraLocalRecording_ || !cloud_) return;
  const Value now = listedPairing("camera", Value());
  std::lock_guard lk(pairingMu_);
  // The account was scripted with the pairing the settings give the camera.
  if (pairingListed_.is_null()) pairingListed_ = member(member(demo(), "camera"), "lvr_info");
  if (now == pairingListed_) return;
  // The details still to come were scripted with the pairing the camera had then.
  pairingListed_ = now;
  const size_t left = std::max<size_t>(cloud_->scriptedLeft("/me/device/info"), 1);
  cloud_->clearScript("/me/device/info");
  const std::string info = accountBodies().second;
  for (size_t n = 0; n < left; ++n) cloud_->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, info});
}

}  // namespace tessara::peers
