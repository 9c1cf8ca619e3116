// The encoder: finds both sides' regions, expands them, and keeps the content delta only where it
// is smaller than the plain one.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "codec/content/content_delta.h"
#include "codec/content/envelope.h"
#include "codec/content/inflater.h"
#include "codec/content/layout.h"
#include "codec/content/png_chunks.h"
#include "codec/content/png_rows.h"
#include "codec/deflate/deflate_reproduction.h"
#include "codec/memory_streams.h"
#include "codec/parallel_for.h"
#include "codec/varint.h"

namespace vxcodec {

namespace {

using content::Region;
using content::TableEntry;
using content::Wrapping;
using Bytes = std::vector<uint8_t>;

// The encoder holds inflated streams in memory: one stream, and all of a side, stay under this.
constexpr uint64_t kMaxStreamRaw = uint64_t(1) << 30;
constexpr uint64_t kMaxSideRaw = uint64_t(3) << 30;

// A delta of n bytes of new content is at most this long: stored chunks and their framing.
uint64_t deltaBound(uint64_t n) { return n + n / 64 + (uint64_t(1) << 16); }

struct Expanded {
  Region region;
  Bytes raw;
  // New side only.
  Bytes recipe;
  content::NewExtras extras;
  std::vector<uint32_t> chunkLengths;
};

bool rawMatchesCheck(const Region& r, const Bytes& raw) {
  switch (r.check) {
    case content::RawCheck::kNone:
      return true;
    case content::RawCheck::kCrc32: {
      uLong crc = crc32(0, nullptr, 0);
      for (size_t at = 0; at < raw.size(); at += 1 << 30)
        crc = crc32(crc, raw.data() + at, uInt(std::min<size_t>(raw.size() - at, 1 << 30)));
      return uint32_t(crc) == r.checkValue;
    }
    case content::RawCheck::kAdler32: {
      uLong adler = adler32(0, nullptr, 0);
      for (size_t at = 0; at < raw.size(); at += 1 << 30)
        adler = adler32(adler, raw.data() + at, uInt(std::min<size_t>(raw.size() - at, 1 << 30)));
      return uint32_t(adler) == r.checkValue;
    }
  }
  return false;
}

// PNG image data whose rows are what the header says are seen as plain pixels.
void toPlainRows(Expanded& e) {
  Region& r = e.region;
  if (!r.rowBytes) return;
  bool fits = e.raw.size() % (uint64_t(r.rowBytes) + 1) == 0;
  for (size_t at = 0; fits && at < e.raw.size(); at += r.rowBytes + 1) fits = e.raw[at] <= 4;
  if (!fits) {
    r.rowBytes = r.pixelBytes = 0;
    return;
  }
  MemoryOutput plain;
  content::RowFilter(content::RowFilter::Direction::kToPlain, r.rowBytes, r.pixelBytes, plain)
      .write(e.raw.data(), e.raw.size());
  e.raw = std::move(plain.bytes);
}

// The old side needs only the inflated bytes, made as the decoder will make them.
bool expandOld(const uint8_t* file, uint64_t size, Expanded& e, uint64_t maxRaw) {
  MemoryView view(file, size);
  MemoryOutput raw;
  try {
    content::inflateRegion(view, e.region.wrapping, e.region.offset, e.region.size, maxRaw, raw);
  } catch (const DecodeError&) {
    return false;
  }
  e.raw = std::move(raw.bytes);
  if (!rawMatchesCheck(e.region, e.raw)) return false;
  toPlainRows(e);
  return true;
}

// The new side's streams must come out again byte for byte: the reproducer decides.
bool expandNew(const uint8_t* file, Expanded& e, uint64_t maxRaw) {
  const uint8_t* at = file + e.region.offset;
  Bytes joined;  // PNG image data: the chunks' data, one zlib stream
  uint64_t size = e.region.size;
  if (e.region.wrapping == Wrapping::kPngImage) {
    for (uint64_t p = 0; p < e.region.size;) {
      uint32_t length = content::png::loadBe32(at + p);
      joined.insert(joined.end(), at + p + 8, at + p + 8 + length);
      e.chunkLengths.push_back(length);
      p += content::png::kChunkFraming + length;
    }
    if (joined.size() < 6 || !content::png::isZlibHeader(joined[0], joined[1])) return false;
    e.extras.zlibHeader[0] = joined[0];
    e.extras.zlibHeader[1] = joined[1];
    e.extras.chunkCount = e.chunkLengths.size();
    at = joined.data() + 2;
    size = joined.size() - 6;
  }
  auto made = deflate::reproduce(at, size_t(size), size_t(maxRaw));
  if (!made || made->streamSize != size) return false;
  e.raw = std::move(made->raw);
  e.recipe = std::move(made->recipe);
  e.extras.recipeSize = e.recipe.size();
  if (e.region.wrapping == Wrapping::kPngImage) {
    e.region.check = content::RawCheck::kAdler32;
    e.region.checkValue = content::png::loadBe32(joined.data() + joined.size() - 4);
  }
  if (!rawMatchesCheck(e.region, e.raw)) return false;
  toPlainRows(e);
  return true;
}

// Regions are kept in order while their inflated bytes fit beside those kept before. They are
// inflated a batch at a time, each on a share of what is left (inflated bytes are at most twice
// what is kept of them, so twice what is left), and one that fails on its share once more alone:
// the same regions are kept as with no shares, and at most twice what is left is in flight.
std::vector<Expanded> expandSide(const uint8_t* file, uint64_t size, bool isNew, const EncodeOptions& options) {
  uint64_t most = std::min(options.maxInflated, kMaxSideRaw);
  if (most == 0) return {};
  std::vector<Region> regions = content::findRegions(file, size);
  if (regions.size() > content::kMaxRegions) regions.resize(content::kMaxRegions);
  std::vector<Expanded> kept;
  uint64_t total = 0;
  size_t batch = resolveThreads(options.threads);
  for (size_t from = 0; from < regions.size(); from += batch) {
    size_t n = std::min(batch, regions.size() - from);
    std::vector<Expanded> part(n);
    std::vector<char> ok(n);
    auto expand = [&](size_t i, uint64_t maxRaw) {
      part[i] = Expanded{};
      part[i].region = regions[from + i];
      ok[i] = isNew ? expandNew(file, part[i], maxRaw) : expandOld(file, size, part[i], maxRaw);
      if (!ok[i]) part[i] = Expanded{};
    };
    uint64_t share = std::min(kMaxStreamRaw, 2 * (most - total) / n);
    parallelFor(n, options.threads, [&](size_t i) { expand(i, share); });
    for (size_t i = 0; i < n; ++i) {
      uint64_t alone = std::min(kMaxStreamRaw, 2 * (most - total));
      if (!ok[i] && share < alone) expand(i, alone);
      if (!ok[i] || part[i].raw.size() > most - total) continue;
      total += part[i].raw.size();
      kept.push_back(std::move(part[i]));
    }
  }
  return kept;
}

// The file with each region's bytes replaced by its inflated bytes, and the table that says where.
// Each region's inflated bytes are let go once copied, so a side is held once, not twice.
Bytes expandedForm(const uint8_t* file, uint64_t size, std::vector<Expanded>& regions, std::vector<TableEntry>& table) {
  uint64_t total = size;
  for (const Expanded& e : regions) total = total - e.region.size + e.raw.size();
  Bytes out;
  out.reserve(size_t(total));
  uint64_t at = 0;
  for (Expanded& e : regions) {
    out.insert(out.end(), file + at, file + e.region.offset);
    out.insert(out.end(), e.raw.begin(), e.raw.end());
    table.push_back(
        {e.region.wrapping, e.region.offset - at, e.region.size, e.raw.size(), e.region.rowBytes, e.region.pixelBytes});
    at = e.region.offset + e.region.size;
    Bytes().swap(e.raw);
  }
  out.insert(out.end(), file + at, file + size);
  return out;
}

Bytes deltaOf(const Bytes& from, const Bytes& to, const EncodeOptions& options) {
  MemoryOutput out;
  encodeDelta(from.data(), from.size(), to.data(), to.size(), out, options);
  return std::move(out.bytes);
}

Bytes expandedDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                    std::vector<Expanded>& oldRegions, std::vector<Expanded>& newRegions,
                    const EncodeOptions& options) {
  std::vector<TableEntry> oldTable, newTable;
  Bytes oldForm = expandedForm(oldData, oldSize, oldRegions, oldTable);
  Bytes newForm = expandedForm(newData, newSize, newRegions, newTable);
  Bytes oldTableBytes, newLayout, recipes;
  content::writeTable(oldTable, oldTableBytes);
  content::writeTable(newTable, newLayout);
  for (Expanded& e : newRegions) {
    content::writeExtras(e.region.wrapping, e.extras, e.chunkLengths, newLayout);
    recipes.insert(recipes.end(), e.recipe.begin(), e.recipe.end());
    Bytes().swap(e.recipe);
  }
  Bytes out(content::kMagic, content::kMagic + 4);
  putVarint(out, oldSize);
  putVarint(out, newSize);
  for (const Bytes& part :
       {deltaOf({}, oldTableBytes, options), deltaOf(oldTableBytes, newLayout, options), deltaOf({}, recipes, options)})
    out.insert(out.end(), part.begin(), part.end());
  Bytes().swap(recipes);
  MemoryOutput forms;
  forms.bytes.swap(out);
  encodeDelta(oldForm.data(), oldForm.size(), newForm.data(), newForm.size(), forms, options);
  return std::move(forms.bytes);
}

}  // namespace

