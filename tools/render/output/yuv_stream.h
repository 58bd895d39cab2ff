// The video as a YUV4MPEG2 stream (yuv_conversion.h, y4m_header.h), into a file or onto
// standard output: the header, then each frame's mark and planes, written as they come.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "yuv_conversion.h"

namespace molvane::render {

// --out - : the stream onto standard output.
constexpr const wchar_t kStandardOutputPath[] = L"-";

class YuvStream {
 public:
  YuvStream() = default;
  ~YuvStream();
  YuvStream(const YuvStream&) = delete;
  YuvStream& operator=(const YuvStream&) = delete;

  // path: the file to create, or empty for standard output (written as it is: binary).
  // Frames of the format, one interval (100 ns units) apart.
  HRESULT Open(const std::wstring& path, const FrameFormat& format, long long interval);
  // One frame of the format, the header before the first.
  HRESULT Write(const std::uint8_t* frame);
  // Closes the file (standard output stays open); the first failure of any write or of the close.
  HRESULT Close();

 private:
  HRESULT WriteAll(const void* bytes, std::size_t size);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool ownsHandle_ = false;
  FrameFormat format_;
  yuv::Matrix matrix_ = yuv::Matrix::Bt601;
  std::string header_;               // written before the first frame, then emptied
  std::vector<std::uint8_t> frame_;  // the frame's mark and planes, reserved once
  HRESULT failure_ = S_OK;
};

}  // namespace molvane::render
