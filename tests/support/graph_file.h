// A graph saved to a file and built again from it, as a graph editor does: a
// compound file (StgCreateDocfile) with the list of filters (class, name), the
// connections (pins by Id, with their media types), and one stream for each filter
// that answers IPersistStream, holding what its Save wrote. Loading creates every
// filter by its class, has each load its own stream, adds it and connects the pins.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>
#include <vector>

#include "com_support.h"

namespace molvane::testing {
namespace graph_file {

// Save and load must agree on this name: the index is the filter's position in the Filters stream,
// so the third filter's settings lie in "Filter2".
inline std::wstring FilterStreamName(size_t index) { return L"Filter" + std::to_wstring(index); }

// Little pieces of a stream, raw: the file is read back on the same machine.
template <typename Value>
HRESULT Put(IStream* stream, const Value& value) {
  ULONG written = 0;
  const HRESULT result = stream->Write(&value, sizeof value, &written);
  // A call that succeeds but writes too little still counts as a failure, so S_OK means the whole
  // value is in the stream.
  return FAILED(result) ? result : written == sizeof value ? S_OK : STG_E_MEDIUMFULL;
}
// Reads back what Put wrote. Nothing in the stream marks types or fields, so every Get must match
// its Put in order and in size.
template <typename Value>
HRESULT Get(IStream* stream, Value* value) {
  ULONG read = 0;
  const HRESULT result = stream->Read(value, sizeof *value, &read);
  // Read can report success at the end of a stream with fewer bytes than asked for, so the count
  // decides.
  return FAILED(result) ? result : read == sizeof *value ? S_OK : STG_E_READFAULT;
}
// A block is its length as a ULONG, then the bytes. With a count of 0 only the length is written,
// so bytes may then be null.
inline HRESULT PutBytes(IStream* stream, const void* bytes, ULONG count) {
  HRESULT result = Put(stream, count);
  ULONG written = 0;
  if (SUCCEEDED(result) && count) result = stream->Write(bytes, count, &written);
  return FAILED(result) ? result : !count || written == count ? S_OK : STG_E_MEDIUMFULL;
}
inline HRESULT GetBytes(IStream* stream, std::vector<BYTE>* bytes) {
  ULONG count = 0, read = 0;
  HRESULT result = Get(stream, &count);
  if (FAILED(result)) return result;
  // The buffer takes the saved length before the read, and an empty block leaves the vector empty
  // without touching the stream again.
  bytes->assign(count, 0);
  if (count) result = stream->Read(bytes->data(), count, &read);
  return FAILED(result) ? result : !count || read == count ? S_OK : STG_E_READFAULT;
}
inline HRESULT PutText(IStream* stream, const wchar_t* text) {
  // The terminator is not stored, the byte length stands in for it: "Source" is saved as the
  // number 12 and 12 bytes.
  return PutBytes(stream, text, static_cast<ULONG>(wcslen(text) * sizeof(wchar_t)));
}
inline HRESULT GetText(IStream* stream, std::wstring* text) {
  std::vector<BYTE> bytes;
  const HRESULT result = GetBytes(stream, &bytes);
  // Turns bytes back into characters, 12 bytes into 6. When not even the length could be read,
  // bytes is empty and so is the text.
  text->assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  return result;
}

// Saves the fields one by one because the structure holds pointers, which mean nothing in a file.
// The format block goes in by content, and pUnk is left out. GetType reads in this same order, so
// change the two together.
inline HRESULT PutType(IStream* stream, const AM_MEDIA_TYPE& type) {
  HRESULT result = Put(stream, type.majortype);
  if (SUCCEEDED(result)) result = Put(stream, type.subtype);
  if (SUCCEEDED(result)) result = Put(stream, type.bFixedSizeSamples);
  if (SUCCEEDED(result)) result = Put(stream, type.bTemporalCompression);
  if (SUCCEEDED(result)) result = Put(stream, type.lSampleSize);
  if (SUCCEEDED(result)) result = Put(stream, type.formattype);
  // A null format block is written as length 0 whatever cbFormat says, so PutBytes never reads
  // through a null pointer.
  if (SUCCEEDED(result)) result = PutBytes(stream, type.pbFormat, type.pbFormat ? type.cbFormat : 0);
  return result;
}
// The type's format block points into `format`, which must outlive it.
inline HRESULT GetType(IStream* stream, AM_MEDIA_TYPE* type, std::vector<BYTE>* format) {
  *type = AM_MEDIA_TYPE{};
  HRESULT result = Get(stream, &type->majortype);
  if (SUCCEEDED(result)) result = Get(stream, &type->subtype);
  if (SUCCEEDED(result)) result = Get(stream, &type->bFixedSizeSamples);
  if (SUCCEEDED(result)) result = Get(stream, &type->bTemporalCompression);
  if (SUCCEEDED(result)) result = Get(stream, &type->lSampleSize);
  if (SUCCEEDED(result)) result = Get(stream, &type->formattype);
  if (SUCCEEDED(result)) result = GetBytes(stream, format);
  // Both fields come from the vector and not from the file, so length and pointer agree. An empty
  // block gives 0 and nullptr.
  type->cbFormat = static_cast<ULONG>(format->size());
  type->pbFormat = format->empty() ? nullptr : format->data();
  return result;
}

// The filters of a graph, in the graph's order, with the identity of each.
inline std::vector<ComPtr<IBaseFilter>> FiltersOf(IFilterGraph* graph) {
  std::vector<ComPtr<IBaseFilter>> filters;
  ComPtr<IEnumFilters> listed;
  if (FAILED(graph->EnumFilters(&listed))) return filters;
  // One pointer serves the whole loop: push_back takes its own reference, and `&filter` drops the
  // enumerator's before the next filter arrives.
  ComPtr<IBaseFilter> filter;
  while (listed->Next(1, &filter, nullptr) == S_OK) filters.push_back(filter);
  return filters;
}

// The position of a filter in the list, or filters.size() when it is not there. COM promises equal
// pointers for one object only for IUnknown, so both sides are asked for that before they are
// compared.
inline size_t IndexOf(const std::vector<ComPtr<IBaseFilter>>& filters, IBaseFilter* filter) {
  ComPtr<IUnknown> identity, other;
  filter->QueryInterface(IID_IUnknown, &identity);
  for (size_t index = 0; index < filters.size(); ++index) {
    filters[index]->QueryInterface(IID_IUnknown, &other);
    if (other.Get() == identity.Get()) return index;
  }
  return filters.size();
}

// What a connection type owns, as a client frees it.
inline void FreeConnectionType(AM_MEDIA_TYPE& type) {
  // pbFormat may be null here, which CoTaskMemFree accepts. Clearing the structure afterwards
  // makes a second call harmless.
  CoTaskMemFree(type.pbFormat);
  if (type.pUnk) type.pUnk->Release();
  type = AM_MEDIA_TYPE{};
}

// One connection as the file lists it: from and to are positions in the filter list, the pins are
// named by their Ids. The type is a plain structure without a destructor, so copies share its
// format block and exactly one of them may be freed.
struct SavedConnection {
  ULONG from, to;
  std::wstring fromPin, toPin;
  AM_MEDIA_TYPE type;
};

// Every connection from an output pin of the graph, with its type (which the caller frees).
inline HRESULT ConnectionsOf(const std::vector<ComPtr<IBaseFilter>>& filters,
                             std::vector<SavedConnection>* out) {
  for (size_t index = 0; index < filters.size(); ++index) {
    ComPtr<IEnumPins> pins;
    ComPtr<IPin> pin;
    if (FAILED(filters[index]->EnumPins(&pins))) return E_FAIL;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      PIN_DIRECTION direction;
      ComPtr<IPin> peer;
      // Starting from output pins alone lists each connection once, though both of its pins report
      // it. Unconnected pins drop out here too.
      if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT ||
          pin->ConnectedTo(&peer) != S_OK)
        continue;
      PIN_INFO peerInfo = {};
      peer->QueryPinInfo(&peerInfo);
      ComPtr<IBaseFilter> peerFilter;
      // QueryPinInfo hands out a reference on the filter. Attach takes it over without adding
      // another, so it is released at the end of the pass.
      peerFilter.Attach(peerInfo.pFilter);
      SavedConnection connection = {
          static_cast<ULONG>(index), static_cast<ULONG>(IndexOf(filters, peerFilter.Get())), {}, {}, {}};
      LPWSTR id = nullptr;
      if (SUCCEEDED(pin->QueryId(&id))) connection.fromPin = id;
      CoTaskMemFree(id);
      // Back to null, so that a failing second QueryId does not lead to the first string being
      // freed twice.
      id = nullptr;
      if (SUCCEEDED(peer->QueryId(&id))) connection.toPin = id;
      CoTaskMemFree(id);
      if (FAILED(pin->ConnectionMediaType(&connection.type))) return E_FAIL;
      // The copy in the list now owns the format block. On a later failure the entries made so far
      // stay in out, and the caller frees them as well.
      out->push_back(connection);
    }
  }
  return S_OK;
}

}  // namespace graph_file

