/*
 * Carries a render's frames to the outputs asked for, through temporary files that take their
 * final names only at the end. Open refuses clashing paths, then chooses one of three ways for the
 * video: a YUV stream, the tool's own AVI writer, or a sink and frame source for the system's mux.
 * Which of these members is set then steers TakeFrame, which hands each frame and its samples on,
 * and Commit, which closes the writers before it moves their files. The calls must come in that
 * order, with Commit only after every frame succeeded. The destructor closes what is still open,
 * so that the pending files can delete their temporaries.
 */
#include "outputs.h"

#include <algorithm>

#include "avi_limits.h"
#include "png_writer.h"
#include "render_graph.h"
#include "run_checks.h"
#include "text.h"
#include "wave_header.h"
#include "yuv_stream.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// The music track's buffers towards the mux: one frame's samples each.
constexpr long kAudioBuffers = 2;

std::string CannotWrite(const std::wstring& path, HRESULT result) {
  return "cannot write '" + Utf8(path) + "': " + DescribeResult(result);
}

// Creates (truncates) a file, to learn early whether it can be written at all.
HRESULT Probe(const std::wstring& path) {
  // The empty file this leaves behind is needed: CheckStillThere looks for the sheet's temporary
  // from the first frame on, long before Commit writes the picture into it.
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  CloseHandle(file);
  return S_OK;
}

// An output that would overwrite an input, or two outputs in one file, lose data.
HRESULT CheckDistinct(const OutputRequest& options, const std::vector<std::wstring>& inputs,
                      std::string* error) {
  // Standard output becomes an empty path, which the loops skip, so its marker is never compared
  // as a file name. The conditional yields a temporary string; the braced initialization keeps it
  // alive as long as the array, so the reference member stays valid.
  const struct {
    const char* option;
    const std::wstring& path;
  } outputs[] = {{"--out", WritesToStandardOutput(options) ? std::wstring() : options.outPath},
                 {"--sheet", options.sheetPath}};
  for (const auto& output : outputs) {
    if (output.path.empty()) continue;
    for (const std::wstring& picture : inputs) {
      const std::wstring* input = &picture;
      // SameFile also compares file identities, so a picture reached through another spelling or a
      // hard link is recognized.
      if (!input->empty() && SameFile(output.path, *input)) {
        *error = std::string(output.option) + " '" + Utf8(output.path) + "' is the picture '" + Utf8(*input) +
                 "': choose another file for the output";
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
      }
    }
  }
  // The music track is an input too, and the .wav beside a .y4m an output.
  const std::wstring wave = WavePath(options);
  // Example: --out show.y4m with --audio show.wav. WavePath gives show.wav, which is the track
  // being read, so the run is refused. Without a .y4m the wave path is empty and skipped.
  if (options.audio) {
    const struct {
      const std::wstring& path;
      const char* option;
    } written[] = {{outputs[0].path, "--out"}, {wave, "the audio of --out"}, {options.sheetPath, "--sheet"}};
    for (const auto& output : written) {
      if (output.path.empty() || !SameFile(output.path, options.audio->Path())) continue;
      *error = std::string(output.option) + " '" + Utf8(output.path) +
               "' is the --audio file: choose another file for the output";
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
  }
  // Neither file need exist yet: SameFile compares the full paths without regard to case before it
  // asks for identities, which only existing files have.
  if (!options.outPath.empty() && !options.sheetPath.empty() && !WritesToStandardOutput(options) &&
      SameFile(options.outPath, options.sheetPath)) {
    *error = "--out and --sheet both name '" + Utf8(options.outPath) + "'";
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  }
  return S_OK;
}

// Must go on matching the names FramePath makes: it decides which files count as frames already
// held and which ones an overwrite sets aside.
constexpr wchar_t kFramePattern[] = L"frame-*.png";

std::string AlreadyHoldsFrames(const std::wstring& folder, std::size_t count) {
  return "the frames folder '" + Utf8(folder) + "' already holds frame files (" + std::to_string(count) +
         "): add --overwrite to replace them";
}

// The length test keeps the pointer from starting before the string, and leaves a bare ".y4m" out,
// since WavePath would have no name left after cutting the extension. Case does not matter.
bool EndsWithY4m(const std::wstring& path) {
  return path.size() > 4 && lstrcmpiW(path.c_str() + path.size() - 4, L".y4m") == 0;
}

}  // namespace

