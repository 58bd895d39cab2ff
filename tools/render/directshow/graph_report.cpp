/*
 * Walks a filter graph and turns it into indented text: DescribeGraph goes through the filters,
 * DescribePin through each one's pins, and the other helpers name types, peers and allocators. It
 * only queries. Most failures become a placeholder or a shorter report, so a partly built graph
 * can be described too. Structures filled by DirectShow carry counted raw pointers, which are
 * released by hand, while ComPtr looks after the rest.
 */
#include "graph_report.h"

#include <wrl/client.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

struct NamedGuid {
  const GUID* guid;
  const char* name;
};

const NamedGuid kNames[] = {
    {&MEDIATYPE_Video, "Video"},      {&MEDIATYPE_Stream, "Stream"},  {&MEDIATYPE_Audio, "Audio"},
    {&MEDIASUBTYPE_RGB24, "RGB24"},   {&MEDIASUBTYPE_RGB32, "RGB32"}, {&MEDIASUBTYPE_Avi, "Avi"},
    {&FORMAT_VideoInfo, "VideoInfo"}, {&FORMAT_None, "None"},         {&GUID_NULL, "null"},
};

// Falls back to the GUID's own text for one not in the table. That text is 38 characters with
// braces and hyphens, so 40 leaves room for the terminator.
std::string GuidName(const GUID& guid) {
  for (const NamedGuid& entry : kNames) {
    if (*entry.guid == guid) return entry.name;
  }
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return Utf8(text);
}

// Cuts the result at 255 characters, so it is used for numbers and short fixed words; names of
// unknown length are joined as strings instead.
std::string Format(const char* pattern, ...) {
  char text[256];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

// Gives the filter and pin names as "filter"."pin", with ? for what cannot be read. QueryPinInfo
// adds a reference to the filter and QueryFilterInfo one to the graph; both are released here.
std::string PinLabel(IPin* pin) {
  PIN_INFO info = {};
  if (FAILED(pin->QueryPinInfo(&info))) return "?";
  std::string filterName = "?";
  if (info.pFilter != nullptr) {
    FILTER_INFO filterInfo = {};
    if (SUCCEEDED(info.pFilter->QueryFilterInfo(&filterInfo))) {
      filterName = Utf8(filterInfo.achName);
      if (filterInfo.pGraph != nullptr) filterInfo.pGraph->Release();
    }
    info.pFilter->Release();
  }
  return "\"" + filterName + "\".\"" + Utf8(info.achName) + "\"";
}

// Reports the allocator the input pin itself offers, which need not be the one the connection
// uses. The file sink's pin offers none, so its line gives that error instead.
std::string DescribeAllocator(IPin* input) {
  ComPtr<IMemInputPin> memoryPin;
  if (FAILED(input->QueryInterface(IID_IMemInputPin, &memoryPin))) return "no IMemInputPin";
  ComPtr<IMemAllocator> allocator;
  HRESULT result = memoryPin->GetAllocator(&allocator);
  if (FAILED(result)) return "no allocator of its own (" + DescribeResult(result) + ")";
  ALLOCATOR_PROPERTIES properties = {};
  result = allocator->GetProperties(&properties);
  if (FAILED(result)) return "properties unknown (" + DescribeResult(result) + ")";
  return Format("%ld buffer(s) of %ld bytes, alignment %ld, prefix %ld", properties.cBuffers,
                properties.cbBuffer, properties.cbAlign, properties.cbPrefix);
}

void DescribePin(IPin* pin, std::string* out) {
  PIN_INFO info = {};
  if (FAILED(pin->QueryPinInfo(&info))) return;
  // Only the name and direction are needed, and both are copied into info, so the filter can be
  // released at once.
  if (info.pFilter != nullptr) info.pFilter->Release();
  const bool output = info.dir == PINDIR_OUTPUT;
  *out += "    pin \"" + Utf8(info.achName) + "\" (" + (output ? "output" : "input") + ")";
  ComPtr<IPin> peer;
  if (FAILED(pin->ConnectedTo(&peer))) {
    *out += ": not connected\n";
    return;
  }
  *out += (output ? " -> " : " <- ") + PinLabel(peer.Get()) + "\n";
  if (!output) return;  // each connection is described once, at its output end
  AM_MEDIA_TYPE type = {};
  if (SUCCEEDED(pin->ConnectionMediaType(&type))) {
    *out += "      media type: " + DescribeMediaType(type) + "\n";
    // The format block and pUnk belong to the caller of ConnectionMediaType, so they are freed
    // once the text is built.
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk != nullptr) type.pUnk->Release();
  }
  *out += "      allocator at the input pin: " + DescribeAllocator(peer.Get()) + "\n";
}

}  // namespace

std::string DescribeMediaType(const AM_MEDIA_TYPE& type) {
  std::string text =
      GuidName(type.majortype) + " / " + GuidName(type.subtype) + " / " + GuidName(type.formattype);
  // The block is read as a VIDEOINFOHEADER only when the format type says so and it is long enough
  // to hold one.
  if (type.formattype == FORMAT_VideoInfo && type.pbFormat != nullptr &&
      type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    const VIDEOINFOHEADER* video = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // AvgTimePerFrame counts units of 100 ns, 10000 to a millisecond: 333667 prints as 33.367 ms.
    text += Format(", %ld x %ld, %u bits, %lu bytes an image, %.3f ms a frame", video->bmiHeader.biWidth,
                   video->bmiHeader.biHeight, video->bmiHeader.biBitCount, video->bmiHeader.biSizeImage,
                   video->AvgTimePerFrame / 10000.0);
  }
  text += Format(", sample size %lu%s", type.lSampleSize, type.bFixedSizeSamples ? " (fixed)" : "");
  return text;
}

std::string DescribeGraph(IFilterGraph* graph) {
  std::string out = "graph:\n";
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(&filters))) return out;
  // The graph lists filters in the reverse order of adding; show them in the order they were added.
  std::vector<ComPtr<IBaseFilter>> list;
  // Taking the address of a ComPtr releases what it held, so each Next call starts from an empty
  // pointer while the list keeps its own reference.
  for (ComPtr<IBaseFilter> filter; filters->Next(1, &filter, nullptr) == S_OK;)
    list.insert(list.begin(), filter);
  for (const ComPtr<IBaseFilter>& filter : list) {
    FILTER_INFO info = {};
    // The result needs no check: info starts zeroed, so a failure shows an empty name. In the same
    // way an unread class id shows as null.
    filter->QueryFilterInfo(&info);
    if (info.pGraph != nullptr) info.pGraph->Release();
    CLSID classId = GUID_NULL;
    filter->GetClassID(&classId);
    out += "  filter \"" + Utf8(info.achName) + "\" " + GuidName(classId) + "\n";
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) continue;
    for (ComPtr<IPin> pin; pins->Next(1, &pin, nullptr) == S_OK;) DescribePin(pin.Get(), &out);
  }
  return out;
}

}  // namespace molvane::render