// Writes the graph's filters, their settings and their connections to a new file.
inline HRESULT SaveGraphFile(IFilterGraph* graph, const std::wstring& path) {
  using namespace graph_file;
  // The storage is declared before its streams, so that they are released first.
  ComPtr<IStorage> storage;
  ComPtr<IStream> list, links;
  HRESULT result =
      StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
  if (SUCCEEDED(result)) {
    result = storage->CreateStream(L"Filters", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &list);
  }
  if (SUCCEEDED(result)) {
    result =
        storage->CreateStream(L"Connections", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &links);
  }
  if (FAILED(result)) return result;

  const std::vector<ComPtr<IBaseFilter>> filters = FiltersOf(graph);
  result = Put(list.Get(), static_cast<ULONG>(filters.size()));
  for (size_t index = 0; index < filters.size() && SUCCEEDED(result); ++index) {
    CLSID clsid = {};
    FILTER_INFO info = {};
    result = filters[index]->GetClassID(&clsid);
    if (SUCCEEDED(result)) result = filters[index]->QueryFilterInfo(&info);
    if (FAILED(result)) break;
    // QueryFilterInfo adds a reference to the graph it reports. Kept, it would hold the graph
    // alive after its owner let go.
    if (info.pGraph) info.pGraph->Release();
    ComPtr<IPersistStream> persist;
    const ULONG persisted = SUCCEEDED(filters[index]->QueryInterface(IID_IPersistStream, &persist)) ? 1 : 0;
    result = Put(list.Get(), clsid);
    if (SUCCEEDED(result)) result = PutText(list.Get(), info.achName);
    if (SUCCEEDED(result)) result = Put(list.Get(), persisted);
    // The flag is already in the list, so loading knows not to look for a settings stream. After a
    // failure, continue reaches the loop's condition, which ends the loop.
    if (FAILED(result) || !persisted) continue;
    ComPtr<IStream> settings;
    result = storage->CreateStream(FilterStreamName(index).c_str(),
                                   STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &settings);
    if (SUCCEEDED(result)) result = persist->Save(settings.Get(), TRUE);
  }
  std::vector<SavedConnection> connections;
  if (SUCCEEDED(result)) result = ConnectionsOf(filters, &connections);
  if (SUCCEEDED(result)) result = Put(links.Get(), static_cast<ULONG>(connections.size()));
  for (const SavedConnection& connection : connections) {
    if (SUCCEEDED(result)) result = Put(links.Get(), connection.from);
    if (SUCCEEDED(result)) result = PutText(links.Get(), connection.fromPin.c_str());
    if (SUCCEEDED(result)) result = Put(links.Get(), connection.to);
    if (SUCCEEDED(result)) result = PutText(links.Get(), connection.toPin.c_str());
    if (SUCCEEDED(result)) result = PutType(links.Get(), connection.type);
  }
  // Runs whether or not the writing succeeded, which is why the loop above skips its steps on
  // failure instead of returning.
  for (SavedConnection& connection : connections) FreeConnectionType(connection.type);
  if (SUCCEEDED(result)) result = storage->Commit(STGC_DEFAULT);
  return result;
}

