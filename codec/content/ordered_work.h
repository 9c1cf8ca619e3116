// Tasks run on a few worker threads at once and delivered one after another in the order they were
// handed in, on the thread that hands them in: what they write comes out as running them one at a
// time would write it. The bytes the tasks hold are bounded: handing one in first delivers earlier
// ones, waiting for them, while all of them together would hold more.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vxcodec::content {

class OrderedWork {
 public:
  class Task {
   public:
    virtual ~Task() = default;
    // On a worker thread, or on the handing-in thread while it waits: at most threads + 1 tasks
    // run at once. What it throws is thrown by the delivery instead.
    virtual void run() = 0;
    // On the handing-in thread, in order, once run() has returned.
    virtual void deliver() = 0;
  };

  // At most `threads` workers (fewer on fewer cores), started with the first task; at most `tasks`
  // tasks held, together holding at most `bytes` bytes (a single larger task is held alone).
  OrderedWork(unsigned threads, uint64_t bytes, size_t tasks);
  // Tasks not yet delivered are dropped, not delivered.
  ~OrderedWork();
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Hands in a task that holds `bytes` bytes until it is delivered.
  void add(std::unique_ptr<Task> task, uint64_t bytes);
  // Delivers every task handed in, rethrowing the first failure in their order.
  void finish();

  // Memory of this object itself with `tasks` tasks held, their own memory aside.
  static size_t memoryBound(size_t tasks);

 private:
  struct Entry {
    std::unique_ptr<Task> task;
    uint64_t bytes;
    bool done = false;
    std::exception_ptr failure;
  };
  void work();
  void deliverFirst();
  // Runs the first task not yet started; `hold` is held before and after, not meanwhile.
  void runNext(std::unique_lock<std::mutex>& hold);

  // Idle workers are woken when this much waits for them, or when the handing-in thread would
  // wait for them: a wake per task would cost that thread more than many tasks take.
  static constexpr uint64_t kWakeBytes = 64 << 10;
  static constexpr size_t kWakeTasks = 16;
  // The largest task the handing-in thread runs itself.
  static constexpr uint64_t kHelpBytes = 64 << 10;

  const unsigned threads_;
  const uint64_t maxBytes_;
  const size_t maxTasks_;
  std::mutex lock_;
  std::condition_variable ready_, done_;
  std::deque<Entry> held_;  // in order; the first `started_` ones have been taken by workers
  size_t started_ = 0;
  uint64_t heldBytes_ = 0, waitingBytes_ = 0;  // of all tasks held, of those not yet started
  unsigned idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vxcodec::content