bool WritesToStandardOutput(const OutputRequest& request) { return request.outPath == kStandardOutputPath; }

// The result points at the caller's structure, so it is valid only while that structure lives, and
// its format block must not be freed as if COM had allocated it.
AM_MEDIA_TYPE SoundMediaType(WAVEFORMATEX* wave) {
  AM_MEDIA_TYPE type = {};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = wave->nBlockAlign;
  type.formattype = FORMAT_WaveFormatEx;
  type.cbFormat = sizeof *wave;
  type.pbFormat = reinterpret_cast<BYTE*>(wave);
  return type;
}

// Finds out by trying: it builds a throwaway filter graph and connects a PCM source to a fresh
// mux. Failing to create either object also answers false, which sends Open to the tool's own AVI
// writer. COM must be initialized on the calling thread.
bool AviMuxTakesSound(WAVEFORMATEX wave) {
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> mux;
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&graph))) ||
      FAILED(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&mux))))
    return false;
  ComPtr<IBaseFilter> source;
  // No sample is ever delivered here, so a single buffer of one block is enough. Attach takes over
  // the reference that new gave, without adding a second.
  source.Attach(new EncodedFrameSource(SoundMediaType(&wave), 1, 1, wave.nBlockAlign, "PCM audio"));
  ComPtr<IPin> output, input;
  // The chain stops at the first failure. The null media type leaves the two pins to agree on one
  // themselves, which is the question being asked.
  bool takes = SUCCEEDED(graph->AddFilter(mux.Get(), L"AVI Mux")) &&
               SUCCEEDED(graph->AddFilter(source.Get(), L"Audio Source")) &&
               SUCCEEDED(FindFreePin(source.Get(), PINDIR_OUTPUT, &output)) &&
               SUCCEEDED(FindFreePin(mux.Get(), PINDIR_INPUT, &input)) &&
               SUCCEEDED(graph->ConnectDirect(output.Get(), input.Get(), nullptr));
  graph->RemoveFilter(source.Get());
  graph->RemoveFilter(mux.Get());
  return takes;
}

bool WritesYuv(const OutputRequest& request) {
  return WritesToStandardOutput(request) || EndsWithY4m(request.outPath);
}

// Cuts the four characters that EndsWithY4m has verified: "clip.Y4M" becomes "clip" and then
// "clip.wav".
std::wstring WavePath(const OutputRequest& request) {
  if (!request.audio || WritesToStandardOutput(request) || !EndsWithY4m(request.outPath)) return {};
  return request.outPath.substr(0, request.outPath.size() - 4) + L".wav";
}

RenderOutputs::RenderOutputs(IWICImagingFactory* factory, const OutputRequest& options, int expectedFrames,
                             int sheetCells)
    : factory_(factory), options_(options) {
  if (!options.sheetPath.empty())
    sheet_ = std::make_unique<ContactSheet>(expectedFrames, options.format, sheetCells);
  // Without an --out path the track has nowhere to go, so audio_ stays null; the later tests of
  // audio_ rely on it meaning a track that is to be written.
  if (options.audio && !options.outPath.empty())
    audio_ = std::make_unique<FrameAudio>(options.audio, expectedFrames, options.spacing.Units(),
                                          options.audioFadeSeconds);
}

// Members are destroyed in reverse order of declaration, so yuvFile_ would go before yuv_ and try
// to delete a file still open. The raw pointers are references this object owns. Releasing the
// sink may not destroy it, as a graph can hold it too, so its stream is closed explicitly.
RenderOutputs::~RenderOutputs() {
  if (yuv_) yuv_->Close();  // before the pending file deletes it
  if (wave_) wave_->Close();
  if (audioSource_ != nullptr) audioSource_->Release();
  if (encoded_ != nullptr) encoded_->Release();
  if (aviSink_ != nullptr) {
    aviSink_->Stream().Close();  // before the pending file deletes it
    aviSink_->Release();
  }
}

std::wstring RenderOutputs::FramePath(const std::wstring& folder, int index) {
  std::wstring number = std::to_wstring(index);
  // Index 7 gives "0007", while 12345 stays as it is. The test also keeps the unsigned subtraction
  // from wrapping for numbers longer than four digits.
  if (number.size() < 4) number.insert(0, 4 - number.size(), L'0');
  return JoinPath(folder, L"frame-" + number + L".png");
}

