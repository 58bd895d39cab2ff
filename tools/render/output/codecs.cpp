#include "codecs.h"

#include "jpeg_encoder.h"
#include "pixel_formats.h"
#include "text.h"

namespace molvane::render {
namespace {

constexpr DWORD kMotionJpegFourcc = MAKEFOURCC('M', 'J', 'P', 'G');
// {47504A4D-0000-0010-8000-00AA00389B71}: the FOURCC subtype of 'MJPG'.
constexpr GUID kMotionJpegSubtype = {
    kMotionJpegFourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
// The most a Motion-JPEG frame may take: the RGB24 frame (noise at quality 100 takes two
// thirds of it) and room for the headers of the smallest frames. The AVI Mux buffers 32
// frames of this size in one block and cuts a longer one short, so the bound is tight and
// a frame past it fails the run instead.
constexpr long kJpegHeaderRoom = 64 * 1024;

long WholeFrame(const FrameFormat& format) { return static_cast<long>(format.FrameBytes()); }

long LargestJpegFrame(const FrameFormat& format) {
  return static_cast<long>(3 * std::size_t(format.width) * format.height + kJpegHeaderRoom);
}

// Our own encoder: the system's takes no quality under Wine. The frame's bottom row comes
// first, so the picture's top row is its last.
void EncodeFrameJpeg(const std::uint8_t* frame, const FrameFormat& format, int quality,
                     std::vector<std::uint8_t>* bytes) {
  const JpegPixels pixels = {frame + std::size_t(format.height - 1) * format.Stride(),
                             -std::ptrdiff_t(format.Stride()), format.width, format.height,
                             format.bitCount / 8};
  EncodeJpeg(pixels, quality, bytes);
}

HRESULT EncodeMotionJpeg(IWICImagingFactory*, const std::uint8_t* frame, const FrameFormat& format,
                         int quality, std::vector<std::uint8_t>* bytes) {
  EncodeFrameJpeg(frame, format, quality, bytes);
  return S_OK;
}

const VideoCodec kCodecs[] = {
    // Encoded as 24-bit colour whatever the filter's format.
    {"mjpeg", "Motion-JPEG", &kMotionJpegSubtype, kMotionJpegFourcc, 24, false, LargestJpegFrame,
     EncodeMotionJpeg},
    {"uncompressed", "uncompressed", nullptr, BI_RGB, 0, true, WholeFrame, nullptr},
};

}  // namespace

const VideoCodec& kMotionJpeg = kCodecs[0];
const VideoCodec& kUncompressed = kCodecs[1];

const VideoCodec* VideoCodecNamed(const std::wstring& name) {
  for (const VideoCodec& codec : kCodecs) {
    if (name == Wide(codec.name)) return &codec;
  }
  return nullptr;
}

std::vector<std::string> VideoCodecNames() {
  std::vector<std::string> names;
  for (const VideoCodec& codec : kCodecs) names.push_back(codec.name);
  return names;
}

AM_MEDIA_TYPE VideoMediaType(const VideoCodec& codec, const FrameFormat& format, REFERENCE_TIME interval,
                             VIDEOINFOHEADER* header) {
  const long largestFrame = codec.largestFrame(format);
  *header = {};
  header->AvgTimePerFrame = interval;
  header->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header->bmiHeader.biWidth = format.width;
  header->bmiHeader.biHeight = format.height;
  header->bmiHeader.biPlanes = 1;
  header->bmiHeader.biBitCount = static_cast<WORD>(codec.bitCount != 0 ? codec.bitCount : format.bitCount);
  header->bmiHeader.biCompression = codec.compression;
  header->bmiHeader.biSizeImage = static_cast<DWORD>(largestFrame);
  AM_MEDIA_TYPE type = {};
  type.majortype = MEDIATYPE_Video;
  type.subtype = codec.subtype != nullptr ? *codec.subtype : *PixelFormatOf(format.bitCount).subtype;
  type.bFixedSizeSamples = codec.fixedSize ? TRUE : FALSE;
  type.lSampleSize = codec.fixedSize ? static_cast<ULONG>(largestFrame) : 0;
  type.bTemporalCompression = FALSE;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof *header;
  type.pbFormat = reinterpret_cast<BYTE*>(header);
  return type;
}

HRESULT EncodeVideoFrame(const VideoCodec& codec, IWICImagingFactory* factory, const std::uint8_t* frame,
                         const FrameFormat& format, int quality, std::vector<std::uint8_t>* buffer,
                         const std::uint8_t** bytes, std::size_t* size) {
  if (codec.encode == nullptr) {
    *bytes = frame;
    *size = format.FrameBytes();
    return S_OK;
  }
  const HRESULT result = codec.encode(factory, frame, format, quality, buffer);
  *bytes = buffer->data();
  *size = buffer->size();
  return result;
}

std::string DescribeCoding(const VideoCodec& codec, const FrameFormat& format, int quality) {
  if (codec.encode == nullptr)
    return std::string(codec.displayName) + " " + PixelFormatOf(format.bitCount).name;
  return std::string(codec.displayName) + ", quality " + std::to_string(quality);
}

}  // namespace molvane::render
