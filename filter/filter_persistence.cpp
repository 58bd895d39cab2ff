#include "filter_persistence.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "allocation_failure.h"
#include "persistence_sites.h"
#include "settings_record.h"
#include "still_media_position.h"
#include "transition_filter.h"

using molvane::TransitionSettings;

namespace {

std::size_t FrameBytesOf(const TransitionSettings& settings) {
  return molvane::MakeFrameFormat(settings.width, settings.height, settings.bitCount).frameBytes;
}

// What a look at the settings in force gathers: always the record's size; its
// digest and a copy of the whole record when asked.
struct Snapshot {
  bool wantDigest;
  bool wantCopy;
  std::size_t bytes = 0;
  std::uint64_t digest = 0;
  BYTE* record = nullptr;  // std::malloc'd, `bytes` long; null when not asked or out of memory
};

void TakeSnapshot(void* context, const TransitionSettings& settings, const BYTE* from, const BYTE* to) {
  Snapshot& snapshot = *static_cast<Snapshot*>(context);
  const std::size_t frameBytes = FrameBytesOf(settings);
  const std::size_t fromBytes = from ? frameBytes : 0, toBytes = to ? frameBytes : 0;
  const molvane::RecordHeader header = molvane::EncodeRecordHeader(
      settings, static_cast<std::uint32_t>(fromBytes), static_cast<std::uint32_t>(toBytes));
  snapshot.bytes = molvane::kRecordHeaderBytes + fromBytes + toBytes;
  if (snapshot.wantDigest) {
    molvane::RecordDigest digest;
    digest.Add(header.bytes, sizeof header.bytes);
    if (from) digest.Add(from, fromBytes);
    if (to) digest.Add(to, toBytes);
    snapshot.digest = digest.Value();
  }
  if (!snapshot.wantCopy || molvane::AllocationShouldFail(molvane::kSavedRecordSite)) return;
  snapshot.record = static_cast<BYTE*>(std::malloc(snapshot.bytes));
  if (!snapshot.record) return;
  std::memcpy(snapshot.record, header.bytes, sizeof header.bytes);
  if (from) std::memcpy(snapshot.record + sizeof header.bytes, from, fromBytes);
  if (to) std::memcpy(snapshot.record + sizeof header.bytes + fromBytes, to, toBytes);
}

// The digest of a record of these settings and images.
std::uint64_t DigestOf(const TransitionSettings& settings, const BYTE* from, const BYTE* to) {
  Snapshot snapshot = {true, false};
  TakeSnapshot(&snapshot, settings, from, to);
  return snapshot.digest;
}

// Exactly `count` bytes: S_OK, the stream's own failure, or VFW_E_FILE_TOO_SHORT
// when it ends first. A stream may hand over less than asked and more later.
HRESULT ReadExactly(IStream* stream, void* into, std::size_t count) {
  auto* at = static_cast<BYTE*>(into);
  while (count > 0) {
    ULONG read = 0;
    const HRESULT result = stream->Read(at, static_cast<ULONG>(count), &read);
    if (FAILED(result)) return result;
    if (read == 0) return VFW_E_FILE_TOO_SHORT;
    if (read > count) return E_UNEXPECTED;  // a stream that claims more than it was asked for
    at += read;
    count -= read;
  }
  return S_OK;
}

// An image of the record, read into a block the stream takes over: null for an
// absent one (0 bytes).
HRESULT ReadImage(IStream* stream, std::size_t bytes, BYTE** image) {
  *image = nullptr;
  if (bytes == 0) return S_OK;
  if (molvane::AllocationShouldFail(molvane::kLoadedImageSite)) return E_OUTOFMEMORY;
  BYTE* block = static_cast<BYTE*>(std::malloc(bytes));
  if (!block) return E_OUTOFMEMORY;
  const HRESULT read = ReadExactly(stream, block, bytes);
  if (FAILED(read)) {
    std::free(block);
    return read;
  }
  *image = block;
  return S_OK;
}

HRESULT PrefixResult(molvane::RecordPrefix prefix) {
  switch (prefix) {
    case molvane::RecordPrefix::Valid:
      return S_OK;
    case molvane::RecordPrefix::WrongMagic:
      return VFW_E_INVALID_FILE_FORMAT;
    case molvane::RecordPrefix::UnknownVersion:
      break;
  }
  return VFW_E_INVALID_FILE_VERSION;
}

}  // namespace

