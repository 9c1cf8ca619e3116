#include "codec/content/ordered_work.h"

#include <algorithm>

#include "codec/parallel_for.h"

namespace vxcodec::content {

OrderedWork::OrderedWork(unsigned threads, uint64_t bytes, size_t tasks)
    : threads_(std::min(threads, resolveThreads(0))), maxBytes_(bytes), maxTasks_(tasks) {}

OrderedWork::~OrderedWork() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void OrderedWork::add(std::unique_ptr<Task> task, uint64_t bytes) {
  if (workers_.empty())
    for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (held_.empty() || (held_.size() < maxTasks_ && bytes <= maxBytes_ - std::min(maxBytes_, heldBytes_))) {
        held_.push_back(Entry{std::move(task), bytes, false, nullptr});
        heldBytes_ += bytes;
        waitingBytes_ += bytes;
        if (idle_ && (waitingBytes_ >= kWakeBytes || held_.size() - started_ >= kWakeTasks)) ready_.notify_all();
        return;
      }
    }
    deliverFirst();
  }
}

void OrderedWork::finish() {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (held_.empty()) return;
    }
    deliverFirst();
  }
}

void OrderedWork::deliverFirst() {
  std::unique_ptr<Task> task;
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> hold(lock_);
    if (idle_ && started_ < held_.size()) ready_.notify_all();
    // Rather than wait idle, this thread runs small tasks no worker has taken yet: a large one
    // could keep it from delivering when the first one is done.
    while (!held_.front().done && started_ < held_.size() && held_[started_].bytes <= kHelpBytes) runNext(hold);
    done_.wait(hold, [this] { return held_.front().done; });
    Entry& first = held_.front();
    task = std::move(first.task);
    failure = first.failure;
    heldBytes_ -= first.bytes;
    held_.pop_front();
    --started_;
  }
  if (failure) std::rethrow_exception(failure);
  task->deliver();
}

void OrderedWork::runNext(std::unique_lock<std::mutex>& hold) {
  // A reference stays valid while the deque grows at its back and loses earlier entries.
  Entry& entry = held_[started_++];
  waitingBytes_ -= entry.bytes;
  hold.unlock();
  std::exception_ptr failure;
  try {
    entry.task->run();
  } catch (...) {
    failure = std::current_exception();
  }
  hold.lock();
  entry.failure = failure;
  entry.done = true;
  done_.notify_all();
}

void OrderedWork::work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    ++idle_;
    ready_.wait(hold, [this] { return stopping_ || started_ < held_.size(); });
    --idle_;
    if (stopping_) return;
    runNext(hold);
  }
}

size_t OrderedWork::memoryBound(size_t tasks) {
  // The deque's blocks, with room for a partly used one at each end.
  return sizeof(OrderedWork) + (tasks + 64) * sizeof(Entry) + (4u << 10);
}

}  // namespace vxcodec::content
