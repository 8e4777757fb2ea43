/*
 * Checks the byte buffer between a producer, which adds at writeIndex, and a consumer, which reads
 * from readIndex. The bytes between the two indexes are unread; moving readIndex only marks bytes
 * as consumed, and pack() then moves the rest to the front and frees the space. The tests look at
 * the limits: a full buffer, indexes set too far and a capacity that cannot be had.
 */
#include "myBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(myBuffer, AppendBeyondSpaceIsCutToSpaceLeftAndReported) {
  auto b = myBuffer::initWithCapacity(16);
  ASSERT_TRUE(b);
  std::vector<uint8_t> bytes(12, 0xAB);
  EXPECT_EQ(b->appendBytes(bytes.data(), 12), 12u);
  EXPECT_EQ(b->spaceLeft(), 4u);
  std::vector<uint8_t> ten(10, 0xCD);
  // Four bytes are free after the first twelve, so four of the ten are taken and the return value
  // says so.
  EXPECT_EQ(b->appendBytes(ten.data(), 10), 4u);
  EXPECT_EQ(b->spaceLeft(), 0u);
  EXPECT_EQ(b->length(), 16u);
  EXPECT_EQ(b->appendBytes(ten.data(), 10), 0u);
}

TEST(myBuffer, ConsumerLeavesPartialFrameAndPackMovesItToTheFront) {
  auto b = myBuffer::initWithCapacity(8);
  std::vector<uint8_t> src(8);
  std::iota(src.begin(), src.end(), 1);
  b->appendBytes(src.data(), 8);
  b->setReadIndex(b->readIndex() + 5);  // consumed five, three left for the next delivery
  EXPECT_EQ(b->spaceLeft(), 0u) << "space before readIndex only counts after pack";
  b->pack();
  EXPECT_EQ(b->readIndex(), 0u);
  EXPECT_EQ(b->writeIndex(), 3u);
  EXPECT_EQ(b->spaceLeft(), 5u);
  auto unread = b->unread();
  // The source is 1 to 8; with five consumed, 6, 7 and 8 remain.
  EXPECT_EQ(std::vector<uint8_t>(unread.begin(), unread.end()), (std::vector<uint8_t>{6, 7, 8}));
}

TEST(myBuffer, PackEdgeCases) {
  auto b = myBuffer::initWithCapacity(8);
  const uint8_t abc[] = {'a', 'b', 'c'};
  b->appendBytes(abc, 3);
  b->pack();  // readIndex 0: nothing changes
  EXPECT_EQ(b->writeIndex(), 3u);
  EXPECT_EQ(b->getBytesPtrAtReadIndex()[0], 'a');
  b->setReadIndex(3);  // fully consumed
  b->pack();
  EXPECT_EQ(b->readIndex(), 0u);
  EXPECT_EQ(b->writeIndex(), 0u);
}

TEST(myBuffer, ResetKeepsBytesResetCleanZeroes) {
  auto b = myBuffer::initWithCapacity(4);
  const uint8_t x[] = {9, 9, 9, 9};
  b->appendBytes(x, 4);
  b->reset();
  EXPECT_EQ(b->length(), 0u);
  // reset() only moves the indexes, so the old byte is still in the storage.
  EXPECT_EQ(b->data()[2], 9);
  b->appendBytes(x, 4);
  b->resetClean();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b->data()[i], 0);
}

TEST(myBuffer, ProducerWritingDirectlyAdvancesWriteIndexWithinCapacity) {
  auto b = myBuffer::initWithCapacity(myBuffer::kTCPCapacity);
  uint8_t* w = b->getBytesPtrAtWriteIndex();
  w[0] = 'z';
  b->setWriteIndex(1);
  EXPECT_EQ(b->length(), 1u);
  b->setWriteIndex(b->capacity() + 100);  // a caller's overshoot is clamped, never past the storage
  EXPECT_EQ(b->writeIndex(), b->capacity());
  b->setReadIndex(b->capacity() + 5);
  // The read index is held at writeIndex, so length() cannot go below zero.
  EXPECT_EQ(b->readIndex(), b->writeIndex());
}

TEST(myBuffer, ImpossibleCapacityGivesNone) {
  // The caller gets null and has to check for it; no exception leaves the call.
  EXPECT_EQ(myBuffer::initWithCapacity(UINT64_MAX / 2), nullptr);
}
