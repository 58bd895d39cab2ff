/*
 * Carries a run's outputs from their first creation to their final names. Open must come first,
 * since it makes the pending files and the sink; TakeFrame then feeds the sheet and writes a PNG
 * for each frame, and Commit completes the contents before it moves anything. Until Commit
 * succeeds, the PendingFile objects own the temporaries and the destructor takes back a folder the
 * run created.
 */
#include "outputs.h"

#include "png_writer.h"
#include "text.h"

namespace molvane::render {
namespace {

std::string CannotWrite(const std::wstring& path, HRESULT result) {
  return "cannot write '" + Utf8(path) + "': " + DescribeResult(result);
}

// Creates (truncates) a file, to learn early whether it can be written at all.
HRESULT Probe(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  // The empty file stays under its temporary name, for the real content to overwrite or its
  // PendingFile to remove.
  CloseHandle(file);
  return S_OK;
}

}  // namespace

RenderOutputs::RenderOutputs(IWICImagingFactory* factory, const RenderOptions& options, int expectedFrames)
    : factory_(factory), options_(options) {
  if (!options.sheetPath.empty()) sheet_ = std::make_unique<ContactSheet>(expectedFrames, ShapeOf(options));
}

RenderOutputs::~RenderOutputs() {
  if (aviSink_ != nullptr) {
    // Closed explicitly because Release drops only this reference, and the filter may still be
    // held elsewhere.
    aviSink_->Stream().Close();  // before the pending file deletes it
    aviSink_->Release();
  }
  // The pending PNGs go first, since RemoveDirectoryW removes only an empty folder. A folder that
  // was there before the run is never removed.
  frameFiles_.clear();
  if (createdFramesFolder_ && !committed_) RemoveDirectoryW(options_.framesDirectory.c_str());
}

std::wstring RenderOutputs::FramePath(const std::wstring& folder, int index) {
  std::wstring number = std::to_wstring(index);
  // Pads to four digits so that names sort by number: 7 gives "0007", while 12345 stays as it is.
  if (number.size() < 4) number.insert(0, 4 - number.size(), L'0');
  // The separator the user wrote: under Wine a Linux path keeps its slashes.
  const wchar_t separator =
      folder.find(L'\\') == std::wstring::npos && folder.find(L'/') != std::wstring::npos ? L'/' : L'\\';
  return folder + separator + L"frame-" + number + L".png";
}

HRESULT RenderOutputs::Open(std::string* error) {
  HRESULT result = S_OK;
  if (!options_.outPath.empty()) {
    avi_ = std::make_unique<PendingFile>(options_.outPath);
    result = FileSinkFilter::Create(avi_->TemporaryPath(), &aviSink_);
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
  }
  if (!options_.sheetPath.empty()) {
    sheetFile_ = std::make_unique<PendingFile>(options_.sheetPath);
    if (FAILED(result = Probe(sheetFile_->TemporaryPath()))) {
      *error = CannotWrite(options_.sheetPath, result);
      return result;
    }
  }
  if (!options_.framesDirectory.empty()) {
    const wchar_t* folder = options_.framesDirectory.c_str();
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the attributes decide:
    // a folder is used as it is, a file is reported as ERROR_DIRECTORY.
    if (CreateDirectoryW(folder, nullptr)) {
      createdFramesFolder_ = true;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS ||
               (GetFileAttributesW(folder) & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      result = GetLastError() == ERROR_ALREADY_EXISTS ? HRESULT_FROM_WIN32(ERROR_DIRECTORY)
                                                      : HRESULT_FROM_WIN32(GetLastError());
      *error = "cannot use '" + Utf8(options_.framesDirectory) +
               "' as the frames folder: " + DescribeResult(result);
      return result;
    }
    // Tries one file inside the folder, as an existing folder may still refuse writes. It is never
    // committed and goes away at the end of this block.
    PendingFile probe(FramePath(options_.framesDirectory, 0));
    if (FAILED(result = Probe(probe.TemporaryPath()))) {
      *error = CannotWrite(options_.framesDirectory, result);
      return result;
    }
  }
  return S_OK;
}

HRESULT RenderOutputs::TakeFrame(int index, long long mediaStart, const std::uint8_t* frame) {
  if (sheet_) sheet_->Add(index, mediaStart, frame);
  if (options_.framesDirectory.empty()) return S_OK;
  // Recorded before the PNG is written, so that a file left half written by a failure is still
  // cleaned up.
  frameFiles_.push_back(std::make_unique<PendingFile>(FramePath(options_.framesDirectory, index)));
  return WritePng(factory_, frameFiles_.back()->TemporaryPath(), BitmapFromFrame(frame, ShapeOf(options_)));
}

HRESULT RenderOutputs::Commit(std::string* error) {
  // Everything that can fail for want of space or a codec comes first; the moves last.
  HRESULT result = S_OK;
  if (aviSink_ != nullptr) {
    // A failure during the run is reported ahead of one from closing, but the stream is closed
    // either way, before its file is moved.
    result = aviSink_->Stream().FirstFailure();
    const HRESULT closed = aviSink_->Stream().Close();
    if (SUCCEEDED(result)) result = closed;
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
  }
  // Composed only now, when every frame has been added.
  if (sheet_ && FAILED(result = WritePng(factory_, sheetFile_->TemporaryPath(), sheet_->Compose()))) {
    *error = CannotWrite(options_.sheetPath, result);
    return result;
  }
  std::vector<PendingFile*> files;
  if (avi_) files.push_back(avi_.get());
  if (sheetFile_) files.push_back(sheetFile_.get());
  for (const std::unique_ptr<PendingFile>& file : frameFiles_) files.push_back(file.get());
  // Moves the video first, then the sheet, then the frames in the order taken; the first failure
  // ends the loop.
  for (PendingFile* file : files) {
    if (FAILED(result = file->Commit())) {
      *error = CannotWrite(file->FinalPath(), result);
      return result;
    }
  }
  // Set only after the last move, and from then on the destructor keeps the frames folder.
  committed_ = true;
  return S_OK;
}

}  // namespace molvane::render