HRESULT RenderOutputs::Open(std::string* error) {
  // Comes before anything is created or deleted. If a later step fails, the temporaries made so
  // far go with this object's destructor.
  HRESULT result = CheckDistinct(options_, options_.inputs, error);
  if (FAILED(result)) return result;
  const std::wstring noPath;
  const std::wstring* const files[] = {WritesToStandardOutput(options_) ? &noPath : &options_.outPath,
                                       &options_.sheetPath};
  for (const std::wstring* path : files) {
    // A move cannot replace a folder with a file, so without this test the mistake would show only
    // in Commit, after the whole render.
    if (!path->empty() && IsFolder(*path)) {
      *error = "cannot write '" + Utf8(*path) + "': it is a folder";
      return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    }
  }
  // What runs that were killed left where this one writes.
  for (const std::wstring* path : files) {
    // Only temporaries whose writer no longer runs are deleted, so another run working in the same
    // folder keeps its files.
    if (!path->empty()) RemoveStalePartials(FolderPrefix(*path));
  }
  // Only old leftovers are cleared here. The folder itself is created at the end of Open, once the
  // other outputs have opened and the check for held frames has passed.
  if (!options_.framesDirectory.empty()) {
    frames_ = std::make_unique<PendingFolder>(options_.framesDirectory, kFramePattern);
    frames_->RemoveStale();
  }
  if (WritesYuv(options_)) {
    yuv_ = std::make_unique<YuvStream>();
    if (!WritesToStandardOutput(options_)) yuvFile_ = std::make_unique<PendingFile>(options_.outPath);
    result = yuv_->Open(yuvFile_ ? yuvFile_->TemporaryPath() : std::wstring(), options_.format,
                        options_.spacing.Units());
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
  } else if (!options_.outPath.empty() && audio_ && !AviMuxTakesSound(AudioFormat())) {
    // The tool interleaves the frames and their samples itself.
    avi_ = std::make_unique<PendingFile>(options_.outPath);
    // The returned media type is dropped: the call is made for the bitmap header it fills in,
    // which the writer needs.
    VIDEOINFOHEADER format;
    VideoMediaType(*options_.codec, options_.format, options_.spacing.Units(), &format);
    aviWriter_ = std::make_unique<AviWriter>();
    result = aviWriter_->Open(avi_->TemporaryPath(), format.bmiHeader, options_.spacing.Units(),
                              AudioFormat(), LargestAviBytesOfMux());
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
    if (options_.codec->encode != nullptr)
      encodedFrame_.reserve(static_cast<std::size_t>(options_.codec->largestFrame(options_.format)));
  } else if (!options_.outPath.empty()) {
    avi_ = std::make_unique<PendingFile>(options_.outPath);
    result = FileSinkFilter::Create(avi_->TemporaryPath(), &aviSink_, LargestAviBytesOfMux());
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
    const VideoCodec& codec = *options_.codec;
    VIDEOINFOHEADER format;
    encoded_ =
        new EncodedFrameSource(VideoMediaType(codec, options_.format, options_.spacing.Units(), &format),
                               codec.largestFrame(options_.format), codec.displayName);
    // Reserved once: a frame that grew the buffer would copy it, and for a moment hold it twice.
    if (codec.encode != nullptr)
      encodedFrame_.reserve(static_cast<std::size_t>(codec.largestFrame(options_.format)));
  }
  // Must follow the video's branches, because OpenAudio looks at yuv_ to choose between the mux
  // and a .wav. The tool's own AVI writer already received the sound format and takes the samples
  // itself.
  if (audio_ && !aviWriter_ && FAILED(result = OpenAudio(error))) return result;
  if (!options_.sheetPath.empty()) {
    sheetFile_ = std::make_unique<PendingFile>(options_.sheetPath);
    if (FAILED(result = Probe(sheetFile_->TemporaryPath()))) {
      *error = CannotWrite(options_.sheetPath, result);
      return result;
    }
  }
  if (frames_) {
    // A folder that does not exist yet yields no files, so it passes. The count is taken again in
    // Commit.
    const std::size_t held = MatchingFiles(options_.framesDirectory, kFramePattern).size();
    if (held != 0 && !options_.overwrite) {
      *error = AlreadyHoldsFrames(options_.framesDirectory, held);
      return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    }
    if (FAILED(result = frames_->Create())) {
      *error = frames_->IntoExistingFolder() ? CannotWrite(options_.framesDirectory, result)
                                             : "cannot use '" + Utf8(options_.framesDirectory) +
                                                   "' as the frames folder: " + DescribeResult(result);
      return result;
    }
  }
  return S_OK;
}

