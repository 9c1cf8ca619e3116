// Tasks run on several threads are delivered one at a time, in the order they were handed in,
// and a failure surfaces at its own place in that order.
#include "codec/content/ordered_work.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vxcodec::content {
namespace {

struct Log {
  std::vector<size_t> delivered;
  size_t held = 0;  // bytes handed in and not yet delivered
};

// Sums its own bytes on a worker; the sum is checked when it is delivered.
class Summing : public OrderedWork::Task {
 public:
  Summing(size_t index, size_t bytes, Log& log, bool fails) : index_(index), data_(bytes), log_(log), fails_(fails) {
    for (size_t i = 0; i < bytes; ++i) data_[i] = uint8_t(i * 7 + index);
  }
  void run() override {
    if (fails_) throw std::runtime_error("task " + std::to_string(index_) + " failed");
    for (uint8_t b : data_) sum_ += b;
  }
  void deliver() override {
    uint64_t expected = 0;
    for (size_t i = 0; i < data_.size(); ++i) expected += uint8_t(i * 7 + index_);
    EXPECT_EQ(sum_, expected) << index_;
    log_.delivered.push_back(index_);
    log_.held -= data_.size();
  }

 private:
  size_t index_;
  std::vector<uint8_t> data_;
  Log& log_;
  bool fails_;
  uint64_t sum_ = 0;
};

size_t sizeOf(size_t i) { return i % 97 == 5 ? 300000 : 1 + (i * 7919) % 20000; }

// Some tasks are larger than all that may be held: they are held alone.
TEST(OrderedWork, DeliversEveryTaskInTheOrderHandedInHoldingNoMoreThanAllowed) {
  const size_t allowed = 256 << 10;
  for (unsigned threads : {1u, 3u, 8u}) {
    Log log;
    {
      OrderedWork work(threads, allowed, 64);
      for (size_t i = 0; i < 3000; ++i) {
        log.held += sizeOf(i);
        work.add(std::make_unique<Summing>(i, sizeOf(i), log, false), sizeOf(i));
        ASSERT_TRUE(log.held <= allowed || log.held == sizeOf(i)) << i;
      }
      work.finish();
      EXPECT_EQ(log.held, 0u);
    }
    ASSERT_EQ(log.delivered.size(), 3000u) << threads;
    for (size_t i = 0; i < log.delivered.size(); ++i) ASSERT_EQ(log.delivered[i], i) << threads;
  }
}

TEST(OrderedWork, AFailureIsThrownWhereItsTaskWouldBeDelivered) {
  for (size_t failing : {size_t(0), size_t(37), size_t(499)}) {
    Log log;
    OrderedWork work(8, 128 << 10, 32);
    try {
      for (size_t i = 0; i < 500; ++i) work.add(std::make_unique<Summing>(i, sizeOf(i), log, i == failing), sizeOf(i));
      work.finish();
      ADD_FAILURE() << "no failure surfaced";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "task " + std::to_string(failing) + " failed");
    }
    ASSERT_EQ(log.delivered.size(), failing);
    for (size_t i = 0; i < failing; ++i) ASSERT_EQ(log.delivered[i], i);
  }
}

}  // namespace
}  // namespace vxcodec::content
