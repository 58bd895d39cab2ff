// Our memory allocator against the contract the platform documents for
// IMemAllocator and IMediaSample: one table of cases, each on a fresh allocator
// that the case itself may let go of. Every wait for another thread runs under a
// watchdog that names it.
#include "memory_allocator.h"

#include <dshow.h>
#include <vfwmsgs.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "com_test.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr DWORD kWaitLimitMs = 10000;
// Long enough for a thread that was going to return from GetBuffer to have done so.
constexpr DWORD kStillWaitingMs = 100;

// An allocator whose deletion the test sees.
class ObservedAllocator final : public CMemoryAllocator {
 public:
  explicit ObservedAllocator(std::atomic<bool>* deleted) : deleted_(deleted) {}

 protected:
  // Runs on whichever thread drops the last reference, hence the atomic flag. The flag belongs to
  // the Fixture, which must therefore outlive the allocator.
  ~ObservedAllocator() override { deleted_->store(true); }

 private:
  std::atomic<bool>* deleted_;
};

// The allocator of a case: created with its owner's one reference, which the case
// may release itself (then it sets `allocator` to null).
struct Fixture {
  IMemAllocator* allocator = nullptr;
  std::atomic<bool> deleted{false};

  // The defaults ask for no alignment and no prefix. granted receives the allocator's answer, or
  // zeros where a refused request wrote nothing.
  HRESULT Size(long count, long bytes, long align = 1, long prefix = 0,
               ALLOCATOR_PROPERTIES* granted = nullptr) {
    ALLOCATOR_PROPERTIES request = {count, bytes, align, prefix}, answer = {};
    const HRESULT result = allocator->SetProperties(&request, &answer);
    if (granted) *granted = answer;
    return result;
  }
  // The caller owns the returned sample and gives it back with Release. When a failure is expected
  // the result should be null, and there is nothing to release. With flags of 0 this blocks if no
  // sample is free, so cases that expect none pass AM_GBF_NOWAIT.
  IMediaSample* Take(DWORD flags = 0, HRESULT expected = S_OK) {
    IMediaSample* sample = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, flags), expected);
    EXPECT_EQ(sample == nullptr, FAILED(expected));
    return sample;
  }
};

// A thread blocked in GetBuffer, and what it got.
class Waiter {
 public:
  explicit Waiter(IMemAllocator* allocator)
      : thread_([this, allocator] {
          // The result is stored before done_, so once Done is true the result is there as well.
          result_.store(allocator->GetBuffer(&sample_, nullptr, nullptr, 0));
          done_.store(true);
        }) {}
  // Joins when an ASSERT left the case before Join was called; destroying a std::thread that is
  // still joinable ends the process.
  ~Waiter() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_.load(); }
  // Waits for the thread's return under a watchdog naming it.
  HRESULT Join(const char* what) {
    Watchdog watchdog(kWaitLimitMs, what);
    thread_.join();
    return result_.load();
  }
  // Read this only after Join: sample_ is a plain pointer written by the other thread, and the
  // join is what makes the write visible.
  IMediaSample* Sample() const { return sample_; }

 private:
  std::atomic<HRESULT> result_{E_PENDING};
  std::atomic<bool> done_{false};
  IMediaSample* sample_ = nullptr;
  // Declared last because members are initialised in this order: the thread starts in the
  // constructor and uses the three members above at once.
  std::thread thread_;
};

BYTE* PointerOf(IMediaSample* sample) {
  BYTE* pointer = nullptr;
  EXPECT_EQ(sample->GetPointer(&pointer), S_OK);
  return pointer;
}

// An ASSERT inside run leaves only that function, so the test still cleans up the fixture and goes
// on to the next case.
struct Case {
  const char* name;
  std::function<void(Fixture&)> run;
};

