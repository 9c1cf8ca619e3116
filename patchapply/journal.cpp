/*
 * Stores a transaction's plan and progress as a run of checksummed records, and reads them back
 * after an interruption. JournalWriter puts down one plan record, one record for each step and
 * then phase marks; readJournal accepts just that order and stops at the first record that does
 * not fit, keeping what came before. writePlan must therefore precede mark. patchIdentity yields
 * the hash stored in the plan, which ties a journal to one manifest.
 */
#include "patchapply/journal.h"

#include <algorithm>
#include <array>

#include "codec/little_endian.h"

namespace vxapply {
namespace {

constexpr uint8_t kPlanRecord = 1, kStepRecord = 2, kPhaseRecord = 3;
constexpr char kMagic[4] = {'V', 'X', 'P', 'J'};
constexpr uint32_t kVersion = 2;  // 2: the plan names its patch
// Magic, version, step count and patch hash: 44 bytes, so the whole plan record takes 53.
constexpr size_t kPlanSize = 4 + 4 + 4 + 32;
constexpr size_t kRecordOverhead = 1 + 4 + 4;  // type, length, checksum
constexpr uint64_t kLargestJournal = 256u << 20;

// The common reflected CRC-32, one table lookup per byte; the table is built on the first call.
uint32_t crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void putU32(std::string& out, uint32_t v) {
  uint8_t bytes[4];
  vxcodec::storeLe32(bytes, v);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

uint32_t getU32(const std::string& in, size_t at) {
  return vxcodec::loadLe32(reinterpret_cast<const uint8_t*>(in.data()) + at);
}

// Kind, flags, then the path up to the payload's end. Replacing a read-only "a.txt" gives the
// bytes 1 and 3 and five characters, 7 in all.
std::string stepPayload(const Step& step) {
  std::string payload;
  payload.push_back(static_cast<char>(step.kind));
  payload.push_back(static_cast<char>((step.replaces ? 1 : 0) | (step.wasReadOnly ? 2 : 0)));
  payload += step.path;
  return payload;
}

bool parseStep(const std::string& payload, Step& step) {
  // Two bytes would mean an empty path, so at least three are required.
  if (payload.size() < 3) return false;
  uint8_t kind = static_cast<uint8_t>(payload[0]);
  uint8_t flags = static_cast<uint8_t>(payload[1]);
  if (kind < 1 || kind > 4 || flags > 3) return false;
  step.kind = static_cast<StepKind>(kind);
  step.replaces = flags & 1;
  step.wasReadOnly = flags & 2;
  step.path = payload.substr(2);
  return true;
}

}  // namespace

JournalWriter::JournalWriter(FileSystem& fs, const std::string& path) : file_(fs.createNew(path)) {}

void JournalWriter::append(uint8_t type, const std::string& payload) {
  std::string record;
  record.push_back(static_cast<char>(type));
  putU32(record, static_cast<uint32_t>(payload.size()));
  record += payload;
  // The checksum covers type and length as well as payload, so a damaged length is caught too.
  putU32(record, crc32(record));
  file_->write(reinterpret_cast<const uint8_t*>(record.data()), record.size());
}

void JournalWriter::writePlan(const std::vector<Step>& steps, const vxpatch::Hash256& patch) {
  std::string plan(kMagic, 4);
  putU32(plan, kVersion);
  putU32(plan, static_cast<uint32_t>(steps.size()));
  plan.append(reinterpret_cast<const char*>(patch.bytes.data()), patch.bytes.size());
  append(kPlanRecord, plan);
  for (const Step& step : steps) append(kStepRecord, stepPayload(step));
  // One flush serves the whole plan: the step count in its first record shows a reader whether all
  // the steps arrived.
  file_->flush();
}

void JournalWriter::mark(Phase phase) {
  append(kPhaseRecord, std::string(1, static_cast<char>(phase)));
  file_->flush();
}

void JournalWriter::close() { file_->close(); }

JournalContents readJournal(FileSystem& fs, const std::string& path) {
  JournalContents contents;
  NodeInfo info = fs.stat(path);
  // Returning here leaves cutAtBirth false, so a missing journal is not taken for one cut off as
  // it began.
  if (info.type != NodeType::File) return contents;
  if (info.size > kLargestJournal) return contents;
  std::string bytes(static_cast<size_t>(info.size), '\0');
  fs.openRead(path)->readAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());

