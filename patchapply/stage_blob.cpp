#include "patchapply/stage_blob.h"

#include <memory>
#include <optional>

#include "codec/content/content_delta.h"
#include "patchapply/concurrent_sha256.h"
#include "patchapply/scratch_files.h"
#include "patchapply/staged_writer.h"
#include "patchformat/concat_source.h"

namespace vxapply {
namespace {

// Where a delta source is read: an old file from the folder; a new file from where this run staged
// it, or from the folder when it was already new there (the plan allows nothing else).
std::unique_ptr<vxcodec::ByteSource> openSource(const vxpatch::DeltaSource& source,
                                                const std::map<std::string, size_t>& stagedStepOf, FileSystem& fs) {
  auto staged = source.from == vxpatch::SourceFrom::New ? stagedStepOf.find(source.path) : stagedStepOf.end();
  std::unique_ptr<vxcodec::ByteSource> file =
      fs.openRead(staged == stagedStepOf.end() ? source.path : stagedPath(staged->second));
  if (file->size() != source.size) throw WrongContent(source.path + " is not the size the patch says");
  return file;
}

// Cuts the blob's output at its members' sizes: a member the run makes goes to its staged file,
// the others are only hashed. The whole output is hashed as well, beside the decoder.
class MemberSplitter : public vxcodec::OutputStream {
 public:
  MemberSplitter(FolderTransaction& transaction, uint32_t blob, const std::vector<size_t>& members,
                 const std::vector<StagedFile>& made, const vxpatch::Manifest& manifest, ApplyObserver& observer)
      : transaction_(transaction),
        blob_(blob),
        members_(members),
        made_(made),
        manifest_(manifest),
        observer_(observer) {
    open();
  }

  void write(const uint8_t* data, size_t n) override {
    whole_.update(data, n);
    while (n > 0) {
      if (at_ == members_.size()) throw WrongContent("delta " + std::to_string(blob_) + " comes out too long");
      size_t take = size_t(std::min<uint64_t>(n, left_));
      if (out_) out_->write(data, take);
      data += take;
      n -= take;
      left_ -= take;
      if (left_ == 0) next();
    }
  }

  void finish() {
    if (at_ != members_.size()) throw WrongContent("delta " + std::to_string(blob_) + " comes out too short");
    if (whole_.finish() != manifest_.blobs[blob_].outputHash)
      throw WrongContent("the files made from delta " + std::to_string(blob_) + " do not match its hash");
  }

 private:
  // Starts the member at at_, finishing those of no size on the way.
  void open() {
    while (at_ < members_.size()) {
      const vxpatch::Entry& entry = manifest_.entries[members_[at_]];
      left_ = entry.newSize;
      if (nextMade_ < made_.size() && made_[nextMade_].entry == members_[at_]) {
        const StagedFile& staged = made_[nextMade_++];
        proceedOrStop(observer_.fileBegin(entry.path));
        file_ = transaction_.createStaged(staged.step);
        out_.emplace(*file_, entry.path, entry.newSize, entry.newHash, entry.newHashBytes, observer_);
      }
      if (left_ > 0) return;
      close();
      ++at_;
    }
  }
  void close() {
    if (!out_) return;
    out_->finish();
    out_.reset();
    file_->flush();
    file_->close();
    file_.reset();
    proceedOrStop(observer_.fileDone());
  }
  void next() {
    close();
    ++at_;
    open();
  }

  FolderTransaction& transaction_;
  uint32_t blob_;
  const std::vector<size_t>& members_;
  const std::vector<StagedFile>& made_;
  const vxpatch::Manifest& manifest_;
  ApplyObserver& observer_;
  ConcurrentSha256 whole_;
  size_t at_ = 0, nextMade_ = 0;
  uint64_t left_ = 0;
  std::unique_ptr<WritableFile> file_;
  std::optional<StagedWriter> out_;
};

}  // namespace

void stageBlob(FolderTransaction& transaction, uint32_t blob, const std::vector<size_t>& members,
               const std::vector<StagedFile>& made, const vxpatch::PatchReader& reader,
               const std::map<std::string, size_t>& stagedStepOf, FileSystem& fs, ApplyObserver& observer) {
  const vxpatch::Manifest& manifest = reader.manifest();
  const vxpatch::OldState& old = manifest.entries[made.front().entry].oldStates[made.front().oldState];
  std::vector<std::unique_ptr<vxcodec::ByteSource>> parts;
  for (const vxpatch::DeltaSource& source : old.sources) parts.push_back(openSource(source, stagedStepOf, fs));
  vxpatch::ConcatenatedSource oldContent(std::move(parts));
  std::unique_ptr<vxcodec::InputStream> delta = reader.openBlob(blob);
  MemberSplitter out(transaction, blob, members, made, manifest, observer);
  ScratchFiles scratch(fs, scratchPath, manifest.blobs[blob].scratch);
  vxcodec::decodeContentDelta(oldContent, *delta, out, scratch);
  out.finish();
}

}  // namespace vxapply