void encodeContentDelta(const uint8_t* oldData, uint64_t oldSize, const uint8_t* newData, uint64_t newSize,
                        OutputStream& out, const EncodeOptions& options) {
  std::vector<Expanded> newRegions = expandSide(newData, newSize, true, options);
  std::vector<Expanded> oldRegions = expandSide(oldData, oldSize, false, options);
  // With nothing to see through, the plain delta goes out as it is made: it may be as large as
  // the new file.
  if (newRegions.empty() && oldRegions.empty()) return encodeDelta(oldData, oldSize, newData, newSize, out, options);
  MemoryOutput plain;
  encodeDelta(oldData, oldSize, newData, newSize, plain, options);
  Bytes expanded = expandedDelta(oldData, oldSize, newData, newSize, oldRegions, newRegions, options);
  if (expanded.size() < plain.bytes.size()) {
    out.write(expanded.data(), expanded.size());
    return;
  }
  out.write(plain.bytes.data(), plain.bytes.size());
}

uint64_t contentEncodeMemoryBound(uint64_t oldSize, bool oldCode, uint64_t newSize, bool newCode,
                                  const EncodeOptions& options) {
  auto encoding = [&](uint64_t oldBytes, uint64_t newBytes) {
    return encodeMemoryBound(oldBytes, oldCode, newBytes, newCode, options.matchWindow, options.threads);
  };
  uint64_t most = std::min(options.maxInflated, kMaxSideRaw);
  if (most == 0) return encoding(oldSize, newSize);
  // Expanding: both sides' streams kept, their recipes, and twice what is left in flight, made
  // twice over (a growing buffer, plain rows).
  uint64_t expanding = 2 * most + most / 4 + 4 * most;
  // Measuring the plain delta: the streams held, and the plain delta's index and output.
  uint64_t plain = 2 * most + encoding(oldSize, newSize) + deltaBound(newSize);
  // The expanded delta: the plain delta, both forms, their index and the delta of them.
  uint64_t oldForm = oldSize + most, newForm = newSize + most;
  uint64_t expanded = deltaBound(newSize) + oldForm + newForm + most + encoding(oldForm, newForm) + deltaBound(newForm);
  return std::max({expanding, plain, expanded});
}

}  // namespace vxcodec
