// ITransitionStyle on the filter: the values it refuses and what it leaves then,
// and the easing and softness every kind's frames are composed with, from the
// next frame on.
#include <climits>

#include "easing.h"
#include "grabber_graph.h"
#include "stream_fixture.h"
#include "transition_kinds.h"

namespace molvane::testing {
namespace {

// Sets easing and edge softness through the filter's ITransitionStyle and checks the frames the
// stream then composes. The fixture takes the interface from the filter that StreamTest sets up,
// so a value written through style is in force for the samples filled through stream_. The tests
// go from the setters' ranges, through samples filled directly, to whole runs in a graph. Where
// frames are compared with a reference, the sample's media end is divided by the duration, eased
// and combined with the softness in a ComposeStep, from which the reference routine composes the
// expected bytes.
class TransitionStyle : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionStyle, &style), S_OK);
  }
  // The style in force, read through the interface.
  std::pair<LONG, LONG> Style() {
    // Both start at -1, which neither setter accepts, so a read that wrote nothing cannot pass for
    // a style.
    LONG curve = -1, thousandths = -1;
    EXPECT_EQ(style->GetStyle(&curve, &thousandths), S_OK);
    return {curve, thousandths};
  }
  ComPtr<ITransitionStyle> style;
};

TEST_F(TransitionStyle, StartsLinearWithHardEdgesAndRefusesWhatLiesOutsideItsRanges) {
  EXPECT_EQ(Style(), std::make_pair(LONG{MOLVANE_EASING_LINEAR}, LONG{0}));
  // Neither value is a default, so a refused call that reset the style would show as well as one
  // that stored its argument.
  ASSERT_EQ(style->SetEasing(MOLVANE_EASING_OUT), S_OK);
  ASSERT_EQ(style->SetEdgeSoftness(125), S_OK);
  struct Case {
    const char* call;
    LONG value;
    HRESULT expected;
  };
  // The ranges are 0 to 3 for the curve and 0 to 1000 for the softness; both are tried one step
  // beyond each end and at the extremes of LONG.
  const Case cases[] = {
      {"SetEasing", -1, E_INVALIDARG},
      {"SetEasing", 4, E_INVALIDARG},
      {"SetEasing", LONG_MIN, E_INVALIDARG},
      {"SetEasing", LONG_MAX, E_INVALIDARG},
      {"SetEdgeSoftness", -1, E_INVALIDARG},
      {"SetEdgeSoftness", 1001, E_INVALIDARG},
      {"SetEdgeSoftness", LONG_MIN, E_INVALIDARG},
      {"SetEdgeSoftness", LONG_MAX, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    const bool easing = std::string(c.call) == "SetEasing";
    EXPECT_EQ(easing ? style->SetEasing(c.value) : style->SetEdgeSoftness(c.value), c.expected)
        << c.call << "(" << c.value << ")";
    EXPECT_EQ(Style(), std::make_pair(LONG{MOLVANE_EASING_OUT}, LONG{125})) << "after " << c.call;
  }
  // Every value of each range is taken, and one setter leaves the other's value.
  for (LONG curve = MOLVANE_EASING_LINEAR; curve <= MOLVANE_EASING_IN_OUT; ++curve) {
    ASSERT_EQ(style->SetEasing(curve), S_OK);
    EXPECT_EQ(Style(), std::make_pair(curve, LONG{125}));
  }
  for (LONG thousandths : {0, 1, 999, MOLVANE_MAXIMUM_EDGE_SOFTNESS}) {
    ASSERT_EQ(style->SetEdgeSoftness(thousandths), S_OK);
    EXPECT_EQ(Style(), std::make_pair(LONG{MOLVANE_EASING_IN_OUT}, thousandths));
  }
}

TEST_F(TransitionStyle, GetStyleWritesNothingThroughEitherPointerWhenOneIsNull) {
  ASSERT_EQ(style->SetEasing(MOLVANE_EASING_IN), S_OK);
  ASSERT_EQ(style->SetEdgeSoftness(7), S_OK);
  // Marker values: both pointers have to be checked before either is written, or the valid one
  // would receive half an answer.
  LONG curve = -5, thousandths = -5;
  EXPECT_EQ(style->GetStyle(nullptr, &thousandths), E_POINTER);
  EXPECT_EQ(style->GetStyle(&curve, nullptr), E_POINTER);
  EXPECT_EQ(style->GetStyle(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(curve, -5);
  EXPECT_EQ(thousandths, -5);
  EXPECT_EQ(Style(), std::make_pair(LONG{MOLVANE_EASING_IN}, LONG{7}));
}

// 1 s at 250 ms: frames end at progress 1/4, 1/2, 3/4, 1 and 5/4 (held at 1), each
// curve exact there in binary; a dissolve from 0 to 100 shows the eased percent.
TEST_F(TransitionStyle, EachCurveEasesTheProgressOfADissolve) {
  const std::vector<BYTE> from = UniformImage(0), to = UniformImage(100);
  ASSERT_EQ(stream_->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(stream_->SetDuration(1.0), S_OK);
  ASSERT_EQ(stream_->SetFrameIntervalMs(250), S_OK);
  struct Case {
    LONG curve;
    int percents[5];
  };
  // With progress p, the curves give p, p cubed, 1 - (1 - p) cubed and, up to one half, 4 times p
  // cubed. The percent is cut, not rounded: 37/64 is 57.8 and shows as 57, 15/16 is 93.75 and
  // shows as 93.
  const Case cases[] = {
      {MOLVANE_EASING_LINEAR, {25, 50, 75, 100, 100}},
      {MOLVANE_EASING_IN, {1, 12, 42, 100, 100}},      // 1/64, 1/8, 27/64
      {MOLVANE_EASING_OUT, {57, 87, 98, 100, 100}},    // 37/64, 7/8, 63/64
      {MOLVANE_EASING_IN_OUT, {6, 50, 93, 100, 100}},  // 1/16, 1/2, 15/16
  };
  for (const Case& c : cases) {
    ASSERT_EQ(style->SetEasing(c.curve), S_OK);
    StartRun();
    const std::vector<FilledSample> samples = FillRun();
    // Frames start at 0, 2500000 and so on up to 10000000, which equals the stop time and is still
    // delivered.
    ASSERT_EQ(samples.size(), 5u);
    for (int frame = 0; frame < 5; ++frame) {
      EXPECT_EQ(samples[frame].bytes, UniformImage(static_cast<BYTE>(c.percents[frame])))
          << "curve " << c.curve << ", frame " << frame;
    }
  }
}

// Every kind, each curve, both precisions and both ends of the softness: each frame
// is the kind's reference frame at the eased progress with that softness, and a
// change between two frames is in force for the second.
TEST_F(TransitionStyle, EveryKindReadsTheEasedProgressAndTheSoftnessFromTheNextFrame) {
  // Random images with different seeds reveal a displaced pixel, which uniform ones would hide.
  const std::vector<BYTE> from = RandomImage(kFrameBytes, 3), to = RandomImage(kFrameBytes, 4);
  ASSERT_EQ(stream_->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(stream_->SetDuration(0.1), S_OK);
  ASSERT_EQ(stream_->SetFrameIntervalMs(30), S_OK);  // progress 0.3, 0.6, 0.9 and 1.2
  const BlendTable table;
  std::vector<BYTE> expected(kFrameBytes);
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    ASSERT_EQ(stream_->SetTransitionType(kind.value), S_OK);
    for (const bool smooth : {false, true}) {
      ASSERT_EQ(stream_->SetSmoothBlend(smooth), S_OK);
      const BlendPrecision precision = smooth ? BlendPrecision::Smooth : BlendPrecision::WholePercent;
      for (const LONG thousandths : {0, MOLVANE_MAXIMUM_EDGE_SOFTNESS}) {
        ASSERT_EQ(style->SetEdgeSoftness(thousandths), S_OK);
        ASSERT_EQ(style->SetEasing(MOLVANE_EASING_LINEAR), S_OK);
        StartRun();
        // The stop time is 1000000, so starts at 0, 300000, 600000 and 900000 are delivered; a
        // fifth fill would end the stream.
        for (int frame = 1; frame <= 4; ++frame) {
          // Each frame under the next curve: 1, 2, 3, then 0 again.
          const LONG curve = frame % 4;
          // The run is already going: a style captured at its start would still be linear here,
          // and the comparison below would show it.
          ASSERT_EQ(style->SetEasing(curve), S_OK);
          const FilledSample sample = Fill();
          ASSERT_EQ(sample.result, S_OK);
          // The divisor is the 0.1 s duration in 100 ns units, so the second frame, ending at
          // 600000, has progress 0.6. The fourth hands 1.2, beyond the end, to Ease.
          const double progress = static_cast<double>(sample.mediaEnd) / 1000000.0;
          const ComposeStep step(Ease(static_cast<EasingCurve>(curve), progress), thousandths);
          reference::ComposeRoutineFor(kind.value, precision)(table, {from.data(), to.data()}, step,
                                                              kDefaultFrameFormat, expected.data(), 0,
                                                              kDefaultFrameFormat.height);
          ASSERT_EQ(sample.bytes, expected) << kind.name << (smooth ? " smooth" : "") << ", softness "
                                            << thousandths << ", curve " << curve << ", frame " << frame;
        }
      }
    }
  }
}

// The fade through white and the random dissolve through Wine's graph, eased and
// with a softness they ignore, at the small frame and the large one, in both
// precisions: every sample the grabber sees is the reference frame.
struct GraphRun {
  std::int32_t width, height, bitCount;
  bool smooth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in GraphRun's namespace;
// without it a failure would print the struct as raw bytes.
void PrintTo(const GraphRun& run, std::ostream* out) {
  *out << run.width << " x " << run.height << " x " << run.bitCount
       << (run.smooth ? ", smooth" : ", percents");
}

// The base fixture already derives from a GoogleTest class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class StyledKindsInTheGraph : public TransitionStyle, public ::testing::WithParamInterface<GraphRun> {
 protected:
  // The graph is stopped first, so that its streaming has ended before the base fixture cleans up.
  void TearDown() override {
    graph.Stop();
    TransitionStyle::TearDown();
  }
  GrabberGraph graph;
};

TEST_P(StyledKindsInTheGraph, ArriveAsTheReferenceComposesThem) {
  const GraphRun run = GetParam();
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IBaseFilter> source;
  ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
  // The format has to come before the images: SetImages receives bare pointers, so only the frame
  // format in force tells how many bytes to read.
  ASSERT_EQ(format->SetFrameFormat(run.width, run.height, static_cast<WORD>(run.bitCount)), S_OK);
  const FrameFormat frame = MakeFrameFormat(run.width, run.height, run.bitCount);
  const std::vector<BYTE> from = RandomImage(frame.frameBytes, 11), to = RandomImage(frame.frameBytes, 12);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(format->SetSmoothBlend(run.smooth), S_OK);
  ASSERT_EQ(style->SetEasing(MOLVANE_EASING_IN_OUT), S_OK);
  ASSERT_EQ(style->SetEdgeSoftness(500), S_OK);
  constexpr REFERENCE_TIME kDuration = 1000000;
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(200000), S_OK);  // progress 0.2, 0.4, ... 1.2
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  // Without a clock the samples are not held until their stream times, so a run goes as fast as
  // its frames can be composed.
  graph.RemoveClock();

  const BlendTable table;
  const BlendPrecision precision = run.smooth ? BlendPrecision::Smooth : BlendPrecision::WholePercent;
  std::vector<BYTE> expected(frame.frameBytes);
  // The recorder keeps the samples of earlier runs too, so this counts those to drop: after the
  // second run it holds 12, and the first 6 are removed.
  size_t samplesBefore = 0;
  for (const LONG kind : {FadeThroughWhite, RandomDissolve}) {
    SCOPED_TRACE(::testing::Message() << TransitionKindName(kind));
    ASSERT_EQ(control->SetTransitionType(kind), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
    graph.Stop();
    std::vector<GrabbedSample> samples = graph.recorder.Samples();
    samples.erase(samples.begin(), samples.begin() + samplesBefore);
    samplesBefore += samples.size();
    ASSERT_EQ(samples.size(), 6u);  // media starts 0 to 0.1 s
    for (const GrabbedSample& sample : samples) {
      // The first sample ends at 200000, progress 0.2, which the curve turns into 4 * 0.008 =
      // 0.032.
      const double progress = static_cast<double>(sample.mediaEnd) / kDuration;
      reference::ComposeRoutineFor(kind, precision)(table, {from.data(), to.data()},
                                                    ComposeStep(Ease(EasingCurve::EaseInOut, progress), 500),
                                                    frame, expected.data(), 0, frame.height);
      ASSERT_TRUE(sample.bytes == expected) << "the sample ending at " << sample.mediaEnd;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, StyledKindsInTheGraph,
                         ::testing::Values(GraphRun{320, 240, 24, false}, GraphRun{320, 240, 24, true},
                                           GraphRun{1920, 1080, 32, false}, GraphRun{1920, 1080, 32, true}),
                         [](const ::testing::TestParamInfo<GraphRun>& info) {
                           // GoogleTest needs unique names of letters, digits and underscores; the
                           // suffix separates runs that differ only in precision, as in
                           // 320x240x24Percent and 320x240x24Smooth.
                           const GraphRun& run = info.param;
                           return std::to_string(run.width) + "x" + std::to_string(run.height) + "x" +
                                  std::to_string(run.bitCount) + (run.smooth ? "Smooth" : "Percent");
                         });

}  // namespace
}  // namespace molvane::testing
