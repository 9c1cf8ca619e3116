#include "patchkit/delta_encoding.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>

#include "codec/code_ranges.h"
#include "codec/content/content_delta.h"
#include "codec/memory_streams.h"
#include "codec/parallel_for.h"
#include "patchapply/scratch_files.h"
#include "patchkit/build_error.h"
#include "patchkit/build_memory.h"
#include "patchkit/file_bytes.h"
#include "patchkit/folder_access.h"

namespace vxbuild {
namespace {

// Files this large are encoded with all cores each; smaller ones one per core.
constexpr uint64_t kLargeJob = uint64_t(64) << 20;

// How much a side's deflate streams may inflate to is known only once they are inflated, so a job
// is given a limit: 8 times its bytes (sprite sheets' PNG image data inflates about 6 times), at
// least 16 MiB, at most the codec's 3 GiB. Streams beyond it are matched as they are.
constexpr uint64_t kInflatedFactor = 8;
constexpr uint64_t kLeastInflated = uint64_t(16) << 20;
constexpr uint64_t kMostInflated = uint64_t(3) << 30;
// Matching in windows smaller than this costs more in delta size than a budget is worth.
constexpr uint64_t kLeastWindow = uint64_t(16) << 20;
constexpr uint64_t kDefaultWindow = uint64_t(512) << 20;
constexpr uint64_t kMiB = uint64_t(1) << 20;

// A job's content and whether the encoder filters code in it (it then holds a copy), as its first
// file's header says.
struct JobSide {
  uint64_t bytes = 0;
  bool code = false;
};

JobSide jobSide(const std::filesystem::path& root, const std::string& firstPath, uint64_t firstSize, uint64_t bytes) {
  FileBytes first(nativePath(root, firstPath), firstSize);
  return {bytes, !vxcodec::findCodeRanges(first.data(), first.size()).ranges.empty()};
}

// What a job holds at once beside the encoder: its old and new bytes, mapped or joined, the
// check's decoder and the delta while it is small enough to stay in memory.
uint64_t jobMemory(const JobSide& old, const JobSide& now, const vxcodec::EncodeOptions& options) {
  return old.bytes + now.bytes + vxcodec::contentEncodeMemoryBound(old.bytes, old.code, now.bytes, now.code, options) +
         vxcodec::kContentDecodeMemoryBound + BlobSpool::kKeepInMemory;
}

struct JobFit {
  vxcodec::EncodeOptions options;
  uint64_t memory;
};

// The most the job may inflate and the widest window that fit in `room`, giving up inflated
// streams before window width; the smallest settings when nothing fits.
JobFit fitJob(const JobSide& old, const JobSide& now, uint64_t room) {
  vxcodec::EncodeOptions options;
  options.maxInflated =
      std::min(kMostInflated, std::max(kLeastInflated, kInflatedFactor * std::max(old.bytes, now.bytes)));
  for (;;) {
    uint64_t memory = jobMemory(old, now, options);
    uint64_t window = options.matchWindow ? options.matchWindow : kDefaultWindow;
    if (memory <= room) return {options, memory};
    if (options.maxInflated) {
      options.maxInflated = options.maxInflated / 2 >= kMiB ? options.maxInflated / 2 : 0;
    } else if (window / 2 >= kLeastWindow) {
      options.matchWindow = window / 2;
    } else {
      return {options, memory};
    }
  }
}

std::unique_ptr<FileBytes> checkedFile(const std::filesystem::path& root, const std::string& path, uint64_t size,
                                       const vxpatch::Hash256& hash) {
  std::filesystem::path file = nativePath(root, path);
  auto bytes = std::make_unique<FileBytes>(file, size);
  if (vxpatch::sha256(bytes->data(), size_t(size)) != hash)
    throw BuildError("'" + file.u8string() + "' changed while the patch was being built");
  return bytes;
}

// The old content of a delta: one source as it is, several one after another in one buffer. Old
// sources come from oldRoot, new ones from newRoot.
class OldContent {
 public:
  OldContent(const std::filesystem::path& oldRoot, const std::filesystem::path& newRoot,
             const std::vector<vxpatch::DeltaSource>& sources) {
    auto read = [&](const vxpatch::DeltaSource& s) {
      return checkedFile(s.from == vxpatch::SourceFrom::New ? newRoot : oldRoot, s.path, s.size, s.hash);
    };
    if (sources.size() == 1) {
      single_ = read(sources[0]);
      return;
    }
    for (const vxpatch::DeltaSource& s : sources) {
      auto part = read(s);
      joined_.insert(joined_.end(), part->data(), part->data() + part->size());
    }
  }
  const uint8_t* data() const { return single_ ? single_->data() : joined_.data(); }
  uint64_t size() const { return single_ ? single_->size() : joined_.size(); }

