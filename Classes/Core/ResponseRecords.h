#pragma once
// The small records the hub answers screens with, and the delegate interfaces that take them. A
// new record is made for each answer; the screen reads it during the answer call. Every record
// owns what it carries (an answer's data stays valid for as long as the screen keeps the record).
//
// A delegate slot of the hub holds a screen without owning it; a screen that is in a slot answers
// the slot's message. The records and interfaces are tiny and always used together, so they share
// this header.
#include <any>
#include <cstdint>
#include <string>

struct CameraResponseData {
  uint64_t event = 0;
  std::any data;
  std::string strMessage;
  int64_t connType = 0;
};

struct RouterResponseData {
  uint64_t event = 0;
  std::any data;
  std::string strMessage;
  int64_t connType = 0;
};

struct WCPResponseData {
  uint64_t event = 0;
  std::any data;
  std::string strMessage;
};

// Holds its data itself: an answer's data never dangles once the answering code has returned.
struct TessaraAccountResponseData {
  uint64_t event = 0;
  std::string strMessage;
  std::any data;
};

struct RecordingResponseData {
  uint64_t event = 0;
  std::any data;
  std::string strMessage;
  uint64_t recordingType = 0;  // 0 cloud recording, 1 local recording
};

struct LiveViewRecordingResponseData {
  uint64_t event = 0;
  std::any data;
  std::string strMessage;
};

class CameraDelegate {
 public:
  virtual ~CameraDelegate() = default;
  virtual void onCameraDidReceiveData(const CameraResponseData& data) = 0;
};

class RouterDelegate {
 public:
  virtual ~RouterDelegate() = default;
  virtual void onRouterDidReceiveData(const RouterResponseData& data) = 0;
};

class WCPDelegate {
 public:
  virtual ~WCPDelegate() = default;
  virtual void onWCPDidReceiveData(const WCPResponseData& data) = 0;
};

class TessaraAccountDelegate {
 public:
  virtual ~TessaraAccountDelegate() = default;
  virtual void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) = 0;
};

// A page that must hear when the hub ends its request with an alert of its own and no answer (the
// account whose verification period expired), so it can give the user the controls back.
class TessaraAccountEndDelegate {
 public:
  virtual ~TessaraAccountEndDelegate() = default;
  virtual void accountRequestEndedWithoutAnswer() = 0;
};

class RecordingDelegate {
 public:
  virtual ~RecordingDelegate() = default;
  virtual void onRecordingDidReceiveData(const RecordingResponseData& data) = 0;
};

class LiveViewRecordingDelegate {
 public:
  virtual ~LiveViewRecordingDelegate() = default;
  virtual void onLiveViewRecordingDidReceiveData(const LiveViewRecordingResponseData& data) = 0;
};

// Screens that start a count-down progress display hear when its time is up.
class CountdownProgressDelegate {
 public:
  virtual ~CountdownProgressDelegate() = default;
  virtual void didCountdownProgressFinished() = 0;
};
