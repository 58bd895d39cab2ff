// CMemoryAllocator: an IMemAllocator whose buffers live in one block of process
// memory, synchronised with an SRW lock and a condition variable only. Neither
// GetBuffer nor a sample's return asks the kernel for anything unless a thread has to
// wait, so a frame costs no system call on its way round.
//
// The contract, as the platform documents it:
//   SetProperties: count, size, alignment (a power of two) and prefix; the answer is
//     what is granted (the size rounded up so that each buffer's prefix and data fill
//     whole alignment units). Refused with VFW_E_ALREADY_COMMITTED while committed,
//     and with VFW_E_BUFFERS_OUTSTANDING while a sample is still out.
//   Commit allocates (VFW_E_SIZENOTSET before any properties); Decommit frees every
//     thread that waits in GetBuffer with VFW_E_NOT_COMMITTED, and the memory once the
//     last sample out has come back. A Commit before that keeps the memory and the
//     samples out, which return to the free list as usual.
//   GetBuffer waits for a free sample, or answers VFW_E_TIMEOUT at once with
//     AM_GBF_NOWAIT; the time hints are ignored.
//   A sample returns itself on its last Release; each sample out holds a reference
//     on the allocator, so the allocator lives until the last one is back even when
//     its owner has let it go.
#pragma once

#include <strmif.h>
#include <windows.h>

#include <memory>

#include "media_sample.h"

class CMemoryAllocator : public IMemAllocator {
 public:
  // A new allocator with one reference, or E_OUTOFMEMORY.
  static HRESULT Create(IMemAllocator** allocator);

  CMemoryAllocator();
  CMemoryAllocator(const CMemoryAllocator&) = delete;
  CMemoryAllocator& operator=(const CMemoryAllocator&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMemAllocator
  HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request,
                                          ALLOCATOR_PROPERTIES* actual) override;
  HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Commit() override;
  HRESULT STDMETHODCALLTYPE Decommit() override;
  HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                      DWORD flags) override;
  // Our samples return themselves on their last Release: another caller's sample is
  // refused (E_INVALIDARG), and so is ours, which would come back twice.
  HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

  // Called by a sample on its last Release; may delete the allocator, so the sample
  // touches nothing of its own afterwards.
  void ReturnSample(CMediaSample* sample);

 protected:
  // Deleted by its last Release, which its samples out hold with the owner's.
  virtual ~CMemoryAllocator();

 private:
  // Under the lock, or with no sample out: gives the memory and the samples up.
  void FreeMemory();

  volatile LONG m_cRef = 1;
  SRWLOCK m_Lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_SampleFree = CONDITION_VARIABLE_INIT;
  // Under m_Lock:
  ALLOCATOR_PROPERTIES m_Properties = {};
  bool m_bPropertiesSet = false;
  bool m_bCommitted = false;
  BYTE* m_pMemory = nullptr;  // VirtualAlloc's block, or null
  std::unique_ptr<CMediaSample[]> m_Samples;
  CMediaSample* m_pFree = nullptr;  // the free list, through CMediaSample::m_pNextFree
  LONG m_cOut = 0;                  // samples handed out and not yet back
  LONG m_cWaiting = 0;              // threads asleep in GetBuffer
};
