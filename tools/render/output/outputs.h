// The files a render produces: the .avi (through the file sink) or a YUV4MPEG2 stream
// (into a .y4m, or onto standard output), one PNG a frame, and the contact sheet. Every file is written under
// a temporary name, the frames into a temporary folder, and Commit puts them in place; without a Commit,
// nothing of the run is left behind.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "avi_writer.h"
#include "contact_sheet.h"
#include "encoded_source.h"
#include "file_sink.h"
#include "frame_audio.h"
#include "output_request.h"
#include "pending_file.h"
#include "wave_file.h"
#include "yuv_stream.h"

namespace molvane::render {

// The media type of PCM sound of the format (its block, not copied).
AM_MEDIA_TYPE SoundMediaType(WAVEFORMATEX* wave);
// Whether the system's AVI Mux takes a stream of PCM sound of the format: Wine's takes video alone.
bool AviMuxTakesSound(WAVEFORMATEX wave);

class RenderOutputs {
 public:
  // sheetCells: the most frames the contact sheet shows, spread evenly over the run.
  RenderOutputs(IWICImagingFactory* factory, const OutputRequest& options, int expectedFrames,
                int sheetCells = kSheetMaximumCells);
  ~RenderOutputs();
  RenderOutputs(const RenderOutputs&) = delete;
  RenderOutputs& operator=(const RenderOutputs&) = delete;

  const OutputRequest& Request() const { return options_; }

  // Creates every output's temporary file (or folder) now, so an unwritable one fails
  // before the run, after removing those an earlier run that was killed left there;
  // refuses an output that names an input or another output, and a frames folder that
  // holds frame files already unless --overwrite.
  HRESULT Open(std::string* error);

  // The sink the mux writes into, or null when no .avi was asked for.
  FileSinkFilter* AviSink() const { return aviSink_; }
  // The mux's source of frames, in the video's coding, or null when no .avi was asked for.
  EncodedFrameSource* EncodedSource() const { return encoded_; }
  // The mux's source of the music track's samples, or null without a track in an .avi.
  EncodedFrameSource* AudioSource() const { return audioSource_; }

  // Takes one frame on the streaming thread.
  HRESULT TakeFrame(int index, long long mediaStart, const std::uint8_t* frame);

  // After a successful run: writes the sheet, closes the .avi, puts everything in place,
  // after any other run's commit. A frames folder that another run filled meanwhile is
  // refused as at Open.
  HRESULT Commit(std::string* error);

  // The output whose temporary file or folder vanished during the run (its folder
  // deleted), found at the frame that looked; empty while they are all there.
  const std::wstring& VanishedOutput() const { return vanished_; }
  // The first failure of the tool's own writing of the .avi (with a track); S_OK without it.
  HRESULT AviWriteFailure() const { return aviWriter_ ? aviWriter_->FirstFailure() : S_OK; }

  // "frame-0007.png" inside the frames folder (no second separator after one the user wrote).
  static std::wstring FramePath(const std::wstring& folder, int index);

 private:
  IWICImagingFactory* factory_;
  const OutputRequest options_;
  std::unique_ptr<PendingFile> avi_;
  std::unique_ptr<AviWriter> aviWriter_;  // the .avi with a track, where the mux takes none
  FileSinkFilter* aviSink_ = nullptr;
  EncodedFrameSource* encoded_ = nullptr;
  std::vector<std::uint8_t> encodedFrame_;     // the frame being encoded, on the streaming thread
  std::unique_ptr<YuvStream> yuv_;             // --out FILE.y4m or -
  std::unique_ptr<PendingFile> yuvFile_;       // the .y4m's; none for standard output
  std::unique_ptr<FrameAudio> audio_;          // --audio: each frame's samples
  EncodedFrameSource* audioSource_ = nullptr;  // into the .avi
  std::unique_ptr<PendingFile> waveFile_;      // or into the .wav beside a .y4m
  std::unique_ptr<WaveFile> wave_;
  std::unique_ptr<PendingFile> sheetFile_;
  std::unique_ptr<ContactSheet> sheet_;
  std::unique_ptr<PendingFolder> frames_;
  unsigned long long lastLook_ = 0;  // GetTickCount64 when the temporaries were last looked at
  std::wstring vanished_;

  // Whether every temporary is still there, looked at no more often than kLookInterval.
  HRESULT CheckStillThere();
  // The music track's stream into the .avi, or its .wav beside the .y4m.
  HRESULT OpenAudio(std::string* error);
  WAVEFORMATEX AudioFormat() const;
};

}  // namespace molvane::render
