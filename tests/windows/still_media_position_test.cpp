// IMediaPosition on the filter: what it reports, and how its puts reach the stream.
#include <limits>

#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// Both interfaces come from the same filter, so a value put through one can be checked through the
// other.
class StillPosition : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &position), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
  }
  double Stop() {
    // A get that writes nothing leaves -99, which no test expects, so it cannot pass for a real
    // stop time.
    REFTIME stop = -99;
    EXPECT_EQ(position->get_StopTime(&stop), S_OK);
    return stop;
  }
  ComPtr<IMediaPosition> position;
  ComPtr<ITransitionControl> control;
};

TEST_F(StillPosition, ANewFilterReportsItsDefaults) {
  REFTIME duration = 0;
  double rate = 0;
  LONG forward = 0, backward = 0;
  UINT typeInfoCount = 0;
  EXPECT_EQ(position->get_Duration(&duration), S_OK);
  EXPECT_EQ(duration, 100000 * 1e-7);
  // The stop time starts out equal to the duration: 100000 units of 100 ns are 0.01 s.
  EXPECT_EQ(Stop(), 0.01);
  EXPECT_EQ(position->get_Rate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  EXPECT_EQ(position->CanSeekForward(&forward), S_OK);
  EXPECT_EQ(position->CanSeekBackward(&backward), S_OK);
  EXPECT_EQ(forward, OATRUE);
  EXPECT_EQ(backward, OATRUE);
  EXPECT_EQ(position->GetTypeInfoCount(&typeInfoCount), S_OK);
  EXPECT_EQ(typeInfoCount, 1u);

  REFTIME unused = 0;
  EXPECT_EQ(position->get_CurrentPosition(&unused), E_NOTIMPL);
  EXPECT_EQ(position->get_PrerollTime(&unused), E_NOTIMPL);
  // The null check comes before the refusal: the same getter gives E_NOTIMPL for a valid pointer.
  EXPECT_EQ(position->get_PrerollTime(nullptr), E_POINTER);
  EXPECT_EQ(position->put_PrerollTime(1.0), E_NOTIMPL);
  EXPECT_EQ(position->get_Duration(nullptr), E_POINTER);
  EXPECT_EQ(position->get_StopTime(nullptr), E_POINTER);
}

TEST_F(StillPosition, StopPutsReachTheStreamAtOnce) {
  struct Case {
    double seconds;
    HRESULT result;
    REFERENCE_TIME stopTime;  // in the stream afterwards
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows run in order on one stream, and a refused row expects the value left by the row
  // before it. Seconds times 1e7 are cut towards zero: 0.00000005 gives 0.5 and so 0, -0.00000015
  // gives -1.5 and so -1. NaN and 1e300 fit no 64-bit time and leave that -1 in place.
  const Case cases[] = {
      {1.0, S_OK, 10000000},   {0.00000005, S_OK, 0},     {-0.00000015, S_OK, -1},
      {nan, E_INVALIDARG, -1}, {1e300, E_INVALIDARG, -1}, {-1.0, S_OK, -10000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position->put_StopTime(c.seconds), c.result) << c.seconds;
    EXPECT_EQ(stream_->ReadState().stopTime, c.stopTime) << c.seconds;
    EXPECT_EQ(Stop(), c.stopTime * 1e-7);
  }
  // A new duration brings the stop time back with it.
  ASSERT_EQ(control->SetDuration(3.0), S_OK);
  EXPECT_EQ(Stop(), 3.0);
}

TEST_F(StillPosition, AStartPutBecomesTheNextSamplesMediaStart) {
  ASSERT_EQ(control->SetDuration(2.0), S_OK);
  StartRun();
  // One sample is taken first so that the puts land in a run already under way; starting a run
  // would replace them.
  Fill();
  // The expected starts are 5000000 and then -10000000: a jump backwards, even below zero, is
  // taken as it is and not marked as a discontinuity.
  for (double seconds : {0.5, -1.0}) {
    ASSERT_EQ(position->put_CurrentPosition(seconds), S_OK);
    const FilledSample next = Fill();
    EXPECT_EQ(next.mediaStart, static_cast<REFERENCE_TIME>(seconds * 1e7));
    EXPECT_FALSE(next.discontinuity);
  }
  EXPECT_EQ(position->put_CurrentPosition(std::numeric_limits<double>::infinity()), E_INVALIDARG);
}

TEST_F(StillPosition, PutsWhileStoppedAreReplacedByTheNextRun) {
  ASSERT_EQ(control->SetDuration(2.0), S_OK);
  ASSERT_EQ(position->put_StopTime(1.0), S_OK);
  ASSERT_EQ(position->put_CurrentPosition(0.5), S_OK);
  StartRun();
  const std::vector<FilledSample> samples = FillRun();
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.front().mediaStart, 0);
  EXPECT_EQ(samples.back().mediaStart, 20000000);  // ends at 2 s, not at 1
  // The run went on to the 2 s duration, yet the getter still gives the stop time that was put.
  EXPECT_EQ(Stop(), 1.0);
}

TEST_F(StillPosition, ANegativeStopEndsTheStreamAtTheNextSample) {
  ASSERT_EQ(control->SetDuration(2.0), S_OK);
  StartRun();
  EXPECT_EQ(Fill().result, S_OK);
  // A stop before zero lies behind the position already reached, so the next fill returns S_FALSE,
  // the end of the stream, instead of a sample.
  ASSERT_EQ(position->put_StopTime(-1.0), S_OK);
  EXPECT_EQ(Fill().result, S_FALSE);
}

TEST_F(StillPosition, ARefusedRateLeavesTheRateAsItWas) {
  EXPECT_EQ(position->put_Rate(2.0), E_NOTIMPL);
  double rate = 0;
  EXPECT_EQ(position->get_Rate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  StartRun();
  EXPECT_EQ(Fill().end, 400000);  // timing never depends on the rate
}

TEST_F(StillPosition, DurationCanBeReadThroughIDispatch) {
  ASSERT_EQ(control->SetDuration(2.5), S_OK);
  OLECHAR name[] = L"Duration";
  LPOLESTR names[] = {name};
  DISPID id = 0;
  ASSERT_EQ(position->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(position->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                             nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_EQ(result.dblVal, 2.5);
  // IDispatch reserves this argument, which must be IID_NULL; the id and the other arguments are
  // the ones that worked above, so only the IID can be refused.
  EXPECT_EQ(position->Invoke(id, IID_IUnknown, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                             nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
}

}  // namespace
}  // namespace molvane::testing
