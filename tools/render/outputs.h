// The files a render produces: the .avi (through the file sink), one PNG a frame, and
// the contact sheet. Every file is written under a temporary name and moved into
// place by Commit; without a Commit, nothing of the run is left behind.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "contact_sheet.h"
#include "file_sink.h"
#include "options.h"
#include "pending_file.h"

namespace molvane::render {

class RenderOutputs {
 public:
  // sheetCells: the most frames the contact sheet shows, spread evenly over the run.
  RenderOutputs(IWICImagingFactory* factory, const RenderOptions& options, int expectedFrames,
                int sheetCells = kSheetMaximumCells);
  ~RenderOutputs();
  RenderOutputs(const RenderOutputs&) = delete;
  RenderOutputs& operator=(const RenderOutputs&) = delete;

  // Creates every output's file (or folder) now, so an unwritable one fails before the run.
  HRESULT Open(std::string* error);

  // The sink the mux writes into, or null when no .avi was asked for.
  FileSinkFilter* AviSink() const { return aviSink_; }

  // Takes one frame on the streaming thread.
  HRESULT TakeFrame(int index, long long mediaStart, const std::uint8_t* frame);

  // After a successful run: writes the sheet, closes the .avi, moves everything into place.
  HRESULT Commit(std::string* error);

  // "frame-0007.png" inside the frames folder.
  static std::wstring FramePath(const std::wstring& folder, int index);

 private:
  IWICImagingFactory* factory_;
  const RenderOptions& options_;
  std::unique_ptr<PendingFile> avi_;
  FileSinkFilter* aviSink_ = nullptr;
  std::unique_ptr<PendingFile> sheetFile_;
  std::unique_ptr<ContactSheet> sheet_;
  std::vector<std::unique_ptr<PendingFile>> frameFiles_;
  bool createdFramesFolder_ = false;
  bool committed_ = false;
};

}  // namespace molvane::render
