/*
 * Builds an update executable by writing a checked launcher image and, right behind it, a checked
 * patch. writeUpdateExe reads both inputs and refuses bad ones before it creates a file. It then
 * stamps the product, if one is given, into a copy in memory and writes that copy and the patch to
 * a partial file. Only a file written in full is renamed to the target.
 */
#include "packaging/update_exe.h"

#include <fstream>
#include <string>
#include <vector>

#include "packaging/pe_layout.h"
#include "patchformat/byte_source.h"
#include "packaging/product_stamp.h"
#include "patchformat/patch_reader.h"

namespace vxpack {
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kMachineI386 = 0x14c;

void CopyRange(vxcodec::ByteSource& from, uint64_t length, std::ofstream& to) {
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t done = 0; done < length;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
    from.readAt(done, buffer.data(), n);
    // A failed write is not reported here; it stays set in the stream for the caller's check after
    // closing.
    to.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

}  // namespace

fs::path partialExePath(const fs::path& out) { return out.string() + ".partial"; }

void writeUpdateExe(const fs::path& launcher, const fs::path& patch, const fs::path& out, const Product* product) {
  vxpatch::FileByteSource launcherBytes(launcher);
  PeLayout layout;
  try {
    layout = readPeLayout(launcherBytes);
  } catch (const NotAPortableExecutable& e) {
    throw std::runtime_error(launcher.string() + " is not a launcher executable: " + e.what());
  }
  if (layout.machine != kMachineI386 || layout.pe32Plus)
    throw std::runtime_error(launcher.string() + " is not a 32-bit x86 executable");
  // Tested before the size, since a signed launcher would otherwise get the less helpful message
  // about data behind its image.
  if (layout.certificateOffset)
    throw std::runtime_error(launcher.string() +
                             " is signed: package the unsigned launcher and sign the update .exe afterwards");
  // The patch is looked for right at imageEnd, so other bytes there would be taken for its start.
  if (layout.imageEnd != launcherBytes.size())
    throw std::runtime_error(launcher.string() + " already carries data behind its image");

  vxpatch::FileByteSource patchBytes(patch);
  vxpatch::PatchReader reader(patchBytes);  // throws PatchError, whose message names the fault
  reader.verifyAll();
  if (reader.totalLength() != patchBytes.size())
    throw std::runtime_error(patch.string() + " has bytes behind the end of the patch");

  // The launcher is small; its copy is stamped in memory.
  std::vector<uint8_t> image(static_cast<size_t>(launcherBytes.size()));
  launcherBytes.readAt(0, image.data(), image.size());
  // Has to come before the write; without a product the launcher goes out as it was read.
  if (product) stampProduct(image, *product);

  // Written beside the target and renamed, so a failed run never leaves half an .exe behind.
  const fs::path partial = partialExePath(out);
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error("cannot create " + partial.string());
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    CopyRange(patchBytes, patchBytes.size(), file);
    // Closing writes out what is still buffered, so a full disk may show only now.
    file.close();
    if (!file) {
      fs::remove(partial);
      throw std::runtime_error("cannot write " + partial.string());
    }
  }
  fs::rename(partial, out);
}

}  // namespace vxpack
