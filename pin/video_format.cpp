#include "video_format.h"

#include <cstring>

namespace molvane {

void FillOfferedVideoInfo(VIDEOINFO* format, LONG width, LONG height, REFERENCE_TIME averageTimePerFrame) {
  std::memset(format, 0, sizeof(VIDEOINFO));
  SetRectEmpty(&format->rcSource);
  SetRectEmpty(&format->rcTarget);
  format->AvgTimePerFrame = averageTimePerFrame;
  BITMAPINFOHEADER& header = format->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rows of 960 bytes are already a multiple of four: no alignment term.
  header.biSizeImage = static_cast<DWORD>(width * height * 3);
}

const VIDEOINFOHEADER* VideoInfoHeaderOf(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

HRESULT CheckProposedType(const AM_MEDIA_TYPE& proposal, LONG width, LONG height) {
  if (proposal.majortype != MEDIATYPE_Video) return E_INVALIDARG;
  if (!proposal.bFixedSizeSamples) return E_INVALIDARG;
  if (proposal.subtype != MEDIASUBTYPE_RGB24) return E_INVALIDARG;
  // Only a VIDEOINFOHEADER block puts the bitmap header where it is read below.
  if (proposal.formattype != FORMAT_VideoInfo) return E_INVALIDARG;
  const VIDEOINFOHEADER* format = VideoInfoHeaderOf(proposal);
  if (!format) return E_INVALIDARG;
  if (format->bmiHeader.biCompression != BI_RGB) return E_INVALIDARG;  // the frames are plain RGB
  if (format->bmiHeader.biWidth != width) return E_INVALIDARG;
  if (format->bmiHeader.biHeight != height) return E_INVALIDARG;  // top-down (-240) is refused too
  return S_OK;
}

}  // namespace molvane
