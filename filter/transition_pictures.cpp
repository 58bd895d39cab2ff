// ITransitionPictures: picture files decoded outside every lock, then put in force under
// the state lock as one pair, at the format they were fitted to.
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "transition_filter.h"
#include "transition_stream.h"

namespace {

// Stride and frame bytes need no comparison, since MakeFrameFormat derives a format from these
// three values alone.
bool SameFormat(const molvane::FrameFormat& a, const molvane::FrameFormat& b) {
  return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount;
}

// A CoTaskMemAlloc copy of the path; null for none. False when it cannot be allocated.
bool CopyPath(const std::wstring& path, LPWSTR* copy) {
  *copy = nullptr;
  if (path.empty()) return true;
  // The extra character is the terminator: with two-byte wchar_t, a path of 3 characters takes 8
  // bytes.
  const std::size_t bytes = (path.size() + 1) * sizeof(wchar_t);
  *copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*copy) return false;
  std::memcpy(*copy, path.c_str(), bytes);
  return true;
}

}  // namespace

// The remembered request counts only while the stream's image generation equals the one recorded
// with it, so images replaced by another route make it stale without anyone clearing it.
bool TransitionFilter::PicturesInForce(PictureRequest* request) {
  CAutoLock lock(&picturesLock);
  if (!picturesLoaded || loadedGeneration != Stream()->ImageGeneration()) return false;
  *request = loadedPictures;
  return true;
}

// The stream takes over both buffers, so the caller must not free them. Holding picturesLock
// across all three writes keeps PicturesInForce from pairing new paths with an old generation.
void TransitionFilter::CommitPictures(PictureRequest&& request, BYTE* from, BYTE* to) {
  CAutoLock lock(&picturesLock);
  loadedGeneration = Stream()->TakeImages(from, to);
  loadedPictures = std::move(request);
  picturesLoaded = true;
}

HRESULT STDMETHODCALLTYPE TransitionFilter::LoadPictures(LPCWSTR fromPath, LPCWSTR toPath, LONG fit) {
  PictureRequest request;
  HRESULT result = MakePictureRequest(fromPath, toPath, fit, &request);
  if (FAILED(result)) return result;
  for (;;) {
    const molvane::FrameFormat format = Stream()->Format();
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    if (FAILED(result = DecodePictureRequest(request, format, &from, &to))) return result;
    CAutoLock lock(&m_cStateLock);
    if (SameFormat(Stream()->Format(), format)) {
      // The request is moved only on the pass that returns; a retry still needs it whole.
      CommitPictures(std::move(request), from, to);
      return S_OK;
    }
    // The format changed while the pictures were decoded: fit them again.
    std::free(from);
    std::free(to);
  }
}

HRESULT STDMETHODCALLTYPE TransitionFilter::GetPicturePaths(LPWSTR* fromPath, LPWSTR* toPath) {
  if (!fromPath || !toPath) return E_POINTER;
  *fromPath = *toPath = nullptr;
  try {
    PictureRequest request;
    if (!PicturesInForce(&request)) return S_OK;
    if (CopyPath(request.from, fromPath) && CopyPath(request.to, toPath)) return S_OK;
  } catch (const std::bad_alloc&) {
  }
  // The first copy may have succeeded before the second failed; CoTaskMemFree ignores a null.
  CoTaskMemFree(*fromPath);
  CoTaskMemFree(*toPath);
  *fromPath = *toPath = nullptr;
  return E_OUTOFMEMORY;
}

HRESULT TransitionFilter::RefitPictures(LONG width, LONG height, WORD bitCount) {
  const molvane::FrameFormat format = molvane::MakeFrameFormat(width, height, bitCount);
  for (;;) {
    PictureRequest request;
    std::uint64_t generation = 0;
    {
      CAutoLock lock(&m_cStateLock);
      if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
      if (Stream()->IsConnected()) return VFW_E_ALREADY_CONNECTED;
      if (!PicturesInForce(&request)) return Stream()->SetFrameFormat(width, height, bitCount);
      // LoadPictures commits under the state lock held here, so this generation belongs to the
      // request just copied.
      generation = loadedGeneration;
    }
    BYTE* from = nullptr;
    BYTE* to = nullptr;
    const HRESULT decoded = DecodePictureRequest(request, format, &from, &to);
    if (FAILED(decoded)) return decoded;
    CAutoLock lock(&m_cStateLock);
    PictureRequest now;
    // The state lock was free during decoding, so every condition is tested again. A filter
    // started or connected meanwhile gets its error on the next pass, and newly loaded pictures
    // are decoded instead.
    if (m_State == State_Stopped && !Stream()->IsConnected() && PicturesInForce(&now) &&
        loadedGeneration == generation) {
      // Taken after the state lock, the same order as in LoadPictures. The paths stay as they are;
      // only their generation is renewed with the refitted images, so they still count as in
      // force.
      CAutoLock guard(&picturesLock);
      Stream()->SetFrameFormat(width, height, bitCount, from, to, &loadedGeneration);
      return S_OK;
    }
    // Something changed while the pictures were decoded: look again.
    std::free(from);
    std::free(to);
  }
}
