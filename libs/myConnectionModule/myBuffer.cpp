/*
 * Holds bytes between a write position, where producers append, and a read position, which
 * consumers advance. The order readIndex <= writeIndex <= capacity is what the length and space
 * calculations rest on, and the index setters clamp to keep it. Consumed bytes go on taking up
 * room until pack moves the unread ones to the front or reset drops everything. Storage is either
 * owned or, for a view, borrowed.
 */
#include "myBuffer.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "myDebugPrint.h"

// The storage comes from calloc, so it has to go back through free and not delete.
void myBuffer::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

std::shared_ptr<myBuffer> myBuffer::initWithCapacity(uint64_t capacity) {
  auto b = std::make_shared<myBuffer>(capacity);
  // A capacity of 0 is valid and still has storage, since the constructor asks for at least one
  // byte; null therefore means a failed allocation.
  if (capacity > 0 && b->data() == nullptr) return nullptr;
  return b;
}

// The initialisers read storage_, so it must stay declared before data_ and capacity_. After a
// failed allocation the capacity is 0 and there is no space to append to.
myBuffer::myBuffer(uint64_t capacity)
    // calloc: zero-filled, and a failed allocation is a null pointer rather than an exception.
    : storage_(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(capacity > 0 ? capacity : 1), 1))),
      data_(storage_.get()),
      capacity_(storage_ ? capacity : 0) {
  myDebugPrint(0x20, "%p <> %s data=%p, readIndex=%u, writeIndex=%u, capacity=%u\n", static_cast<void*>(this),
               "initWithCapacity", static_cast<void*>(data_), 0u, 0u, static_cast<unsigned>(capacity_));
}

myBuffer myBuffer::over(std::span<uint8_t> bytes) {
  return myBuffer(View{}, bytes);
}

// storage_ stays empty, so destroying the view frees nothing.
myBuffer::myBuffer(View, std::span<uint8_t> bytes)
    : data_(bytes.data()), capacity_(bytes.size()), writeIndex_(bytes.size()) {}

uint64_t myBuffer::length() const {
  // Both values are unsigned: a read index past the write index would wrap to a huge length.
  assert(writeIndex_ >= readIndex_ && "writeIndex >= readIndex");
  return writeIndex_ - readIndex_;
}

uint64_t myBuffer::spaceLeft() const {
  assert(capacity_ >= writeIndex_ && "capacity >= writeIndex");
  return capacity_ - writeIndex_;
}

// Returns the number of bytes taken, which callers must compare with count. With capacity 10 and
// write index 8, appending 5 bytes stores 2 and returns 2.
uint64_t myBuffer::appendBytes(const void* bytes, uint64_t count) {
  assert(bytes != nullptr && "bytesData != NULL");
  assert(data_ != nullptr && "data != NULL");
  if (bytes == nullptr || data_ == nullptr || count == 0) return 0;
  uint64_t take = count;
  const uint64_t space = spaceLeft();
  if (take > space) {
    myDebugPrint(0x1, "%p !! Error: buffer overflow, append length=%u, spaceLeft=%u, capacity=%u\n",
                 static_cast<void*>(this), static_cast<unsigned>(count), static_cast<unsigned>(space),
                 static_cast<unsigned>(capacity_));
    take = space;
  }
  if (take > 0) std::memcpy(data_ + writeIndex_, bytes, static_cast<size_t>(take));
  writeIndex_ += take;
  myDebugPrint(0x20, "%p <> %s data=%p, readIndex=%u, writeIndex=%u, capacity=%u\n", static_cast<void*>(this),
               "appendBytes", static_cast<void*>(data_), static_cast<unsigned>(readIndex_),
               static_cast<unsigned>(writeIndex_), static_cast<unsigned>(capacity_));
  return take;
}

uint8_t* myBuffer::getBytesPtrAtReadIndex() { return data_ ? data_ + readIndex_ : nullptr; }
const uint8_t* myBuffer::getBytesPtrAtReadIndex() const { return data_ ? data_ + readIndex_ : nullptr; }

uint8_t* myBuffer::getBytesPtrAtWriteIndex() {
  assert(data_ != nullptr && "data != nil");
  return data_ ? data_ + writeIndex_ : nullptr;
}

std::span<const uint8_t> myBuffer::unread() const {
  if (!data_) return {};
  return {data_ + readIndex_, static_cast<size_t>(length())};
}

// With read index 4 and write index 10, six bytes move to the front, the indexes become 0 and 6,
// and four more bytes can be appended. Pointers and spans obtained earlier then show different
// bytes.
void myBuffer::pack() {
  assert(data_ != nullptr && "data != nil");
  if (!data_ || readIndex_ == 0) return;
  const uint64_t len = length();
  // Destination lies below the source, so a forward move is correct for overlapping regions.
  if (len > 0) std::memmove(data_, data_ + readIndex_, static_cast<size_t>(len));
  readIndex_ = 0;
  writeIndex_ = len;
  myDebugPrint(0x20, "%p <> %s data=%p, readIndex=%u, writeIndex=%u, capacity=%u\n", static_cast<void*>(this),
               "pack", static_cast<void*>(data_), static_cast<unsigned>(readIndex_),
               static_cast<unsigned>(writeIndex_), static_cast<unsigned>(capacity_));
}

// Leaves the old bytes in memory; resetClean also overwrites them with zeros.
void myBuffer::reset() {
  readIndex_ = 0;
  writeIndex_ = 0;
}

void myBuffer::resetClean() {
  reset();
  if (data_ && capacity_ > 0) std::memset(data_, 0, static_cast<size_t>(capacity_));
}

void myBuffer::setReadIndex(uint64_t v) {
  // Consumers advance by what they took; never past the written bytes.
  readIndex_ = v > writeIndex_ ? writeIndex_ : v;
}

// Lets a producer that wrote directly at getBytesPtrAtWriteIndex record its bytes. Moving back
// below the read index pulls that index along, so length never turns negative.
void myBuffer::setWriteIndex(uint64_t v) {
  writeIndex_ = v > capacity_ ? capacity_ : v;
  if (readIndex_ > writeIndex_) readIndex_ = writeIndex_;
}
