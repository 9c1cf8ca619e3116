/*
 * Takes one run from the launcher's command line to a result code. runEngine checks the callback,
 * parses the line and turns exceptions into codes; run opens the folder and the patch file, finds
 * the patch's range and hands both to the applier with the observer. For failures that run meets
 * before the applier starts, a null answer to the report turns the result into
 * PATCH_RESULT_ABORTED.
 */
#include "patchengine/engine_run.h"

#include <memory>

#include "patchapply/apply.h"
#include "patchengine/callback_observer.h"
#include "packaging/carried_patch.h"
#include "winio/code_page_text.h"
#include "patchengine/command_line.h"
#include "winio/win32_byte_source.h"
#include "winio/win32_file_system.h"
#include "patchformat/patch_error.h"

namespace vxengine {

using vxapply::Answer;
using vxapply::ResultCode;
using vxwinio::wideToUtf8;
using vxwinio::Win32ByteSource;
using vxwinio::Win32FileSystem;

namespace {

DWORD resultOf(ResultCode code) { return static_cast<DWORD>(code); }

// A failure the applier never saw: told to the launcher as an error, unless it says stop.
DWORD reportFailure(CallbackObserver& observer, ResultCode code, const std::string& text) {
  return observer.error(text) == Answer::Stop ? PATCH_RESULT_ABORTED : resultOf(code);
}

DWORD run(const EngineArguments& arguments, CallbackObserver& observer) {
  std::unique_ptr<Win32FileSystem> folder;
  try {
    folder = std::make_unique<Win32FileSystem>(arguments.gameFolder);
  } catch (const vxapply::FsError& e) {
    return reportFailure(observer, ResultCode::IoError, e.what());
  }
  // The empty path is the game folder itself; a file of that name fails here as well.
  if (folder->stat("").type != vxapply::NodeType::Folder)
    return reportFailure(observer, ResultCode::IoError,
                         "the game folder " + wideToUtf8(arguments.gameFolder) + " does not exist");
  std::unique_ptr<Win32ByteSource> file;
  try {
    file = std::make_unique<Win32ByteSource>(arguments.patchFile);
  } catch (const vxpatch::PatchError& e) {
    return reportFailure(observer, ResultCode::IoError,
                         "the update program " + wideToUtf8(arguments.patchFile) + " cannot be read: " + e.what());
  }
  auto region = vxpack::findCarriedPatch(*file);
  if (!region)
    return observer.patchNotFound() == Answer::Stop ? PATCH_RESULT_ABORTED : resultOf(ResultCode::CorruptPatch);

  // Bytes from region->end on, such as a signed file's certificate table, stay out of the
  // applier's reach.
  vxpack::ByteSourcePrefix bounded(*file, region->end);
  return resultOf(vxapply::applyPatch(bounded, region->offset, *folder, observer).code);
}

}  // namespace

DWORD runEngine(const char* commandLine, PatchCallback callback) {
  // Checked first, as the observer calls the pointer without a test and nothing could be reported.
  if (callback == nullptr) return PATCH_RESULT_BAD_ARGUMENTS;
  CallbackObserver observer(callback);
  try {
    auto arguments = parseEngineCommandLine(commandLine);
    if (!arguments) {
      // The answer is not looked at: the result is the same either way.
      observer.error("The patch engine was started with a command line it does not understand.");
      return PATCH_RESULT_BAD_ARGUMENTS;
    }
    return run(*arguments, observer);
  } catch (const std::exception& e) {
    return reportFailure(observer, ResultCode::InternalError, e.what());
  } catch (...) {
    return resultOf(ResultCode::InternalError);
  }
}

}  // namespace vxengine
