// The filter object: a source filter with one transition stream as its only pin,
// one position object for IMediaPosition, the control interface, the format
// interface and the style interface. Every method may be called from any thread and apartment: the filter
// aggregates the free-threaded marshaler, so its interfaces pass between apartments
// as they are, and it keeps no pointer that belongs to one apartment.
#pragma once

#include "filter_file_source.h"
#include "filter_misc_flags.h"
#include "filter_persistence.h"
#include "filter_property_pages.h"
#include "molvane.h"
#include "picture_request.h"
#include "streams.h"
#include "transition_stream.h"

class StillMediaPosition;

namespace molvane {
// The filter's allocation sites: the object itself, its stream table, its stream
// (the output pin) and its position object.
constexpr AllocationSite kFilterObjectSite = AllocationSiteAfter(kLastStreamAllocationSite);
constexpr AllocationSite kStreamTableSite = AllocationSiteAfter(kFilterObjectSite);
constexpr AllocationSite kStreamSite = AllocationSiteAfter(kStreamTableSite);
constexpr AllocationSite kPositionObjectSite = AllocationSiteAfter(kStreamSite);
constexpr AllocationSite kLastFilterAllocationSite = kPositionObjectSite;
static_assert(AllocationSiteFits(kLastFilterAllocationSite), "the allocation seam tracks too few sites");
}  // namespace molvane

class TransitionFilter : public CSource,
                         public ITransitionControl,
                         public ITransitionFormat,
                         public ITransitionStyle,
                         public ITransitionPictures {
 public:
  // Constructors report failure only through result; the class factory discards a
  // filter whose construction failed.
  TransitionFilter(LPUNKNOWN outer, HRESULT* result);
  ~TransitionFilter() override;

  DECLARE_IUNKNOWN
  // IMarshal besides the interfaces above: the free-threaded marshaler's, made on first
  // use. An aggregated filter answers no IMarshal: its outer object decides how it
  // crosses apartments.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // ITransitionControl
  HRESULT STDMETHODCALLTYPE SetImages(const BYTE* fromImage, const BYTE* toImage) override;
  HRESULT STDMETHODCALLTYPE SetDuration(double seconds) override;
  HRESULT STDMETHODCALLTYPE SetFrameInterval(double seconds) override;
  HRESULT STDMETHODCALLTYPE SetTransitionType(LONG kind) override;

  // ITransitionFormat
  HRESULT STDMETHODCALLTYPE SetFrameFormat(LONG width, LONG height, WORD bitCount) override;
  HRESULT STDMETHODCALLTYPE GetFrameFormat(LONG* width, LONG* height, WORD* bitCount, LONG* stride,
                                           LONG* frameBytes) override;
  HRESULT STDMETHODCALLTYPE SetFrameIntervalTime(LONGLONG interval) override;
  HRESULT STDMETHODCALLTYPE SetSmoothBlend(BOOL smooth) override;

  // ITransitionStyle
  HRESULT STDMETHODCALLTYPE SetEasing(LONG curve) override;
  HRESULT STDMETHODCALLTYPE SetEdgeSoftness(LONG thousandths) override;
  HRESULT STDMETHODCALLTYPE GetStyle(LONG* curve, LONG* thousandths) override;

  // ITransitionPictures
  HRESULT STDMETHODCALLTYPE LoadPictures(LPCWSTR fromPath, LPCWSTR toPath, LONG fit) override;
  HRESULT STDMETHODCALLTYPE GetPicturePaths(LPWSTR* fromPath, LPWSTR* toPath) override;

  // The one stream, entry 0 of the stream table; null only after a failed construction.
  TransitionStream* Stream() const;

 private:
  // The free-threaded marshaler's inner unknown, or null when it cannot be made.
  IUnknown* Marshaler();

  // The pictures last loaded by path while they are still the images in force (true),
  // copied into *request; false once anything else has replaced the images.
  bool PicturesInForce(PictureRequest* request);
  // Under the state lock: puts decoded pictures in force (taking them) and remembers
  // their request.
  void CommitPictures(PictureRequest&& request, BYTE* from, BYTE* to);
  // SetFrameFormat with pictures loaded by path: decoded again at the new format first.
  HRESULT RefitPictures(LONG width, LONG height, WORD bitCount);

  // The pictures last loaded, and the stream's ImageGeneration they were put in force
  // as. Guarded by picturesLock, taken after the state lock and before the stream's.
  CCritSec picturesLock;
  PictureRequest loadedPictures;
  std::uint64_t loadedGeneration = 0;
  bool picturesLoaded = false;

  StillMediaPosition* positionObject;      // owned; null until created
  IUnknown* volatile marshaler = nullptr;  // owned, aggregated; made by the first query for IMarshal
  // IPersistStream, IAMFilterMiscFlags, IFileSourceFilter and ISpecifyPropertyPages, whose
  // references count on the filter.
  friend class FilterPersistence;  // refreshes the position object after a load
  FilterPersistence persistence{this};
  FilterMiscFlags miscFlags{GetOwner()};
  FilterFileSource fileSource{this};
  FilterPropertyPages propertyPages{GetOwner()};
};

// The factory template's creation function: a new filter with no reference
// counted yet, or null with E_OUTOFMEMORY in result.
CUnknown* WINAPI CreateTransitionFilter(LPUNKNOWN outer, HRESULT* result);

// Whole milliseconds of a frame interval in seconds, truncated toward zero; false
// for a not-a-number, an infinity or a count outside the signed 32-bit range.
bool FrameIntervalSecondsToMilliseconds(double seconds, LONG* milliseconds);