// Builds the saved graph into an empty one: S_OK, or the first failure.
inline HRESULT LoadGraphFile(IFilterGraph* graph, const std::wstring& path) {
  using namespace graph_file;
  ComPtr<IStorage> storage;
  ComPtr<IStream> list, links;
  HRESULT result =
      StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage);
  if (SUCCEEDED(result))
    result = storage->OpenStream(L"Filters", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &list);
  if (SUCCEEDED(result)) {
    result = storage->OpenStream(L"Connections", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &links);
  }
  ULONG count = 0;
  if (SUCCEEDED(result)) result = Get(list.Get(), &count);
  std::vector<ComPtr<IBaseFilter>> filters;
  for (ULONG index = 0; index < count && SUCCEEDED(result); ++index) {
    CLSID clsid = {};
    std::wstring name;
    ULONG persisted = 0;
    result = Get(list.Get(), &clsid);
    if (SUCCEEDED(result)) result = GetText(list.Get(), &name);
    if (SUCCEEDED(result)) result = Get(list.Get(), &persisted);
    ComPtr<IBaseFilter> filter;
    if (SUCCEEDED(result)) result = CreateInstance(clsid, IID_IBaseFilter, filter);
    // Settings are loaded before the filter joins the graph and before its pins are looked up, so
    // both see the filter as it was saved.
    if (SUCCEEDED(result) && persisted) {
      ComPtr<IStream> settings;
      ComPtr<IPersistStream> persist;
      result = storage->OpenStream(FilterStreamName(index).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                   0, &settings);
      if (SUCCEEDED(result)) result = filter->QueryInterface(IID_IPersistStream, &persist);
      if (SUCCEEDED(result)) result = persist->Load(settings.Get());
    }
    if (SUCCEEDED(result)) result = graph->AddFilter(filter.Get(), name.c_str());
    // Kept in file order, because the connections refer to filters by this position.
    filters.push_back(filter);
  }
  if (SUCCEEDED(result)) result = Get(links.Get(), &count);
  // A connection waiting to be made. type.pbFormat points into format, so the two have to stay
  // together until the pins are joined.
  struct Pending {
    ComPtr<IPin> output, input;
    AM_MEDIA_TYPE type;
    std::vector<BYTE> format;
  };
  std::vector<Pending> pending(count);
  for (Pending& link : pending) {
    SavedConnection connection = {};
    if (SUCCEEDED(result)) result = Get(links.Get(), &connection.from);
    if (SUCCEEDED(result)) result = GetText(links.Get(), &connection.fromPin);
    if (SUCCEEDED(result)) result = Get(links.Get(), &connection.to);
    if (SUCCEEDED(result)) result = GetText(links.Get(), &connection.toPin);
    if (SUCCEEDED(result)) result = GetType(links.Get(), &link.type, &link.format);
    // Checked before the indexes are used. It also catches the "not found" value of IndexOf: with
    // 3 filters that is 3, and 3 >= 3 fails.
    if (SUCCEEDED(result) && (connection.from >= filters.size() || connection.to >= filters.size())) {
      result = VFW_E_NOT_FOUND;
    }
    if (SUCCEEDED(result))
      result = filters[connection.from]->FindPin(connection.fromPin.c_str(), &link.output);
    if (SUCCEEDED(result)) result = filters[connection.to]->FindPin(connection.toPin.c_str(), &link.input);
  }
  // Upstream first, whatever order the file lists them in: a filter such as the
  // Sample Grabber connects its output only once its input is connected.
  while (SUCCEEDED(result) && !pending.empty()) {
    HRESULT failure = S_OK;
    const size_t before = pending.size();
    for (size_t index = 0; index < pending.size();) {
      const HRESULT connected =
          graph->ConnectDirect(pending[index].output.Get(), pending[index].input.Get(), &pending[index].type);
      if (SUCCEEDED(connected)) {
        // Erasing moves the later entries down. A moved vector keeps its buffer, so their pbFormat
        // pointers stay valid. The index stays put, since the next entry now stands there.
        pending.erase(pending.begin() + index);
      } else {
        failure = connected;
        ++index;
      }
    }
    // Each pass must connect something, or the last failure becomes the result and ends the loop.
    // If grabber to renderer is listed before source to grabber, the first pass may fail on the
    // former and connect the latter, going from 2 to 1, and the second pass tries the one left.
    if (pending.size() == before) result = failure;
  }
  return result;
}

}  // namespace molvane::testing