 private:
  std::unique_ptr<FileBytes> single_;
  std::vector<uint8_t> joined_;
};

// The new content of a delta: its one file as it is, several one after another in one buffer.
class NewContent {
 public:
  NewContent(const std::filesystem::path& newRoot, const std::vector<DeltaOutput>& outputs) {
    if (outputs.size() == 1) {
      single_ = checkedFile(newRoot, outputs[0].path, outputs[0].size, outputs[0].hash);
      return;
    }
    for (const DeltaOutput& o : outputs) {
      auto part = checkedFile(newRoot, o.path, o.size, o.hash);
      joined_.insert(joined_.end(), part->data(), part->data() + part->size());
    }
  }
  const uint8_t* data() const { return single_ ? single_->data() : joined_.data(); }
  uint64_t size() const { return single_ ? single_->size() : joined_.size(); }

 private:
  std::unique_ptr<FileBytes> single_;
  std::vector<uint8_t> joined_;
};

class HashingSink : public vxcodec::OutputStream {
 public:
  void write(const uint8_t* data, size_t n) override {
    hash.update(data, n);
    size += n;
  }
  vxpatch::Sha256 hash;
  uint64_t size = 0;
};

// Hands out jobs largest first while their memory fits beside the running ones (each fits alone).
class Scheduler {
 public:
  Scheduler(std::vector<size_t> order, std::vector<uint64_t> cost, uint64_t budget)
      : order_(std::move(order)), cost_(std::move(cost)), budget_(budget) {}

  bool next(size_t& job) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] {
      return stopped_ || at_ == order_.size() || inFlight_ == 0 || inFlight_ + cost_[order_[at_]] <= budget_;
    });
    if (stopped_ || at_ == order_.size()) return false;
    job = order_[at_++];
    inFlight_ += cost_[job];
    return true;
  }
  void done(size_t job) {
    std::lock_guard<std::mutex> hold(lock_);
    inFlight_ -= cost_[job];
    changed_.notify_all();
  }
  void stop() {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::vector<size_t> order_;
  std::vector<uint64_t> cost_;
  uint64_t budget_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t at_ = 0;
  uint64_t inFlight_ = 0;
  bool stopped_ = false;
};

// The check decodes with its scratch files in the spool folder, as the applier will in the game
// folder, and so measures the scratch the applier must find room for.
vxpatch::Hash256 runJob(size_t index, const DeltaJob& job, const std::vector<FolderScan>& olds, const FolderScan& newer,
                        BlobSpool& spool, vxapply::FileSystem& spoolFolder, vxcodec::EncodeOptions options) {
  OldContent old(olds[job.sourceRelease].root, newer.root, job.sources);
  NewContent now(newer.root, job.outputs);
  vxpatch::Hash256 outputHash = vxpatch::sha256(now.data(), size_t(now.size()));
  const std::string& name = job.outputs.front().path;
  vxcodec::encodeContentDelta(old.data(), old.size(), now.data(), now.size(), spool, options);
  spool.finish();

  vxcodec::MemoryView source(old.data(), old.size());
  HashingSink check;
  vxapply::ScratchFiles scratch(spoolFolder,
                                [&](size_t n) { return "scratch-" + std::to_string(index) + "-" + std::to_string(n); });
  try {
    auto delta = spool.read();
    vxcodec::decodeContentDelta(source, *delta, check, scratch);
    spool.setScratch(scratch.peak());
  } catch (const vxcodec::DecodeError& e) {
    throw BuildError("internal error: the delta made for '" + name + "' does not decode: " + e.what());
  }
  if (check.size != job.outputSize || check.hash.finish() != outputHash)
    throw BuildError("internal error: the delta made for '" + name + "' does not give the files back");
  return outputHash;
}

}  // namespace

