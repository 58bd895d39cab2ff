// The video's codings, one row each: everything the tool does differently for one is in
// its row, from the name --codec takes to the encoder of its frames.
#pragma once

#include <dshow.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace molvane::render {

// The most bytes one frame of the format takes in the stream.
using LargestFrame = long(const FrameFormat& format);
// A frame into the bytes of the stream (quality: 1 to 100).
using FrameEncoder = HRESULT(IWICImagingFactory* factory, const std::uint8_t* frame,
                             const FrameFormat& format, int quality, std::vector<std::uint8_t>* bytes);

struct VideoCodec {
  const char* name;         // as --codec takes it
  const char* displayName;  // as the summary and messages name it
  // The stream's media subtype, biCompression (a FOURCC, or BI_RGB) and biBitCount; a
  // null subtype and a bit count of 0: the frames' own.
  const GUID* subtype;
  DWORD compression;
  int bitCount;
  bool fixedSize;  // every sample a whole frame, FrameBytes() of the format
  LargestFrame* largestFrame;
  FrameEncoder* encode;  // null: the frame passes as it is
};

extern const VideoCodec& kMotionJpeg;    // the default
extern const VideoCodec& kUncompressed;  // the frames in the filter's own format

// The codec --codec names, or null; and every codec's name, in the table's order.
const VideoCodec* VideoCodecNamed(const std::wstring& name);
std::vector<std::string> VideoCodecNames();

// The stream's media type for frames of the format at the interval, its format block in *format.
AM_MEDIA_TYPE VideoMediaType(const VideoCodec& codec, const FrameFormat& format, REFERENCE_TIME interval,
                             VIDEOINFOHEADER* header);

// One frame as the stream takes it: encoded into *buffer, or the frame itself; *bytes and
// *size point at the result.
HRESULT EncodeVideoFrame(const VideoCodec& codec, IWICImagingFactory* factory, const std::uint8_t* frame,
                         const FrameFormat& format, int quality, std::vector<std::uint8_t>* buffer,
                         const std::uint8_t** bytes, std::size_t* size);

// "Motion-JPEG, quality 90", "uncompressed RGB32".
std::string DescribeCoding(const VideoCodec& codec, const FrameFormat& format, int quality);

}  // namespace molvane::render
