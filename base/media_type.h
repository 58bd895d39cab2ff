// CMediaType: an AM_MEDIA_TYPE that owns its format block (on the COM task
// allocator) and its pUnk reference, with deep copies, setters and comparison.
// It adds no data members, so an AM_MEDIA_TYPE* handed in by a peer may be read as
// a const CMediaType*.
#pragma once

#include <strmif.h>
#include <windows.h>

class CMediaType : public AM_MEDIA_TYPE {
 public:
  // An empty type: every GUID null, fixed-size samples of size 1, no format block.
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  // Deep copies. A block that cannot be copied is left out; the HRESULT variants
  // then report E_OUTOFMEMORY.
  CMediaType(const AM_MEDIA_TYPE& source, HRESULT* result = nullptr);
  CMediaType(const CMediaType& source, HRESULT* result = nullptr);
  ~CMediaType();

  CMediaType& operator=(const AM_MEDIA_TYPE& source);
  CMediaType& operator=(const CMediaType& source);
  HRESULT Set(const AM_MEDIA_TYPE& source);

  // Same major type, subtype, format type and format bytes.
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }
  // True when every field the partial type specifies (a non-null GUID, a format
  // block when it has one) matches this type.
  bool MatchesPartial(const CMediaType* partial) const;
  // Major type or format type still null.
  bool IsPartiallySpecified() const;

  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }
  ULONG FormatLength() const { return cbFormat; }
  BYTE* Format() const { return pbFormat; }
  bool IsFixedSize() const { return bFixedSizeSamples != FALSE; }
  ULONG GetSampleSize() const { return IsFixedSize() ? lSampleSize : 0; }

  void SetType(const GUID* type) { majortype = *type; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
  // A non-zero size makes the samples fixed-size; zero makes them variable.
  void SetSampleSize(ULONG size);
  void SetVariableSize();
  // Copies the given bytes into a block of exactly that length; FALSE without memory.
  BOOL SetFormat(const BYTE* format, ULONG length);
  // A block of the requested length, for the caller to fill: the existing block when
  // it already has that length, else a new one (the old one is freed). Without memory,
  // the old block if it is at least as large (cbFormat becomes the requested
  // length), else null.
  BYTE* AllocFormatBuffer(ULONG length);
  // Frees the format block.
  void ResetFormatBuffer();

  // Back to the empty type, releasing the block and pUnk.
  void InitMediaType();
};

// Releases what an AM_MEDIA_TYPE owns (format block, pUnk), leaving the struct itself.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a task-allocated AM_MEDIA_TYPE and what it owns; null is allowed.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type);
// A task-allocated deep copy, or null without memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source);
// Deep copy into target (whose old contents are not freed). Without memory for the
// block, target has none and E_OUTOFMEMORY is returned.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);

// The video subtype that a bitmap header describes: the RGB subtype for its bit
// depth when uncompressed (BI_RGB) or bit fields, the FOURCC subtype for a FOURCC
// compression, GUID_NULL for anything else or a null header.
GUID WINAPI GetBitmapSubtype(const BITMAPINFOHEADER* header);
