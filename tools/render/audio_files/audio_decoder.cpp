/*
 * Decodes a sound file to 16-bit PCM through Media Foundation, whose entry points are looked up at
 * run time. Open checks the path and calls Start, which sets up the reader, fixes the output
 * format and decodes one buffer as a trial. Read then copies out of pending_ and calls Decode for
 * the next buffer whenever it runs dry. The trial buffer stays in pending_, so the first Read
 * begins with it and no sound is lost.
 */
#include "audio_decoder.h"

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>

#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

constexpr DWORD kAudioStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
constexpr UINT32 kBitsPerSample = 16;

// Media Foundation's functions, loaded only when a track is decoded: a run without one loads
// no more libraries than before. Left loaded once loaded, for threads of theirs that may remain.
struct MediaFoundation {
  decltype(&MFStartup) startup = nullptr;
  decltype(&MFShutdown) shutdown = nullptr;
  decltype(&MFCreateMediaType) createMediaType = nullptr;
  decltype(&MFCreateSourceReaderFromURL) createReader = nullptr;
};

// A library that did not load gives a null function, so the caller needs no separate test for it.
// Function is deduced from the pointer to fill.
template <typename Function>
bool Find(HMODULE module, const char* name, Function* function) {
  *function = module != nullptr
                  ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
  return *function != nullptr;
}

const MediaFoundation* LoadMediaFoundation() {
  // A function-local static runs its initialiser once, even with several threads calling, so a
  // failed load is remembered and not tried again.
  static const MediaFoundation loaded = [] {
    MediaFoundation functions;
    const HMODULE platform = LoadLibraryW(L"mfplat.dll"), readers = LoadLibraryW(L"mfreadwrite.dll");
    // All or nothing: if one function is missing, all the pointers are reset, and testing startup
    // alone below tells whether the whole set is there.
    if (!Find(platform, "MFStartup", &functions.startup) ||
        !Find(platform, "MFShutdown", &functions.shutdown) ||
        !Find(platform, "MFCreateMediaType", &functions.createMediaType) ||
        !Find(readers, "MFCreateSourceReaderFromURL", &functions.createReader))
      functions = MediaFoundation();
    return functions;
  }();
  return loaded.startup != nullptr ? &loaded : nullptr;
}

}  // namespace

// The order matters: the source is shut down through the reader, the reader is released, and only
// then is the platform shut down, since its objects must be gone by then. This also cleans up
// after a Start that failed halfway.
AudioDecoder::~AudioDecoder() {
  if (reader_ != nullptr) {
    // The source's own threads (under Wine, a GStreamer pipeline's) end here, not at the
    // process's exit, where they may still run while the process is taken down.
    ComPtr<IMFMediaSource> source;
    if (SUCCEEDED(reader_->GetServiceForStream(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), GUID_NULL,
                                               IID_PPV_ARGS(&source))))
      source->Shutdown();
    reader_->Release();
  }
  // started_ is set only after LoadMediaFoundation gave a table, so the pointer is not null here.
  if (started_) LoadMediaFoundation()->shutdown();
}

HRESULT AudioDecoder::Open(const std::wstring& path, std::unique_ptr<AudioDecoder>* decoder,
                           std::string* error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // Tested ahead of the decoder so that a wrong path or a folder is reported as unreadable, not as
  // a sound the system cannot decode.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const HRESULT missing = attributes == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(GetLastError())
                                                                  : HRESULT_FROM_WIN32(ERROR_DIRECTORY);
    *error = "cannot read the audio '" + Utf8(path) + "': " + DescribeResult(missing);
    return missing;
  }
  // The constructor is private, which rules out make_unique. If Start fails, this pointer destroys
  // the half-opened decoder and *decoder is left untouched.
  std::unique_ptr<AudioDecoder> opened(new AudioDecoder());
  const HRESULT result = opened->Start(path);
  if (FAILED(result)) {
    *error = "cannot decode the audio '" + Utf8(path) + "': the system decodes no sound from it (" +
             DescribeResult(result) + ")";
    return result;
  }
  *decoder = std::move(opened);
  return S_OK;
}

