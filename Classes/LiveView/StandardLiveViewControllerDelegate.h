#pragma once
// What the phone live page answers for its bars: every tap of a feature button, and the relay help
// button of the tool bar. The bars only forward; the page acts. An operation a page does not
// override does nothing by default.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"

class LiveViewToolBar;

class StandardLiveViewControllerDelegate {
 public:
  using ButtonPtr = std::shared_ptr<platform::ui::Button>;
  virtual ~StandardLiveViewControllerDelegate() = default;
  virtual void doMuteClick(const ButtonPtr&) {}
  // value: the button's tag.
  virtual void doCamSpeakerClick(const ButtonPtr&, bool /*fullScreen*/, int64_t /*value*/) {}
  virtual void doSnapshotClick(const ButtonPtr&) {}
  virtual void doHDClick(const ButtonPtr&, bool /*fullScreen*/) {}
  virtual void doLullabyClick(const ButtonPtr&) {}
  virtual void doStartStopLiveViewRecording(const ButtonPtr&) {}
  virtual void doPTUIModeClick(const ButtonPtr&, bool /*fullScreen*/) {}
  virtual void doPTZClick(const ButtonPtr&) {}
  virtual void do2WAYClick(const ButtonPtr&) {}
  virtual void doIRClick(const ButtonPtr&, bool /*fullScreen*/) {}
  virtual void doFEClick(const ButtonPtr&, bool /*fullScreen*/) {}
  virtual void doWLedClick(const ButtonPtr&, bool /*fullScreen*/) {}
  virtual void doBrightnessClick(const ButtonPtr&, bool /*fullScreen*/, int64_t /*value*/) {}
  virtual void doInfoClick(const ButtonPtr&) {}
  // The relay help button of a tool bar.
  virtual void doQnaClick(LiveViewToolBar&) {}
};
