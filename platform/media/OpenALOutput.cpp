/*
 * Opens a playback or loopback device with one context and wraps the source and buffer calls made
 * on it. The wrappers give up when there is no context, make their own context current, issue the
 * call and then read the error state, which for render is the device's and not the context's. The
 * current context is shared by the whole process, so calls on different outputs must not overlap.
 * A replaceable factory, guarded by a mutex, decides which output makeOpenALOutput hands out.
 */
#include "platform/media/OpenALOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>

namespace platform::media {

namespace {

ALCdevice* dev(void* p) {
  return static_cast<ALCdevice*>(p);
}
ALCcontext* ctx(void* p) {
  return static_cast<ALCcontext*>(p);
}

std::mutex g_outputFactoryMu;
OpenALOutputFactory g_outputFactory;

}  // namespace

OpenALOutput::OpenALOutput(Kind kind, int loopbackRate) : kind_(kind) {
  if (kind == Kind::DefaultDevice) {
    device_ = alcOpenDevice(nullptr);
    if (!device_) return;
    context_ = alcCreateContext(dev(device_), nullptr);
  } else {
    // The loopback entry points are an extension: looked up, not linked, so a library without
    // them leaves the output closed instead of failing to load.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    // Returning here leaves both pointers null, so isOpen() is false and the wrappers refuse every
    // call.
    if (!open || !render || loopbackRate <= 0) return;
    device_ = open(nullptr);
    if (!device_) return;
    renderSamples_ = reinterpret_cast<void*>(render);
    // Name and value pairs ended by 0; render relies on the mono 16-bit layout fixed here.
    const ALCint attrs[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, loopbackRate, 0};
    context_ = alcCreateContext(dev(device_), attrs);
  }
  if (!context_) {
    // The device is closed and cleared together, or the destructor would close it a second time.
    alcCloseDevice(dev(device_));
    device_ = nullptr;
    return;
  }
  alcMakeContextCurrent(ctx(context_));
  // Drops an error left by the setup, which the first wrapper would otherwise report as its own.
  alGetError();
}

OpenALOutput::~OpenALOutput() {
  if (context_) {
    // The context must stop being current before it is destroyed, and the device is closed only
    // after its context is gone.
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(ctx(context_));
  }
  if (device_) alcCloseDevice(dev(device_));
}

void OpenALOutput::makeCurrent() {
  if (context_ && alcGetCurrentContext() != context_) alcMakeContextCurrent(ctx(context_));
}

// Reading the error also resets it, so a second call after the same operation would report
// success.
bool OpenALOutput::ok() {
  return alGetError() == AL_NO_ERROR;
}

bool OpenALOutput::genSource(uint32_t& source) {
  if (!context_) return false;
  makeCurrent();
  ALuint s = 0;
  alGenSources(1, &s);
  source = s;
  return ok();
}

bool OpenALOutput::genBuffers(std::span<uint32_t> names) {
  if (!context_ || names.empty()) return false;
  makeCurrent();
  alGenBuffers(static_cast<ALsizei>(names.size()), reinterpret_cast<ALuint*>(names.data()));
  return ok();
}

bool OpenALOutput::bufferData(uint32_t buffer, int format, std::span<const uint8_t> data, int sampleRate) {
  if (!context_) return false;
  makeCurrent();
  alBufferData(buffer, format, data.data(), static_cast<ALsizei>(data.size()), sampleRate);
  return ok();
}

bool OpenALOutput::queueBuffer(uint32_t source, uint32_t buffer) {
  if (!context_) return false;
  makeCurrent();
  ALuint b = buffer;
  alSourceQueueBuffers(source, 1, &b);
  return ok();
}

// Only a buffer the source has finished with can be taken off. `buffer` is overwritten on failure
// too, so check the result before using the name.
bool OpenALOutput::unqueueBuffer(uint32_t source, uint32_t& buffer) {
  if (!context_) return false;
  makeCurrent();
  ALuint b = 0;
  alSourceUnqueueBuffers(source, 1, &b);
  buffer = b;
  return ok();
}

// 0 is none of the source states (0x1011 to 0x1014), so it marks a failure; from the counters
// below, 0 can also be a true count.
int OpenALOutput::sourceState(uint32_t source) {
  if (!context_) return 0;
  makeCurrent();
  ALint v = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &v);
  return ok() ? v : 0;
}

int OpenALOutput::buffersQueued(uint32_t source) {
  if (!context_) return 0;
  makeCurrent();
  ALint v = 0;
  alGetSourcei(source, AL_BUFFERS_QUEUED, &v);
  return ok() ? v : 0;
}

int OpenALOutput::buffersProcessed(uint32_t source) {
  if (!context_) return 0;
  makeCurrent();
  ALint v = 0;
  alGetSourcei(source, AL_BUFFERS_PROCESSED, &v);
  return ok() ? v : 0;
}

int OpenALOutput::sampleOffset(uint32_t source) {
  if (!context_) return 0;
  makeCurrent();
  ALint v = 0;
  alGetSourcei(source, AL_SAMPLE_OFFSET, &v);
  return ok() ? v : 0;
}

bool OpenALOutput::play(uint32_t source) {
  if (!context_) return false;
  makeCurrent();
  alSourcePlay(source);
  return ok();
}

bool OpenALOutput::pause(uint32_t source) {
  if (!context_) return false;
  makeCurrent();
  alSourcePause(source);
  return ok();
}

bool OpenALOutput::stop(uint32_t source) {
  if (!context_) return false;
  makeCurrent();
  alSourceStop(source);
  return ok();
}

// OpenAL refuses this on a playing or paused source, so stop the source first.
bool OpenALOutput::detachBuffers(uint32_t source) {
  if (!context_) return false;
  makeCurrent();
  alSourcei(source, AL_BUFFER, 0);
  return ok();
}

bool OpenALOutput::deleteBuffer(uint32_t buffer) {
  if (!context_) return false;
  makeCurrent();
  ALuint b = buffer;
  alDeleteBuffers(1, &b);
  return ok();
}

bool OpenALOutput::deleteSource(uint32_t source) {
  if (!context_) return false;
  makeCurrent();
  ALuint s = source;
  alDeleteSources(1, &s);
  return ok();
}

bool OpenALOutput::isBuffer(uint32_t buffer) {
  if (!context_) return false;
  makeCurrent();
  const bool is = alIsBuffer(buffer) == AL_TRUE;
  // Clears the error state so that the next wrapper is not blamed for this query.
  alGetError();
  return is;
}

bool OpenALOutput::render(std::span<int16_t> out) {
  if (!renderSamples_ || !context_) return false;
  makeCurrent();
  // The length is in frames, which equals out.size() because the loopback is mono: 160 samples are
  // 20 ms at 8000 Hz.
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderSamples_)(dev(device_), out.data(), static_cast<ALCsizei>(out.size()));
  return alcGetError(dev(device_)) == ALC_NO_ERROR;
}

void setOpenALOutputFactory(OpenALOutputFactory factory) {
  std::lock_guard lock(g_outputFactoryMu);
  g_outputFactory = std::move(factory);
}

std::shared_ptr<OpenALOutput> makeOpenALOutput() {
  OpenALOutputFactory factory;
  {
    std::lock_guard lock(g_outputFactoryMu);
    // The factory is copied under the lock and called after its release, so it may itself call
    // setOpenALOutputFactory without deadlock.
    factory = g_outputFactory;
  }
  if (factory) return factory();
  auto out = std::make_shared<OpenALOutput>(OpenALOutput::Kind::DefaultDevice);
  return out->isOpen() ? out : nullptr;
}

}  // namespace platform::media