  uint32_t expectedSteps = 0;
  bool havePlan = false;
  for (size_t at = 0; bytes.size() - at >= kRecordOverhead;) {
    uint32_t length = getU32(bytes, at + 1);
    // Comparing with the bytes that remain, rather than adding to the position, keeps a huge
    // length from wrapping round. It also keeps at within the file, which the loop's subtraction
    // relies on.
    if (length > bytes.size() - at - kRecordOverhead) break;
    std::string body = bytes.substr(at, 5 + length);
    if (crc32(body) != getU32(bytes, at + 5 + length)) break;
    uint8_t type = static_cast<uint8_t>(body[0]);
    std::string payload = body.substr(5);
    at += kRecordOverhead + length;

    if (!havePlan) {
      if (type != kPlanRecord || payload.size() != kPlanSize || payload.compare(0, 4, kMagic, 4) != 0 ||
          getU32(payload, 4) != kVersion)
        break;
      havePlan = true;
      contents.readable = true;
      expectedSteps = getU32(payload, 8);
      std::copy(payload.begin() + 12, payload.end(), contents.patch.bytes.begin());
      // A plan without steps is complete at once; otherwise the last expected step completes it,
      // and only then are phase marks accepted.
      contents.planComplete = expectedSteps == 0;
    } else if (!contents.planComplete) {
      Step step;
      if (type != kStepRecord || !parseStep(payload, step)) break;
      contents.steps.push_back(std::move(step));
      contents.planComplete = contents.steps.size() == expectedSteps;
    } else {
      if (type != kPhaseRecord || payload.size() != 1 || static_cast<uint8_t>(payload[0]) > 3) break;
      Phase phase = static_cast<Phase>(payload[0]);
      // The highest mark wins, whatever the order: Moving, Committed and RollingBack together read
      // as RollingBack.
      if (phase > contents.phase) contents.phase = phase;
    }
  }
  // A partial list is dropped, so callers get all the steps or none.
  if (!contents.planComplete) contents.steps.clear();
  contents.cutAtBirth = !contents.readable && bytes.size() < kRecordOverhead + kPlanSize;
  return contents;
}

uint64_t journalSize(const std::vector<Step>& steps) {
  // Without steps this is 53 + 3 * 10 = 83 bytes; a step on "a.txt" adds 9 + 2 + 5 = 16.
  uint64_t size = kRecordOverhead + kPlanSize + 3 * (kRecordOverhead + 1);  // the plan and up to three marks
  for (const Step& step : steps) size += kRecordOverhead + 2 + step.path.size();
  return size;
}

namespace {
// The length in front keeps neighbouring fields apart: "ab", "c" and "a", "bc" hash differently.
void hashField(vxpatch::Sha256& sha, const std::string& bytes) {
  std::string length;
  putU32(length, static_cast<uint32_t>(bytes.size()));
  sha.update(length.data(), length.size());
  sha.update(bytes.data(), bytes.size());
}
void hashState(vxpatch::Sha256& sha, vxpatch::NodeKind kind, uint64_t size, const vxpatch::Hash256& hash) {
  std::string fields(1, static_cast<char>(kind));
  putU32(fields, static_cast<uint32_t>(size));
  putU32(fields, static_cast<uint32_t>(size >> 32));
  fields.append(reinterpret_cast<const char*>(hash.bytes.data()), hash.bytes.size());
  sha.update(fields.data(), fields.size());
}
}  // namespace

// Order counts: the same entries or old states listed in another order give another identity, and
// journalDistrust then rejects the journal.
vxpatch::Hash256 patchIdentity(const vxpatch::Manifest& manifest) {
  vxpatch::Sha256 sha;
  hashField(sha, manifest.newRelease);
  for (const std::string& label : manifest.oldReleases) hashField(sha, label);
  for (const vxpatch::Entry& entry : manifest.entries) {
    hashField(sha, entry.path);
    hashState(sha, entry.newKind, entry.newSize, entry.newHash);
    for (const vxpatch::OldState& old : entry.oldStates) hashState(sha, old.kind, old.size, old.hash);
  }
  return sha.finish();
}

}  // namespace vxapply