HRESULT STDMETHODCALLTYPE FilterPersistence::QueryInterface(REFIID iid, void** object) {
  return filter->GetOwner()->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE FilterPersistence::AddRef() { return filter->GetOwner()->AddRef(); }

ULONG STDMETHODCALLTYPE FilterPersistence::Release() { return filter->GetOwner()->Release(); }

HRESULT STDMETHODCALLTYPE FilterPersistence::GetClassID(CLSID* clsid) { return filter->GetClassID(clsid); }

HRESULT STDMETHODCALLTYPE FilterPersistence::IsDirty() {
  Snapshot snapshot = {true, false};
  filter->Stream()->VisitSettings(TakeSnapshot, &snapshot);
  CAutoLock lock(&baselineLock);
  // Never saved nor loaded: compared with what a new filter would write.
  const std::uint64_t clean =
      hasBaseline ? baseline : DigestOf(TransitionStream::DefaultSettings(), nullptr, nullptr);
  return snapshot.digest == clean ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE FilterPersistence::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  Snapshot snapshot = {false, false};
  filter->Stream()->VisitSettings(TakeSnapshot, &snapshot);
  size->QuadPart = snapshot.bytes;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterPersistence::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  // A copy taken under the stream's locks and written without them: the stream
  // written to may be slow, or call the filter back.
  Snapshot snapshot = {true, true};
  filter->Stream()->VisitSettings(TakeSnapshot, &snapshot);
  if (!snapshot.record) return E_OUTOFMEMORY;
  ULONG written = 0;
  const HRESULT result = stream->Write(snapshot.record, static_cast<ULONG>(snapshot.bytes), &written);
  std::free(snapshot.record);
  if (FAILED(result)) return result;
  if (written != snapshot.bytes) return STG_E_MEDIUMFULL;
  if (clearDirty) SetBaseline(snapshot.digest);
  return S_OK;
}

HRESULT FilterPersistence::LoadAllowed() {
  if (!filter->IsStopped()) return VFW_E_NOT_STOPPED;
  if (filter->Stream()->IsConnected()) return VFW_E_ALREADY_CONNECTED;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterPersistence::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  TransitionStream* const transition = filter->Stream();
  // The worker's own thread (a grabber's callback) exists only while the filter
  // runs; a Stop in progress there would wait for this call.
  if (transition->OnWorkerThread()) return VFW_E_WRONG_STATE;
  {
    CAutoLock lock(filter->pStateLock());
    const HRESULT allowed = LoadAllowed();
    if (FAILED(allowed)) return allowed;
  }

  // The whole record, checked, before anything changes.
  // The body of the newest version is the longest: any version's fits.
  std::uint8_t prefix[molvane::kRecordPrefixBytes], body[molvane::kRecordBodyBytes];
  HRESULT result = ReadExactly(stream, prefix, sizeof prefix);
  if (FAILED(result)) return result;
  std::uint32_t version = 0;
  result = PrefixResult(molvane::CheckRecordPrefix(prefix, &version));
  if (FAILED(result)) return result;
  result = ReadExactly(stream, body, molvane::RecordBodyBytes(version));
  if (FAILED(result)) return result;
  TransitionSettings settings = {};
  std::uint32_t fromBytes = 0, toBytes = 0;
  if (!molvane::DecodeRecordBody(version, body, &settings, &fromBytes, &toBytes)) return E_INVALIDARG;
  result = TransitionStream::CheckSettings(settings);
  if (FAILED(result)) return result;
  // Each image is absent or exactly one frame of the record's own format.
  const std::size_t frameBytes = FrameBytesOf(settings);
  for (const std::uint32_t bytes : {fromBytes, toBytes}) {
    if (bytes != 0 && bytes != frameBytes) return E_INVALIDARG;
  }
  BYTE *from = nullptr, *to = nullptr;
  result = ReadImage(stream, fromBytes, &from);
  if (SUCCEEDED(result)) result = ReadImage(stream, toBytes, &to);
  if (FAILED(result)) {
    std::free(from);
    return result;
  }
  const std::uint64_t digest = DigestOf(settings, from, to);

  {
    CAutoLock lock(filter->pStateLock());
    result = LoadAllowed();  // the state may have changed while the stream was read
    if (SUCCEEDED(result)) {
      transition->ReplaceSettings(settings, from, to);
      filter->positionObject->RefreshFromStream();
    }
  }
  if (FAILED(result)) {
    std::free(from);
    std::free(to);
    return result;
  }
  SetBaseline(digest);
  return S_OK;
}

void FilterPersistence::SetBaseline(std::uint64_t digest) {
  CAutoLock lock(&baselineLock);
  baseline = digest;
  hasBaseline = true;
}
