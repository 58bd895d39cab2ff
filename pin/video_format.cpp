/*
 * Builds the media type the pin offers from a frame format and an interval, and measures a
 * proposed type against the same frame format. FillOfferedType allocates the format block, has
 * FillOfferedVideoInfo fill it, then derives the subtype and sample size from the finished bitmap
 * header. CheckProposedType goes the other way and reads the block through VideoInfoHeaderOf. No
 * state is kept here, so offer and test agree only while callers pass the same frame format.
 */
#include "video_format.h"

#include <cstring>

namespace molvane {

const GUID& SubtypeOf(const FrameFormat& frame) {
  return frame.bitCount == kRgb32BitCount ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
}

void FillOfferedVideoInfo(VIDEOINFO* format, const FrameFormat& frame, REFERENCE_TIME averageTimePerFrame) {
  std::memset(format, 0, sizeof(VIDEOINFO));
  SetRectEmpty(&format->rcSource);
  SetRectEmpty(&format->rcTarget);
  format->AvgTimePerFrame = averageTimePerFrame;
  BITMAPINFOHEADER& header = format->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = frame.width;
  header.biHeight = frame.height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(frame.bitCount);
  header.biCompression = BI_RGB;
  // Padded rows included (the default's rows of 960 bytes need none).
  header.biSizeImage = static_cast<DWORD>(frame.frameBytes);
}

HRESULT FillOfferedType(CMediaType* type, const FrameFormat& frame, REFERENCE_TIME averageTimePerFrame) {
  // Allocated before the fields below are set, so a failure leaves those as they were.
  auto* format = reinterpret_cast<VIDEOINFO*>(type->AllocFormatBuffer(sizeof(VIDEOINFO)));
  if (!format) return E_OUTOFMEMORY;
  FillOfferedVideoInfo(format, frame, averageTimePerFrame);
  type->SetType(&MEDIATYPE_Video);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  // Read from the header just filled, so this must follow the fill; for BI_RGB it gives the answer
  // SubtypeOf gives.
  const GUID subtype = GetBitmapSubtype(&format->bmiHeader);
  type->SetSubtype(&subtype);
  type->SetSampleSize(format->bmiHeader.biSizeImage);
  return S_OK;
}

const VIDEOINFOHEADER* VideoInfoHeaderOf(const AM_MEDIA_TYPE& type) {
  // The block may be shorter than a VIDEOINFO, whose colour table is not needed. The format type
  // is not looked at here.
  if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

// The interval and the source and target rectangles are not compared, so a proposal may differ in
// them.
HRESULT CheckProposedType(const AM_MEDIA_TYPE& proposal, const FrameFormat& frame) {
  if (proposal.majortype != MEDIATYPE_Video) return E_INVALIDARG;
  if (!proposal.bFixedSizeSamples) return E_INVALIDARG;
  if (proposal.subtype != SubtypeOf(frame)) return E_INVALIDARG;
  // Only a VIDEOINFOHEADER block puts the bitmap header where it is read below.
  if (proposal.formattype != FORMAT_VideoInfo) return E_INVALIDARG;
  const VIDEOINFOHEADER* format = VideoInfoHeaderOf(proposal);
  if (!format) return E_INVALIDARG;
  if (format->bmiHeader.biCompression != BI_RGB) return E_INVALIDARG;  // the frames are plain RGB
  if (format->bmiHeader.biWidth != frame.width) return E_INVALIDARG;
  if (format->bmiHeader.biHeight != frame.height) return E_INVALIDARG;  // top-down is refused too
  return S_OK;
}

}  // namespace molvane