const Case kCases[] = {
    {"properties: granted as asked, refused while committed or with a sample out",
     [](Fixture& f) {
       ALLOCATOR_PROPERTIES granted = {};
       ASSERT_EQ(f.allocator->GetProperties(&granted), S_OK);
       EXPECT_EQ(granted.cBuffers, 0) << "nothing before SetProperties";
       EXPECT_EQ(f.allocator->Commit(), VFW_E_SIZENOTSET);
       f.Take(0, VFW_E_NOT_COMMITTED);
       EXPECT_EQ(f.Size(2, 1000, 3), VFW_E_BADALIGN);
       EXPECT_EQ(f.Size(2, 1000, 0), VFW_E_BADALIGN);
       EXPECT_EQ(f.Size(-1, 1000), E_INVALIDARG);
       // Rounded up to units of 64, 0x7FFFFFF0 becomes 0x80000000, one more than the largest LONG,
       // so the overflow must be caught before a size is stored.
       EXPECT_EQ(f.Size(2, 0x7FFFFFF0, 64), E_OUTOFMEMORY) << "more than a LONG per buffer";
       // Prefix and data fill whole alignment units: 8 + 1001 bytes take 64 units of 16.
       ASSERT_EQ(f.Size(3, 1001, 16, 8, &granted), S_OK);
       EXPECT_EQ(granted.cBuffers, 3);
       // 8 + 1001 = 1009 bytes round up to 64 * 16 = 1024, and taking off the prefix of 8 leaves
       // 1016 for data. The caller gets the rounding as usable space.
       EXPECT_EQ(granted.cbBuffer, 1016);
       EXPECT_EQ(granted.cbAlign, 16);
       EXPECT_EQ(granted.cbPrefix, 8);
       ALLOCATOR_PROPERTIES read = {};
       ASSERT_EQ(f.allocator->GetProperties(&read), S_OK);
       EXPECT_EQ(read.cbBuffer, 1016);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       EXPECT_EQ(f.allocator->Commit(), S_OK) << "a second commit changes nothing";
       EXPECT_EQ(f.Size(3, 1001, 16, 8), VFW_E_ALREADY_COMMITTED);
       IMediaSample* samples[3];
       for (IMediaSample*& sample : samples) {
         sample = f.Take();
         EXPECT_EQ(sample->GetSize(), 1016);
         // The alignment holds for the data pointer, not for the start of the prefix 8 bytes
         // before it.
         EXPECT_EQ(reinterpret_cast<std::uintptr_t>(PointerOf(sample)) % 16, 0u);
       }
       // Three buffers apart, each with its prefix in front of it.
       EXPECT_GE(PointerOf(samples[1]) - PointerOf(samples[0]), 1024);
       // The differences are signed, so this also needs fresh samples to come out in rising
       // address order.
       EXPECT_GE(PointerOf(samples[2]) - PointerOf(samples[1]), 1024);
       ASSERT_EQ(f.allocator->Decommit(), S_OK);
       // Decommitted now, so the refusal has a different reason from the one above: the three
       // samples still use the old memory.
       EXPECT_EQ(f.Size(1, 100), VFW_E_BUFFERS_OUTSTANDING);
       for (IMediaSample* sample : samples) sample->Release();
       EXPECT_EQ(f.Size(1, 100, 1, 0, &granted), S_OK) << "every sample is back";
       EXPECT_EQ(granted.cbBuffer, 100);
     }},
    {"a sample's own properties, reset when it comes back",
     [](Fixture& f) {
       // One buffer only, so the sample taken at the end of this case has to be the one given
       // back, and its reset state can be checked.
       ASSERT_EQ(f.Size(1, 64), S_OK);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       IMediaSample* sample = f.Take();
       ComPtr<IMediaSample2> second;
       ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, &second), S_OK);
       REFERENCE_TIME start = 10, end = 20;
       EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
       EXPECT_EQ(sample->GetMediaTime(&start, &end), VFW_E_MEDIA_TIME_NOT_SET);
       EXPECT_EQ(sample->GetActualDataLength(), 64);
       EXPECT_EQ(sample->SetTime(&start, nullptr), S_OK);
       EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
       // With no stop time set, the stop reported is start + 1, here 11. That overwrites end, so
       // it is set to 20 again below.
       EXPECT_EQ(end, start + 1);
       end = 20;
       EXPECT_EQ(sample->SetTime(&start, &end), S_OK);
       EXPECT_EQ(sample->SetMediaTime(&start, &end), S_OK);
       // The valid length runs from 0 to the buffer's 64 bytes. Both refusals leave the way open
       // for the 40 that the properties show later.
       EXPECT_EQ(sample->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
       EXPECT_EQ(sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
       EXPECT_EQ(sample->SetActualDataLength(40), S_OK);
       EXPECT_EQ(sample->SetSyncPoint(TRUE), S_OK);
       EXPECT_EQ(sample->SetDiscontinuity(TRUE), S_OK);
       EXPECT_EQ(sample->SetPreroll(TRUE), S_OK);
       AM_MEDIA_TYPE* type = nullptr;
       EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
       EXPECT_EQ(type, nullptr);
       BYTE format[12] = {1, 2, 3};
       AM_MEDIA_TYPE changed = {};
       changed.majortype = MEDIATYPE_Video;
       changed.subtype = MEDIASUBTYPE_RGB32;
       changed.cbFormat = sizeof format;
       changed.pbFormat = format;
       EXPECT_EQ(sample->SetMediaType(&changed), S_OK);
       format[0] = 9;  // a copy was kept
       ASSERT_EQ(sample->GetMediaType(&type), S_OK);
       ASSERT_NE(type, nullptr);
       EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32);
       ASSERT_EQ(type->cbFormat, sizeof format);
       EXPECT_EQ(type->pbFormat[0], 1);
       // GetMediaType hands out a copy that the caller owns, the structure and its block
       // separately. Its pUnk is null, so there is no reference to drop.
       CoTaskMemFree(type->pbFormat);
       CoTaskMemFree(type);

       AM_SAMPLE2_PROPERTIES properties = {};
       ASSERT_EQ(second->GetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)), S_OK);
       EXPECT_EQ(properties.lActual, 40);
       EXPECT_EQ(properties.tStart, 10);
       EXPECT_EQ(properties.tStop, 20);
       EXPECT_EQ(properties.pbBuffer, PointerOf(sample));
       EXPECT_EQ(properties.cbBuffer, 64);
       // One flag for each thing set above: sync point, preroll, discontinuity, media type, and
       // the start and stop times.
       const DWORD flags = AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY |
                           AM_SAMPLE_TYPECHANGED | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;
       EXPECT_EQ(properties.dwSampleFlags, flags);
       // The flags replace the sample's state as a whole and are not added to it. tStop still
       // holds 20, but without AM_SAMPLE_STOPVALID it is ignored, and the missing type and splice
       // flags clear the type and the sync point.
       properties.dwSampleFlags = AM_SAMPLE_TIMEVALID;  // no stop, no type
       properties.lActual = 8;
       EXPECT_EQ(second->SetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)), S_OK);
       EXPECT_EQ(sample->GetActualDataLength(), 8);
       EXPECT_EQ(sample->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
       EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
       EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
       properties.pbBuffer += 1;
       EXPECT_EQ(second->SetProperties(sizeof properties, reinterpret_cast<BYTE*>(&properties)), E_INVALIDARG)
           << "the buffer cannot move";
       EXPECT_EQ(f.allocator->ReleaseBuffer(sample), E_INVALIDARG) << "a sample returns itself";
       // SetProperties has just cleared these two, so they are set again to give the reset
       // something to undo.
       sample->SetSyncPoint(TRUE);
       sample->SetMediaType(&changed);
       // Both references have to go before the sample counts as back. With a single buffer, one
       // left over would make the next Take wait forever.
       second.Reset();
       sample->Release();

       sample = f.Take();
       EXPECT_EQ(sample->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
       EXPECT_EQ(sample->GetMediaTime(&start, &end), VFW_E_MEDIA_TIME_NOT_SET);
       EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
       EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
       EXPECT_EQ(sample->GetActualDataLength(), 64);
       sample->Release();
     }},
    {"decommit with samples held: they stay whole, and a commit before they are back keeps them",
     [](Fixture& f) {
       ASSERT_EQ(f.Size(2, 4096), S_OK);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       IMediaSample* first = f.Take();
       IMediaSample* second = f.Take();
       ASSERT_EQ(f.allocator->Decommit(), S_OK);
       EXPECT_EQ(f.allocator->Decommit(), S_OK);
       f.Take(0, VFW_E_NOT_COMMITTED);
       // After a decommit the answer is the same with and without AM_GBF_NOWAIT: not committed
       // comes before any question of waiting.
       f.Take(AM_GBF_NOWAIT, VFW_E_NOT_COMMITTED);
       BYTE* firstBytes = PointerOf(first);
       std::fill(firstBytes, firstBytes + 4096, 0xA5);  // the memory is still theirs
       EXPECT_EQ(firstBytes[4095], 0xA5);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       // The new commit takes over the two buffers that are still out and makes no more, so
       // nothing is free until one is released.
       f.Take(AM_GBF_NOWAIT, VFW_E_TIMEOUT);  // both still out
       first->Release();
       IMediaSample* again = f.Take(AM_GBF_NOWAIT);
       // The same address shows that the old memory was kept through decommit and commit and not
       // replaced.
       EXPECT_EQ(PointerOf(again), firstBytes);
       EXPECT_EQ(again->GetSize(), 4096);
       again->Release();
       second->Release();
       f.Take(AM_GBF_NOWAIT)->Release();
     }},
    {"GetBuffer: NOWAIT answers at once, a waiter gets the sample given back",
     [](Fixture& f) {
       ASSERT_EQ(f.Size(1, 100), S_OK);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       IMediaSample* held = f.Take();
       f.Take(AM_GBF_NOWAIT, VFW_E_TIMEOUT);
       // Read while the sample is still ours; after the Release below it belongs to the waiter.
       BYTE* bytes = PointerOf(held);
       Waiter waiter(f.allocator);
       Sleep(kStillWaitingMs);
       // A thread that has not yet reached GetBuffer also counts as not done, so a slow machine
       // cannot make this check fail.
       EXPECT_FALSE(waiter.Done()) << "GetBuffer returned with no sample free";
       held->Release();
       ASSERT_EQ(waiter.Join("the thread waiting in GetBuffer for the sample given back"), S_OK);
       ASSERT_NE(waiter.Sample(), nullptr);
       EXPECT_EQ(PointerOf(waiter.Sample()), bytes);
       waiter.Sample()->Release();
     }},
    {"decommit frees every waiter with VFW_E_NOT_COMMITTED",
     [](Fixture& f) {
       ASSERT_EQ(f.Size(1, 100), S_OK);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       IMediaSample* held = f.Take();
       Waiter first(f.allocator), second(f.allocator);
       Sleep(kStillWaitingMs);
       EXPECT_FALSE(first.Done() || second.Done());
       // The only sample is still held, so nothing but the decommit can wake the two threads.
       ASSERT_EQ(f.allocator->Decommit(), S_OK);
       EXPECT_EQ(first.Join("the first thread waiting in GetBuffer across a decommit"), VFW_E_NOT_COMMITTED);
       EXPECT_EQ(second.Join("the second thread waiting in GetBuffer across a decommit"),
                 VFW_E_NOT_COMMITTED);
       held->Release();
     }},
    {"the last Release of a sample after the owner let the allocator go deletes it",
     [](Fixture& f) {
       ASSERT_EQ(f.Size(2, 256), S_OK);
       ASSERT_EQ(f.allocator->Commit(), S_OK);
       IMediaSample* first = f.Take();
       IMediaSample* second = f.Take();
       f.allocator->Release();  // the owner's only reference, still committed
       // Tells the test loop that the reference is gone, so that it does not release the allocator
       // a second time.
       f.allocator = nullptr;
       EXPECT_FALSE(f.deleted.load()) << "deleted with samples out";
       BYTE* bytes = PointerOf(first);
       std::fill(bytes, bytes + 256, 0x3C);
       first->AddRef();
       // The count goes from 2 to 1, so the sample is not given back yet; the Release after it
       // does that.
       EXPECT_EQ(first->Release(), 1u);
       first->Release();
       EXPECT_FALSE(f.deleted.load());
       // Gives back the last sample and with it deletes the allocator, so neither bytes nor the
       // samples may be touched after this line.
       second->Release();
       EXPECT_TRUE(f.deleted.load()) << "the last sample back lets the allocator go";
     }},
};

class MemoryAllocator : public ComTest {};

TEST_F(MemoryAllocator, KeepsThePlatformsContract) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    // The new allocator starts with the one reference that the fixture owns; it is not added here.
    fixture.allocator = new ObservedAllocator(&fixture.deleted);
    c.run(fixture);
    if (fixture.allocator) {
      // Runs also after a case that stopped early. Decommit is harmless if the case already did
      // it. A sample still out keeps the allocator alive past the Release, which is how a leak
      // shows in the check below.
      fixture.allocator->Decommit();
      fixture.allocator->Release();
      EXPECT_TRUE(fixture.deleted.load()) << "a sample was never given back";
    }
  }
}

}  // namespace
}  // namespace molvane::testing
