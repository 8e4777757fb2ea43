// The settings record against the simulated camera of every family over real sockets on
// 127.0.0.1: the configuration a camera connection reads, taken from the hub, parses into the
// record as the camera holds it; each group's request dictionary sent through the hub and read
// back from the camera gives a record equal in that group.
#include <functional>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;

namespace {

constexpr const char* kMac = "B0:C5:54:AA:BB:CD";

// The group's request dictionary, to show what differs.
Value requestOf(const IPCamSettingData& d, const std::string& type) {
  if (type == "MD") return d.getMDDictionary();
  if (type == "SD") return d.getSDDictionary();
  if (type == "RECORDER") {
    Value r = d.getRecorderDictionary();
    r["MotionDetection_RecordingStatus"] = d.MD_recordingStatus ? "1" : "0";
    return r;
  }
  if (type == "EMAIL") return d.getEMAILDictionary();
  if (type == "REPEATER") return d.getRepeaterDictionary();
  return d.getThermalDictionary();
}

struct Page : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

// The hub over the real integrator, holding one local camera of the family whose controller talks
// to the simulated camera with every settings group.
class CameraSettingsRoundTrip : public HubTestBase, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    startHub(false);
    cam = std::make_unique<CameraPeer>(CameraPeer::Options{
        .family = GetParam(), .extraFeatures = {"SDCARD", "MD", "SD", "IR", "REPEATER", "LED", "HEAT"}});
    settings = std::make_unique<CameraSettingsPeer>(*cam);
    device = tessaraDevice::initWithDict(Value{{"mac", kMac}, {"device_model", "TC-2100"}});
    device->findDeviceType("CAMERA");
    device->connectionType = 1;
    hub->tsi()->localDevice().push_back(device);
    Value info = cam->connInfo();
    info.erase("HTTPS");
    device->deviceObject = tessaraCameraController::initWithDelegate(rec, info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
    key = device->mac_address;
    hub->camSetDelegate(1, key, page);
  }
  void TearDown() override {
    if (device && device->deviceObject) device->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    device.reset();
    HubTestBase::TearDown();
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  tessaraCameraController& controller() { return *device->deviceObject.camera(); }
  bool z17() const { return std::string(GetParam()) == "Z17"; }

  // The read-all a camera connection makes when it opens, to its end.
  void readAll() {
    controller().getConfigures();
    // The completion counts some reads only: the time, the status light and its mode and the
    // temperature detection may answer after it. Nothing of the read-all is in flight afterwards.
    ASSERT_TRUE(waitFor([&] {
      return (rec->has(35) || rec->has(36) || rec->has(37)) && rec->has(6) && rec->has(38) && rec->has(39) &&
             rec->has(40);
    }));
  }
  IPCamSettingData fromHub() {
    IPCamSettingData d;
    d.parseAllData(hub->camGetConfigureInfo(key));
    return d;
  }

  std::unique_ptr<CameraPeer> cam;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<Page> page = std::make_shared<Page>();
  std::string key;
};

TEST_P(CameraSettingsRoundTrip, TheConfigurationReadAtConnectionParsesAsTheCameraHoldsIt) {
  readAll();
  EXPECT_TRUE(rec->has(35)) << "every read answered";
  const IPCamSettingData d = fromHub();

  EXPECT_TRUE(d.SDCard_isSetting);
  EXPECT_EQ(d.SDCard_Status, 1) << "ready";
  EXPECT_EQ(d.SDCard_total, "7823744");
  EXPECT_EQ(d.SDCard_free, "7822720");

  EXPECT_TRUE(d.recorder_isSetting);
  EXPECT_TRUE(d.recorder_supportRecord);
  EXPECT_TRUE(d.recorder_enable);
  EXPECT_TRUE(d.recorder_recycle);
  EXPECT_EQ(d.recorder_profileID, 2);

  EXPECT_TRUE(d.MD_isSetting);
  EXPECT_FALSE(d.MD_status);
  EXPECT_EQ(d.MD_sensitivity, "50");
  EXPECT_TRUE(d.MD_mask.has_value());

  EXPECT_TRUE(d.SD_isSetting);
  EXPECT_FALSE(d.SD_status);

  EXPECT_TRUE(d.repeater_isSetting);
  EXPECT_TRUE(d.LED_isSetting);
  EXPECT_TRUE(d.getLEDStatus());

  EXPECT_TRUE(d.thermal_isSetting);
  EXPECT_FALSE(d.thermal_enable);
  EXPECT_EQ(d.thermal_HighThreshold, 30);
  EXPECT_EQ(d.thermal_LowThreshold, 10);
  EXPECT_EQ(d.thermal_unit, "C");

  EXPECT_TRUE(d.timeZone_isSetting);
  EXPECT_EQ(d.timeZone_index, 0);

  // Snapshots by e-mail are not read from Z17 cameras.
  EXPECT_EQ(d.EMAIL_isSetting, !z17());
  if (!z17()) {
    EXPECT_EQ(d.EMAIL_smtpPort1, "25");
  }
}

TEST_P(CameraSettingsRoundTrip, EachGroupSentThroughTheHubReadsBackEqual) {
  readAll();
  struct Step {
    const char* type;
    std::function<void(IPCamSettingData&)> edit;
    std::function<bool(const IPCamSettingData&)> send;
    std::function<void()> read;
    int64_t readEvent;
  };
  std::vector<Step> steps = {
      {"MD",
       [](IPCamSettingData& d) {
         d.MD_status = true;
         // A mask with blocks: switching on with an empty one makes the camera watch everything.
         d.MD_mask = std::string(d.MD_mask.value_or("000000").size(), '0');
         d.MD_mask->back() = 'F';
         d.MD_sensitivity = "70";
       },
       [&](const IPCamSettingData& d) { return hub->camSetMotionMode(key, d.MD_status, d.getMDDictionary()); },
       [&] { controller().getMotionDetectionStatus(); }, 14},
      {"SD",
       [](IPCamSettingData& d) {
         d.SD_status = true;
         d.SD_DB = 75;
       },
       [&](const IPCamSettingData& d) { return hub->camSetSoundDetMode(key, d.SD_status, d.getSDDictionary()); },
       [&] { controller().getSoundDetectionStatus(); }, 15},
      // Recording off: nothing records on motion any more either.
      {"RECORDER",
       [](IPCamSettingData& d) {
         d.recorder_enable = false;
         d.setMDRecordingStatus(false);
       },
       [&](const IPCamSettingData& d) {
         return hub->camSetRecorderMode(key, d.recorder_enable, d.getRecorderDictionary());
       },
       [&] { controller().getRecorderConf(); }, 10},
      // Then on by a week schedule.
      {"RECORDER",
       [](IPCamSettingData& d) {
         d.recorder_enable = true;
         d.setContinueRecord(false);
         d.recorder_scheduleDay = "62";
         d.recorder_scheduleTimeStart = "07:15:00";
         d.recorder_scheduleTimeStop = "19:45:00";
       },
       [&](const IPCamSettingData& d) {
         return hub->camSetRecorderMode(key, d.recorder_enable, d.getRecorderDictionary());
       },
       [&] { controller().getRecorderConf(); }, 10},
      {"REPEATER",
       [](IPCamSettingData& d) {
         d.repeater_status = true;
         d.repeater_APSSID = "upstairs";
         d.repeater_APWEPEncryption = 4;
         d.repeater_APPreShareKey = "psk-123456";
       },
       [&](const IPCamSettingData& d) {
         return hub->camSetRepeaterMode(key, d.repeater_status, d.getRepeaterDictionary());
       },
       [&] { controller().getExtendStatus(); }, 16},
      {"Thermal_Detect_Config",
       [](IPCamSettingData& d) {
         d.thermal_enable = true;
         d.thermal_HighDetect = true;
         d.thermal_HighThreshold = 35;
         d.thermal_LowThreshold = 5;
         d.thermal_unit = "F";
       },
       [&](const IPCamSettingData& d) {
         return hub->camSetThermalDetMode(key, d.thermal_enable, d.getThermalDictionary());
       },
       [&] { controller().getThermalDetectionConfiguration(); }, 40},
  };
  if (!z17())
    steps.push_back({"EMAIL",
                     [](IPCamSettingData& d) {
                       d.EMAIL_smtpEnable1 = true;
                       d.EMAIL_sender1 = "cam@x.org";
                       d.EMAIL_receiver1 = "me@x.org";
                       d.EMAIL_smtpServer1 = "smtp.x.org";
                       d.EMAIL_smtpPort1 = "587";
                       d.EMAIL_smtpUser1 = "user";
                       // No "=": the ORVEL text answer ends a value at its next one.
                       d.EMAIL_smtpPass1 = "p&ss <w>#1";
                     },
                     [&](const IPCamSettingData& d) {
                       return hub->camSetEmailMode(key, d.EMAIL_smtpEnable1, d.getEMAILDictionary());
                     },
                     [&] { controller().getSnapshotConf(); }, 11});
  for (const auto& s : steps) {
    SCOPED_TRACE(s.type);
    // Each page starts from what the hub holds now.
    const IPCamSettingData received = fromHub();
    IPCamSettingData edited = received;
    s.edit(edited);
    ASSERT_FALSE(edited.isEqualtoObj(received, s.type)) << "the edit is a change of the group";
    // Every finished request is reported once as 34; with nothing else in flight, the next one is
    // the write's, so the camera holds the new values before they are read.
    const size_t finished = rec->count(34);
    ASSERT_TRUE(s.send(edited));
    ASSERT_TRUE(waitFor([&] { return rec->count(34) > finished; })) << "the camera answered the write";
    const size_t reads = rec->count(s.readEvent);
    s.read();
    ASSERT_TRUE(waitFor([&] { return rec->count(s.readEvent) > reads; }));
    IPCamSettingData back = received;
    back.setParameterwithType(s.type, hub->camGetConfigureInfo(key));
    EXPECT_TRUE(back.isEqualtoObj(edited, s.type))
        << "sent " << requestOf(edited, s.type).dump() << "\nread " << requestOf(back, s.type).dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CameraSettingsRoundTrip, ::testing::Values("ORVEL", "TAVRA", "GANTO", "Z17"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
