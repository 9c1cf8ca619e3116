/*
 * Gathers the regions of all recognisers into one ascending list without overlaps, dropping those
 * that are empty or reach past the data.
 */
#include "codec/content/regions.h"

#include <algorithm>

namespace vxcodec::content {

std::vector<Region> findRegions(const uint8_t* data, uint64_t size) {
  std::unique_ptr<Recogniser> kinds[] = {makePngRecogniser(), makeZipRecogniser(), makeGzipRecogniser(),
                                         makeZlibRecogniser()};
  std::vector<Region> found;
  for (const auto& kind : kinds) kind->find(data, size, found);
  // Stable, so at equal offsets the recogniser earlier in kinds wins.
  std::stable_sort(found.begin(), found.end(), [](const Region& a, const Region& b) { return a.offset < b.offset; });
  std::vector<Region> kept;
  for (const Region& r : found) {
    // Subtracting after the offset check avoids a sum that could wrap.
    if (r.size == 0 || r.offset > size || r.size > size - r.offset) continue;
    if (!kept.empty() && r.offset < kept.back().offset + kept.back().size) continue;
    kept.push_back(r);
  }
  return kept;
}

}  // namespace vxcodec::content
