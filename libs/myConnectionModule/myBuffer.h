#pragma once
// The fixed-capacity byte buffer through which every device byte stream passes. It never grows:
// producers that would overrun it are cut to the space left and told how much was taken.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class myBuffer {
 public:
  // Capacities chosen by the transports.
  static constexpr uint64_t kHTTPReceiveCapacity = 2 * 1024 * 1024;
  static constexpr uint64_t kTCPCapacity = 512 * 1024;

  // Returns none when the storage cannot be obtained.
  static std::shared_ptr<myBuffer> initWithCapacity(uint64_t capacity);
  explicit myBuffer(uint64_t capacity);  // check data() != nullptr; prefer initWithCapacity
  // A full buffer over bytes it does not own (they must outlive it): its capacity is their length,
  // so nothing can be appended; reading, trimming and packing work in place.
  static myBuffer over(std::span<uint8_t> bytes);

  uint64_t length() const;
  uint64_t spaceLeft() const;
  uint64_t appendBytes(const void* bytes, uint64_t count);
  uint8_t* getBytesPtrAtReadIndex();
  uint8_t* getBytesPtrAtWriteIndex();
  const uint8_t* getBytesPtrAtReadIndex() const;
  // The unread bytes, without a copy.
  std::span<const uint8_t> unread() const;
  void pack();
  void reset();
  void resetClean();

  uint64_t readIndex() const { return readIndex_; }
  void setReadIndex(uint64_t v);
  uint64_t writeIndex() const { return writeIndex_; }
  void setWriteIndex(uint64_t v);
  uint64_t capacity() const { return capacity_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  // Replaces the storage pointer without copying or releasing (the caller keeps it alive).
  void setData(uint8_t* data) { data_ = data; }

 private:
  struct View {};
  myBuffer(View, std::span<uint8_t> bytes);

  struct FreeDeleter {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, FreeDeleter> storage_;
  uint8_t* data_ = nullptr;
  uint64_t capacity_ = 0;
  uint64_t readIndex_ = 0;
  uint64_t writeIndex_ = 0;
};
