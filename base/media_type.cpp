/*
 * Keeps the ownership rules for AM_MEDIA_TYPE: a copy gets its own format block, allocated with
 * CoTaskMemAlloc, and its own reference on pUnk. The CMediaType methods rest on the free
 * functions, with CopyMediaType making the copies and FreeMediaType giving up what a type holds.
 * Comparison and partial matching look at the GUIDs and the format block. GetBitmapSubtype stands
 * apart and derives a video subtype from a bitmap header.
 */
#include "media_type.h"

#include <uuids.h>

#include <cstring>

#include "allocation_failure.h"

namespace {

// Every format block goes through here, so a test can make one allocation fail.
BYTE* AllocateFormatBlock(ULONG length) {
  if (molvane::AllocationShouldFail(molvane::kFormatBlockSite)) return nullptr;
  return static_cast<BYTE*>(CoTaskMemAlloc(length));
}

// Zeroing gives null GUIDs and no format block; samples then default to a fixed size of one byte.
void InitEmpty(AM_MEDIA_TYPE& type) {
  std::memset(&type, 0, sizeof(type));
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
}

// FOURCC subtypes are {XXXXXXXX-0000-0010-8000-00AA00389B71} with the code first.
GUID FourccSubtype(DWORD fourcc) {
  GUID subtype = {0x00000000, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  // For YUY2 the code is 0x32595559, so the GUID becomes 32595559-0000-0010-8000-00AA00389B71.
  subtype.Data1 = fourcc;
  return subtype;
}

// Compression values below this are the BI_ constants, not FOURCCs.
constexpr DWORD kFirstFourcc = 0x100;

}  // namespace

CMediaType::CMediaType() { InitEmpty(*this); }

CMediaType::CMediaType(const GUID* majorType) : CMediaType() { majortype = *majorType; }

CMediaType::CMediaType(const AM_MEDIA_TYPE& source, HRESULT* result) {
  const HRESULT copied = CopyMediaType(this, &source);
  if (result) *result = copied;
}

CMediaType::CMediaType(const CMediaType& source, HRESULT* result)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(source), result) {}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& source) {
  Set(source);
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& source) {
  Set(source);
  return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source) {
  // Freeing first would destroy the source when a type is assigned to itself.
  if (&source == this) return S_OK;
  FreeMediaType(*this);
  return CopyMediaType(this, &source);
}

bool CMediaType::operator==(const CMediaType& other) const {
  // Sample size and the sample flags take no part in equality.
  if (majortype != other.majortype || subtype != other.subtype || formattype != other.formattype ||
      cbFormat != other.cbFormat) {
    return false;
  }
  if (cbFormat == 0) return true;
  if (!pbFormat || !other.pbFormat) return pbFormat == other.pbFormat;
  return std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0;
}

// A null GUID in partial matches anything. With a null format type the format block is ignored
// too; with a format type but no block, any block of that type will do.
bool CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && partial->majortype != majortype) return false;
  if (partial->subtype != GUID_NULL && partial->subtype != subtype) return false;
  if (partial->formattype == GUID_NULL) return true;
  if (partial->formattype != formattype) return false;
  if (partial->cbFormat == 0) return true;
  return cbFormat == partial->cbFormat && pbFormat && partial->pbFormat &&
         std::memcmp(pbFormat, partial->pbFormat, cbFormat) == 0;
}

bool CMediaType::IsPartiallySpecified() const { return majortype == GUID_NULL || formattype == GUID_NULL; }

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
    return;
  }
  bFixedSizeSamples = TRUE;
  lSampleSize = size;
}

// lSampleSize keeps its old value; the flag alone marks the size as variable.
void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  BYTE* block = AllocFormatBuffer(length);
  if (!block) return FALSE;
  if (length) std::memcpy(block, format, length);
  return TRUE;
}

// The old contents are not carried into a new block. The old block is freed only after the new one
// exists, so a null return leaves the type unchanged.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (pbFormat && cbFormat == length) return pbFormat;
  BYTE* block = AllocateFormatBlock(length);
  if (!block) {
    // With 100 bytes held and 60 asked for, the block is reused and cbFormat becomes 60; a request
    // for 200 returns null.
    if (!pbFormat || cbFormat < length) return nullptr;
    // The larger block is kept, but the type is as long as asked: no stale
    // bytes past the new end are compared, copied or handed on.
    cbFormat = length;
    return pbFormat;
  }
  CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

void CMediaType::ResetFormatBuffer() {
  CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

void CMediaType::InitMediaType() {
  FreeMediaType(*this);
  InitEmpty(*this);
}

// Frees what the type holds, not the structure itself. Clearing the pointers makes a second call
// harmless.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return nullptr;
  if (FAILED(CopyMediaType(copy, source))) {
    DeleteMediaType(copy);  // also drops the pUnk reference the copy took
    return nullptr;
  }
  return copy;
}

// Overwrites target without freeing what it held, so target must be raw memory or already emptied,
// as Set does.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (target->pUnk) target->pUnk->AddRef();
  if (source->cbFormat == 0 || !source->pbFormat) {
    target->cbFormat = 0;
    target->pbFormat = nullptr;
    return S_OK;
  }
  // Until this line target points at the source's block. On failure the pointer is null, so
  // freeing the target cannot free the source's memory.
  target->pbFormat = AllocateFormatBlock(source->cbFormat);
  if (!target->pbFormat) {
    target->cbFormat = 0;
    return E_OUTOFMEMORY;
  }
  std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  return S_OK;
}

GUID WINAPI GetBitmapSubtype(const BITMAPINFOHEADER* header) {
  if (!header) return GUID_NULL;
  if (header->biCompression == BI_RGB) {
    switch (header->biBitCount) {
      case 1:
        return MEDIASUBTYPE_RGB1;
      case 4:
        return MEDIASUBTYPE_RGB4;
      case 8:
        return MEDIASUBTYPE_RGB8;
      case 16:
        return MEDIASUBTYPE_RGB555;
      case 24:
        return MEDIASUBTYPE_RGB24;
      case 32:
        return MEDIASUBTYPE_RGB32;
      default:
        return GUID_NULL;
    }
  }
  if (header->biCompression == BI_BITFIELDS) {
    // The masks follow the header only in a VIDEOINFO; the depth alone decides here.
    switch (header->biBitCount) {
      case 16:
        return MEDIASUBTYPE_RGB565;
      case 32:
        return MEDIASUBTYPE_RGB32;
      default:
        return GUID_NULL;
    }
  }
  // Run-length and other small BI_ codes fall below the limit and give GUID_NULL.
  if (header->biCompression >= kFirstFourcc) return FourccSubtype(header->biCompression);
  return GUID_NULL;
}
