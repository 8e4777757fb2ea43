#pragma once
// The seven interfaces through which the integrator answers the application: one per area. Every
// request to the integrator returns at once; its outcome arrives later here as an event code, an
// error text (device areas) and a parameter.
//
// Every operation has an empty default body: a delegate that does not answer an operation simply
// does not override it. Where the integrator chooses between areas ("the first event operation the
// delegate answers"), it asks which interfaces the delegate implements with dynamic_cast; that is
// why all of them share the polymorphic base TSIDelegate, the type kept on a device record.
#include <any>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/media/RGBImage.h"

// Common base of every integrator delegate; what a device record keeps beside its device_info.
class TSIDelegate {
 public:
  virtual ~TSIDelegate() = default;
};

using TSIImage = std::shared_ptr<const platform::media::RGBImage>;

// Camera events 0x500-0x531 and tunnel events 0x201-0x20A of a camera; frames and audio of a camera.
// Implemented by the camera handler.
class TSIIPCamDelegate : public virtual TSIDelegate {
 public:
  // Device key (number or MAC address), event code, error text (empty when the event has none),
  // connection type (0 none, 1 local, 2 external address, 3 relay), parameter (usually the
  // camera's configuration dictionary as a platform::Value, or nothing).
  virtual void onTSIIPCam(const std::string& /*key*/, int64_t /*event*/, const std::string& /*errCode*/,
                          int64_t /*connType*/, const std::any& /*param*/) {}
  // A decoded picture: format 0 from a JPEG frame, 1 from an H.264 frame; originByte is the byte
  // count of the coded frame it came from.
  virtual void onTSIIPCam(const std::string& /*key*/, const TSIImage& /*image*/, int64_t /*format*/,
                          uint64_t /*originByte*/) {}
  // One audio block (valid during the call) with the description of what it holds.
  virtual void onTSIIPCam(const std::string& /*key*/, std::span<const uint8_t> /*audio*/,
                          const platform::media::AudioStreamBasicDescription& /*format*/) {}
  // The bytes of one snapshot (JPEG).
  virtual void onTSIIPCam(const std::string& /*key*/, std::span<const uint8_t> /*snapshot*/) {}
  // An HLS address for the camera's live video, with the byte count it was made from.
  virtual void onTSIIPCam(const std::string& /*key*/, const std::string& /*hlsURL*/, uint64_t /*originBytes*/) {}
};

// Recorder events 0x301-0x30A and tunnel events of a recorder; channel pictures and audio.
// Implemented by the camera handler (the recorder handler answers the event with nothing).
class TSINVRDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSINVR(const std::string& /*key*/, int64_t /*event*/, const std::string& /*errCode*/,
                        int64_t /*connType*/, const std::any& /*param*/) {}
  virtual void onTSINVR(const std::string& /*key*/, int64_t /*channelIndex*/, const TSIImage& /*image*/,
                        int64_t /*format*/, uint64_t /*originByte*/) {}
  virtual void onTSINVR(const std::string& /*key*/, int64_t /*channelIndex*/, std::span<const uint8_t> /*audio*/,
                        const platform::media::AudioStreamBasicDescription& /*format*/) {}
};

// Router events 0x400-0x407 and tunnel events of a router; answers to settings requests.
// Implemented by the router handler.
class TSIRouterDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSIRouter(const std::string& /*key*/, int64_t /*event*/, const std::string& /*errCode*/,
                           int64_t /*connType*/, const std::any& /*param*/) {}
  virtual void onTSIRouter(const std::string& /*key*/, const std::any& /*response*/, int64_t /*requestType*/) {}
};

// Sign-in and account events 0x100-0x11A (and 0x753, 0x851, 0x1000-0x1004). The account handler.
class TSILoginDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSILogin(int64_t /*event*/, const std::any& /*param*/) {}
};

// Local discovery events 0x600-0x611. The discovery handler.
class TSIWCPDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSIWCP(int64_t /*event*/, const std::any& /*param*/) {}
};

// Local recording events 0x850, 0x852-0x85E. The hub.
class TSILRDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSILR(int64_t /*event*/, const std::any& /*param*/) {}
  // The same answer with the number of the device it came from (a camera, or the storage device
  // that answered for a camera); by default the answer alone.
  virtual void onTSILR(int64_t event, const std::any& param, const std::string& /*korvoNo*/) { onTSILR(event, param); }
};

// Phone-side movie recording events 0x950-0x953 (these arrive on the recording's own queue). The hub.
class TSIVideoRecorderDelegate : public virtual TSIDelegate {
 public:
  virtual void onTSIVideoRecorder(int64_t /*event*/, const std::any& /*param*/) {}
};