std::vector<EncodedDelta> encodeDeltas(const PatchPlan& plan, const std::vector<FolderScan>& olds,
                                       const FolderScan& newer, const EncodeSettings& settings,
                                       const Progress& progress) {
  size_t count = plan.jobs.size();
  std::vector<EncodedDelta> blobs(count);
  std::vector<uint64_t> cost(count), inputs(count);
  std::vector<vxcodec::EncodeOptions> options(count);
  uint64_t held = kProgramMemory + scanMemory(newer) + planMemory(plan);
  for (const FolderScan& old : olds) held += scanMemory(old);
  if (held >= settings.memoryBudget)
    throw BudgetTooSmall("the memory budget of " + mib(settings.memoryBudget) +
                         " is too small: the folders' lists and the plan alone take about " + mib(held));
  uint64_t room = settings.memoryBudget - held;
  uint64_t totalBytes = 0;
  for (size_t i = 0; i < count; ++i) {
    const DeltaJob& job = plan.jobs[i];
    uint64_t oldBytes = 0;
    for (const vxpatch::DeltaSource& s : job.sources) oldBytes += s.size;
    inputs[i] = oldBytes + job.outputSize;
    JobSide old, now = jobSide(newer.root, job.outputs[0].path, job.outputs[0].size, job.outputSize);
    if (!job.sources.empty()) {
      const vxpatch::DeltaSource& s = job.sources[0];
      old = jobSide(s.from == vxpatch::SourceFrom::New ? newer.root : olds[job.sourceRelease].root, s.path, s.size,
                    oldBytes);
    }
    JobFit fit = fitJob(old, now, room);
    if (fit.memory > room)
      throw BudgetTooSmall("the memory budget of " + mib(settings.memoryBudget) + " is too small: the delta of '" +
                           job.outputs.front().path + "' needs at least " + mib(held + fit.memory));
    cost[i] = fit.memory;
    options[i] = fit.options;
    options[i].threads = inputs[i] >= kLargeJob ? settings.threads : 1;
    totalBytes += job.outputSize;
    blobs[i].spool = std::make_unique<BlobSpool>(settings.spoolFolder / ("blob-" + std::to_string(i)));
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });
  Scheduler scheduler(order, cost, room);
  std::unique_ptr<vxapply::FileSystem> spoolFolder = openFolder(settings.spoolFolder);

  std::mutex progressLock;
  uint64_t doneBytes = 0;
  unsigned threads = vxcodec::resolveThreads(settings.threads);
  vxcodec::parallelFor(threads, threads, [&](size_t) {
    size_t i;
    while (scheduler.next(i)) {
      try {
        blobs[i].outputHash = runJob(i, plan.jobs[i], olds, newer, *blobs[i].spool, *spoolFolder, options[i]);
      } catch (...) {
        scheduler.stop();
        throw;
      }
      scheduler.done(i);
      if (progress) {
        std::lock_guard<std::mutex> hold(progressLock);
        doneBytes += plan.jobs[i].outputSize;
        progress("encoding", doneBytes, totalBytes);
      }
    }
  });
  return blobs;
}

}  // namespace vxbuild
