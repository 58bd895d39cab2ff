#include "memory_allocator.h"

#include <vfwmsgs.h>

#include <cstdint>
#include <new>

namespace {

// Where in its page the first buffer's data starts: half way. Images and frames from
// the heap or from whole pages start near a page boundary; a buffer written while such
// a one is read at the same offset within a page stalls every load behind the stores
// that seem to alias it (a 320 x 240 dissolve took 1.4 times as long), which half a
// page apart never happens.
constexpr std::size_t kFirstDataOffset = 2048;

// The most a block may hold: a 32-bit process must never see a wrapped size.
constexpr std::uint64_t kLargestBlock = SIZE_MAX / 2;

// Holds an SRW lock exclusively for one scope.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(SRWLOCK* lock) : m_pLock(lock) { AcquireSRWLockExclusive(m_pLock); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(m_pLock); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;

 private:
  SRWLOCK* m_pLock;
};

bool IsPowerOfTwo(LONG value) { return value > 0 && (value & (value - 1)) == 0; }

// The bytes from one buffer's prefix to the next one's: prefix and data rounded up to
// whole alignment units.
std::uint64_t Stride(const ALLOCATOR_PROPERTIES& properties) {
  const std::uint64_t align = static_cast<std::uint64_t>(properties.cbAlign);
  const std::uint64_t bytes = static_cast<std::uint64_t>(properties.cbPrefix) + properties.cbBuffer;
  return (bytes + align - 1) / align * align;
}

}  // namespace

HRESULT CMemoryAllocator::Create(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = new (std::nothrow) CMemoryAllocator();
  return *allocator ? S_OK : E_OUTOFMEMORY;
}

CMemoryAllocator::CMemoryAllocator() = default;

CMemoryAllocator::~CMemoryAllocator() { FreeMemory(); }

HRESULT STDMETHODCALLTYPE CMemoryAllocator::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMemAllocator) {
    *object = static_cast<IMemAllocator*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMemoryAllocator::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CMemoryAllocator::Release() {
  const LONG left = InterlockedDecrement(&m_cRef);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                                          ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  ExclusiveLock lock(&m_Lock);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  if (m_cOut > 0) return VFW_E_BUFFERS_OUTSTANDING;
  if (!IsPowerOfTwo(request->cbAlign)) return VFW_E_BADALIGN;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  ALLOCATOR_PROPERTIES granted = *request;
  const std::uint64_t stride = Stride(granted);
  if (stride - granted.cbPrefix > static_cast<std::uint64_t>(MAXLONG) ||
      stride * static_cast<std::uint64_t>(granted.cBuffers) + granted.cbAlign + kFirstDataOffset >
          kLargestBlock)
    return E_OUTOFMEMORY;
  granted.cbBuffer = static_cast<LONG>(stride - granted.cbPrefix);
  m_Properties = granted;
  m_bPropertiesSet = true;
  *actual = granted;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  ExclusiveLock lock(&m_Lock);
  *properties = m_Properties;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::Commit() {
  ExclusiveLock lock(&m_Lock);
  if (m_bCommitted) return S_OK;
  if (!m_bPropertiesSet || m_Properties.cBuffers == 0 || m_Properties.cbBuffer == 0) return VFW_E_SIZENOTSET;
  if (m_pMemory) {
    // Decommitted with samples still out: the memory is still there, and so are they.
    m_bCommitted = true;
    return S_OK;
  }
  const std::uint64_t stride = Stride(m_Properties);
  const std::size_t count = static_cast<std::size_t>(m_Properties.cBuffers);
  const std::size_t align = static_cast<std::size_t>(m_Properties.cbAlign);
  const std::size_t prefix = static_cast<std::size_t>(m_Properties.cbPrefix);
  // Room for the first buffer's data to start on an alignment boundary past its
  // prefix and kFirstDataOffset, whatever the block's own alignment (a page).
  const std::size_t blockBytes = static_cast<std::size_t>(stride) * count + kFirstDataOffset + align + prefix;
  auto* memory =
      static_cast<BYTE*>(VirtualAlloc(nullptr, blockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!memory) return E_OUTOFMEMORY;
  std::unique_ptr<CMediaSample[]> samples(new (std::nothrow) CMediaSample[count]);
  if (!samples) {
    VirtualFree(memory, 0, MEM_RELEASE);
    return E_OUTOFMEMORY;
  }
  const std::uintptr_t firstData =
      (reinterpret_cast<std::uintptr_t>(memory) + kFirstDataOffset + prefix + align - 1) / align * align;
  BYTE* data = reinterpret_cast<BYTE*>(firstData);
  m_pFree = nullptr;
  for (std::size_t n = count; n-- > 0;) {
    samples[n].Attach(this, data + n * static_cast<std::size_t>(stride), m_Properties.cbBuffer);
    samples[n].m_pNextFree = m_pFree;
    m_pFree = &samples[n];
  }
  m_pMemory = memory;
  m_Samples = std::move(samples);
  m_bCommitted = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::Decommit() {
  ExclusiveLock lock(&m_Lock);
  if (!m_bCommitted) return S_OK;
  m_bCommitted = false;
  if (m_cWaiting > 0) WakeAllConditionVariable(&m_SampleFree);
  if (m_cOut == 0) FreeMemory();
  return S_OK;
}

void CMemoryAllocator::FreeMemory() {
  m_Samples.reset();
  m_pFree = nullptr;
  if (m_pMemory) VirtualFree(m_pMemory, 0, MEM_RELEASE);
  m_pMemory = nullptr;
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*,
                                                      DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  ExclusiveLock lock(&m_Lock);
  for (;;) {
    if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
    if (m_pFree) break;
    if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
    ++m_cWaiting;
    SleepConditionVariableSRW(&m_SampleFree, &m_Lock, INFINITE, 0);
    --m_cWaiting;
  }
  CMediaSample* const taken = m_pFree;
  m_pFree = taken->m_pNextFree;
  taken->m_pNextFree = nullptr;
  ++m_cOut;
  AddRef();  // the sample's, given back with it
  taken->HandOut();
  *sample = taken;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMemoryAllocator::ReleaseBuffer(IMediaSample* sample) {
  return sample ? E_INVALIDARG : E_POINTER;
}

void CMemoryAllocator::ReturnSample(CMediaSample* sample) {
  {
    ExclusiveLock lock(&m_Lock);
    --m_cOut;
    if (!m_bCommitted && m_cOut == 0) {
      FreeMemory();  // the sample among them: it touches nothing of itself from here
    } else {
      sample->m_pNextFree = m_pFree;
      m_pFree = sample;
      if (m_cWaiting > 0) WakeConditionVariable(&m_SampleFree);
    }
  }
  Release();
}