HRESULT AudioDecoder::Start(const std::wstring& path) {
  path_ = path;
  const MediaFoundation* functions = LoadMediaFoundation();
  if (functions == nullptr) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  HRESULT result = functions->startup(MF_VERSION, MFSTARTUP_NOSOCKET);
  if (FAILED(result)) return result;
  // Set only once startup has succeeded, so that the destructor pairs each successful startup with
  // one shutdown.
  started_ = true;
  if (FAILED(result = functions->createReader(path.c_str(), nullptr, &reader_))) return result;
  // The first sound stream alone: a video's pictures are not decoded for nothing.
  reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
  if (FAILED(result = reader_->SetStreamSelection(kAudioStream, TRUE))) return result;
  ComPtr<IMFMediaType> native;
  // The file's own rate and channel count are read first and asked for again below, so that only
  // the sample format is to be converted.
  if (FAILED(result = reader_->GetNativeMediaType(kAudioStream, 0, &native))) return result;
  UINT32 rate = 0, channels = 0;
  native->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
  native->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
  if (rate == 0 || channels == 0 || channels > 8) return MF_E_INVALIDMEDIATYPE;
  ComPtr<IMFMediaType> wanted;
  if (FAILED(result = functions->createMediaType(&wanted))) return result;
  wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
  wanted->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, kBitsPerSample);
  wanted->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
  wanted->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
  // The derived fields must agree with the ones above: stereo at 44100 Hz has blocks of 2 * 16 / 8
  // = 4 bytes and 176400 bytes a second.
  wanted->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, channels * kBitsPerSample / 8);
  wanted->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, rate * channels * kBitsPerSample / 8);
  if (FAILED(result = reader_->SetCurrentMediaType(kAudioStream, nullptr, wanted.Get()))) return result;
  // What the reader gives may differ from what was asked: only exactly that is taken.
  ComPtr<IMFMediaType> current;
  if (FAILED(result = reader_->GetCurrentMediaType(kAudioStream, &current))) return result;
  GUID subtype = GUID_NULL;
  UINT32 bits = 0;
  current->GetGUID(MF_MT_SUBTYPE, &subtype);
  current->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits);
  current->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
  current->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
  if (subtype != MFAudioFormat_PCM || bits != kBitsPerSample || rate == 0 || channels == 0 || channels > 8)
    return MF_E_INVALIDMEDIATYPE;
  rate_ = rate;
  channels_ = static_cast<std::uint16_t>(channels);
  PROPVARIANT duration;
  PropVariantInit(&duration);
  if (SUCCEEDED(reader_->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                  MF_PD_DURATION, &duration)) &&
      duration.vt == VT_UI8)
    duration_ = static_cast<long long>(duration.uhVal.QuadPart);
  PropVariantClear(&duration);
  // A file that opens but decodes to nothing is no sound either.
  bool more = false;
  if (FAILED(result = Decode(&more))) return result;
  return more ? S_OK : MF_E_INVALID_STREAM_DATA;
}

// Replaces pending_, so it must be called only when everything in it has been read. Returns at the
// first buffer that holds at least one whole sample frame.
HRESULT AudioDecoder::Decode(bool* more) {
  pending_.clear();
  pendingAt_ = 0;
  while (!ended_) {
    DWORD flags = 0;
    LONGLONG time = 0;
    ComPtr<IMFSample> sample;
    HRESULT result = reader_->ReadSample(kAudioStream, 0, nullptr, &flags, &time, &sample);
    if (FAILED(result)) return result;
    if ((flags & MF_SOURCE_READERF_ERROR) != 0) return E_FAIL;
    // Only noted here, as a sample that comes with the flag is still taken. The loop ends on its
    // next test, and later calls report the end without asking the reader again.
    if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) ended_ = true;
    // A successful read may carry no sample, as at a gap in the stream or at its end.
    if (!sample) continue;
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(result = sample->ConvertToContiguousBuffer(&buffer))) return result;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(result = buffer->Lock(&data, nullptr, &length))) return result;
    const std::size_t frameBytes = std::size_t(channels_) * sizeof(std::int16_t);
    // Rounded down to whole sample frames, so that pending_ stays a multiple of the channel count:
    // 10 bytes of stereo give 8 bytes, or 4 samples.
    const std::size_t whole = length / frameBytes * frameBytes;
    pending_.resize(whole / sizeof(std::int16_t));
    // Copied before Unlock, after which data may no longer be used.
    if (whole != 0) std::memcpy(pending_.data(), data, whole);
    buffer->Unlock();
    if (!pending_.empty()) {
      *more = true;
      return S_OK;
    }
  }
  *more = false;
  return S_OK;
}

HRESULT AudioDecoder::Read(std::size_t count, std::int16_t* samples, std::size_t* read) {
  *read = 0;
  // Joins as many decoded buffers as count needs. With 600 sample frames pending and 1000 asked
  // for, the first pass takes 600 and the next takes up to 400 from a new buffer. If decoding
  // fails midway, *read still tells how many were copied.
  while (*read < count) {
    if (pendingAt_ == pending_.size()) {
      bool more = false;
      const HRESULT result = Decode(&more);
      if (FAILED(result)) return result;
      if (!more) break;
    }
    // pendingAt_ and the size count single samples, while count and *read count sample frames.
    // Both of the former are multiples of channels_, so the division is exact.
    const std::size_t available = (pending_.size() - pendingAt_) / channels_;
    const std::size_t taken = std::min(available, count - *read);
    std::memcpy(samples + *read * channels_, pending_.data() + pendingAt_,
                taken * channels_ * sizeof(std::int16_t));
    pendingAt_ += taken * channels_;
    *read += taken;
  }
  return S_OK;
}

}  // namespace molvane::render