// Requires audio_ to be set. The rate in bytes follows from the block: 48000 samples a second in
// blocks of 4 bytes (two channels of 16 bits) make 192000.
WAVEFORMATEX RenderOutputs::AudioFormat() const {
  WAVEFORMATEX wave = {};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = audio_->Channels();
  wave.nSamplesPerSec = audio_->Rate();
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = static_cast<WORD>(audio_->BlockBytes());
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  return wave;
}

HRESULT RenderOutputs::OpenAudio(std::string* error) {
  WAVEFORMATEX wave = AudioFormat();
  if (!yuv_) {
    audioSource_ = new EncodedFrameSource(SoundMediaType(&wave), options_.spacing.Units(), kAudioBuffers,
                                          audio_->LargestFrameBytes(), "PCM audio");
    return S_OK;
  }
  const std::wstring path = WavePath(options_);
  // Widened before multiplying, so a long track cannot wrap around in 32 bits, and checked before
  // the narrowing cast further down. At 192000 bytes a second, 4 GiB is reached after about 6.2
  // hours.
  const unsigned long long bytes =
      static_cast<unsigned long long>(audio_->Shape().samples) * audio_->BlockBytes();
  if (bytes > kLargestWaveDataBytes) {
    *error = "the audio '" + Utf8(path) + "' would be more than the 4 GiB a WAV file holds: shorten the show";
    return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  }
  RemoveStalePartials(FolderPrefix(path));
  waveFile_ = std::make_unique<PendingFile>(path);
  wave_ = std::make_unique<WaveFile>();
  const HRESULT result = wave_->Open(waveFile_->TemporaryPath(), audio_->Rate(), audio_->Channels(),
                                     static_cast<std::uint32_t>(bytes));
  if (FAILED(result)) *error = CannotWrite(path, result);
  return result;
}

// A file being written stays writable after its folder is deleted, on Linux under Wine
// too: only a look at the temporaries finds that the run writes into nothing.
HRESULT RenderOutputs::CheckStillThere() {
  constexpr unsigned long long kLookInterval = 250;  // milliseconds
  const unsigned long long now = GetTickCount64();
  // Zero means no look yet, so the first frame always checks. With frames 33 ms apart, the next
  // look comes at the eighth frame after it (264 ms).
  if (lastLook_ != 0 && now - lastLook_ < kLookInterval) return S_OK;
  lastLook_ = now;
  // A null pointer marks an output not in use and is skipped, so the path beside it is then not
  // read.
  const struct {
    const std::wstring* temporary;
    const std::wstring& output;
  } pending[] = {{avi_ ? &avi_->TemporaryPath() : nullptr, options_.outPath},
                 {yuvFile_ ? &yuvFile_->TemporaryPath() : nullptr, options_.outPath},
                 {waveFile_ ? &waveFile_->TemporaryPath() : nullptr,
                  waveFile_ ? waveFile_->FinalPath() : options_.outPath},
                 {sheetFile_ ? &sheetFile_->TemporaryPath() : nullptr, options_.sheetPath},
                 {frames_ ? &frames_->TemporaryPath() : nullptr, options_.framesDirectory}};
  for (const auto& entry : pending) {
    if (entry.temporary == nullptr || GetFileAttributesW(entry.temporary->c_str()) != INVALID_FILE_ATTRIBUTES)
      continue;
    vanished_ = entry.output;
    return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  }
  return S_OK;
}

// The first failure returns at once, and the outputs after it miss this frame. They then no longer
// agree, so Commit must not follow.
HRESULT RenderOutputs::TakeFrame(int index, long long mediaStart, const std::uint8_t* frame) {
  HRESULT checked = CheckStillThere();
  if (FAILED(checked)) return checked;
  if (sheet_) sheet_->Add(index, mediaStart, frame);
  if (yuv_) {
    const HRESULT written = yuv_->Write(frame);
    if (FAILED(written)) return written;
  }
  if (encoded_ != nullptr || aviWriter_) {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // encodedFrame_ is one buffer reused for every frame, so the bytes have to be handed on before
    // the next call.
    HRESULT result = EncodeVideoFrame(*options_.codec, factory_, frame, options_.format, options_.quality,
                                      &encodedFrame_, &bytes, &size);
    if (SUCCEEDED(result))
      result = aviWriter_ ? aviWriter_->WriteFrame(bytes, size) : encoded_->Deliver(index, bytes, size);
    if (FAILED(result)) return result;
  }
  if (audio_) {
    // The frame's samples right after it: the mux interleaves them as they come.
    const std::uint8_t* samples = nullptr;
    std::size_t size = 0;
    HRESULT result = audio_->Frame(index, &samples, &size);
    // A frame may have no samples, and then nothing is sent. Otherwise exactly one of the three
    // targets exists, because audio_ implies an --out path and Open set up the target that goes
    // with it.
    if (SUCCEEDED(result) && size != 0)
      result = aviWriter_                ? aviWriter_->WriteSamples(samples, size)
               : audioSource_ != nullptr ? audioSource_->Deliver(index, samples, size)
                                         : wave_->Write(samples, size);
    if (FAILED(result)) return result;
  }
  if (!frames_) return S_OK;
  // The files already bear their final names inside the temporary folder, so Commit only has to
  // move them.
  return WritePng(factory_, FramePath(frames_->TemporaryPath(), index),
                  BitmapFromFrame(frame, options_.format));
}

HRESULT RenderOutputs::Commit(std::string* error) {
  // Everything that can fail for want of space or a codec comes first; the moves last.
  HRESULT result = S_OK;
  if (aviSink_ != nullptr) {
    // The stream is closed even after a failed write, since the file must not stay open. The
    // earlier failure is the one reported, being nearer the cause than what Close returns.
    result = aviSink_->Stream().FirstFailure();
    const HRESULT closed = aviSink_->Stream().Close();
    if (SUCCEEDED(result)) result = closed;
    if (FAILED(result)) {
      *error = CannotWrite(options_.outPath, result);
      return result;
    }
  }
  if (aviWriter_ && FAILED(result = aviWriter_->Close())) {
    *error = WriteFailure(options_.outPath, result);
    return result;
  }
  if (yuv_ && FAILED(result = yuv_->Close())) {
    *error = CannotWrite(options_.outPath, result);
    return result;
  }
  if (wave_ && FAILED(result = wave_->Close())) {
    *error = CannotWrite(waveFile_->FinalPath(), result);
    return result;
  }
  // sheet_ comes from the constructor and sheetFile_ from Open, both on the same condition, so
  // this relies on Open having succeeded.
  if (sheet_ && FAILED(result = WritePng(factory_, sheetFile_->TemporaryPath(), sheet_->Compose()))) {
    *error = CannotWrite(options_.sheetPath, result);
    return result;
  }
  // The frames first: another run may have filled their folder meanwhile, and they can
  // be taken back if a file after them cannot be put in place.
  CommitLock lock;
  // Taken only after the slow work of closing and composing, so other runs wait just for the
  // moves. It is held until this function returns, which covers the undo as well.
  if (FAILED(result = lock.Result())) {
    *error = "another molvane-render is putting its outputs in place: " + DescribeResult(result);
    return result;
  }
  if (frames_) {
    std::size_t held = 0;
    // held is nonzero only when frame files were found and may not be replaced, which tells that
    // refusal from a failed move. On failure the folder has already undone its own moves.
    if (FAILED(result = frames_->Commit(options_.overwrite, &held))) {
      *error = held != 0 ? AlreadyHoldsFrames(options_.framesDirectory, held)
                         : CannotWrite(options_.framesDirectory, result);
      return result;
    }
  }
  for (PendingFile* file : {avi_.get(), yuvFile_.get(), waveFile_.get(), sheetFile_.get()}) {
    if (file != nullptr && FAILED(result = file->Commit())) {
      // Moves the new frames back out and the ones they replaced back in. This works only because
      // Finish has not run yet.
      if (frames_) frames_->Undo();
      *error = CannotWrite(file->FinalPath(), result);
      return result;
    }
  }
  // The point of no return for the frames: it deletes the replaced ones kept aside, so it has to
  // wait until every other file is in place.
  if (frames_) frames_->Finish();
  return S_OK;
}

}  // namespace molvane::render
