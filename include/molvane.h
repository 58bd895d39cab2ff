/*
 * Molvane: a DirectShow source filter that renders a transition between two
 * still images as a timed 320 x 240 RGB24 video stream.
 *
 * Include this header from C or C++ to use the filter. Create it with
 * CoCreateInstance(&CLSID_Molvane, ...) once Molvane.ax is registered
 * (regsvr32 Molvane.ax), or through the module's DllGetClassObject, and query
 * it for IID_ITransitionControl. The filter also answers IBaseFilter,
 * IMediaFilter, IPersist, IAMovieSetup and IMediaPosition.
 *
 * Frames and images. Every frame, and each image passed to SetImages, is
 * MOLVANE_FRAME_BYTES (230400) bytes: 240 rows of 960 bytes, the bottom row
 * first (a DIB with a positive biHeight), each pixel three bytes in the order
 * blue, green, red. The output pin offers exactly one media type:
 * MEDIATYPE_Video / MEDIASUBTYPE_RGB24 / FORMAT_VideoInfo, 320 x 240, 24 bits.
 *
 * Seeking. The output pin answers IMediaSeeking (media time in 100 ns units,
 * or frames; rate 1.0 only), which the graph's IMediaSeeking and IMediaPosition
 * reach through the renderers. A seek while paused or running flushes
 * downstream and plays on from the new start. Every run starts at 0 with the
 * stop at the duration: a seek while stopped lasts only until the next run, so
 * to start elsewhere pause the graph, seek, then run.
 *
 * Threading. The class is registered with the threading model "Both": every
 * method may be called from any thread, in any filter state (stopped, paused
 * or running). A change made while the graph runs takes effect with the next
 * frame.
 */
#ifndef MOLVANE_H
#define MOLVANE_H

#include <objbase.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MOLVANE_FRAME_WIDTH 320
#define MOLVANE_FRAME_HEIGHT 240
#define MOLVANE_FRAME_BYTES (MOLVANE_FRAME_WIDTH * MOLVANE_FRAME_HEIGHT * 3)

/* The transition kinds, for ITransitionControl::SetTransitionType. */
typedef enum TransitionKind {
  /* The first image fades to black over the first half, the second fades in over the second. */
  FadeThroughBlack = 0,
  /* A weighted mix moving from the first image to the second: the default. */
  CrossDissolve = 1,
  /* The first image before the midpoint, the second from the midpoint on. */
  Cut = 2,
  /* Every frame black. */
  Black = 3
} TransitionKind;
/* The number of kinds: each is a value 0 .. MOLVANE_TRANSITION_KIND_COUNT - 1. */
#define MOLVANE_TRANSITION_KIND_COUNT 4

/* {6B1F4E20-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(CLSID_Molvane, 0x6b1f4e20, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3);
/* {6B1F4E21-3A7D-11D5-9C2E-4F7B21D0A8C3} */
DEFINE_GUID(IID_ITransitionControl, 0x6b1f4e21, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8,
            0xc3);

#if defined(__cplusplus) && !defined(CINTERFACE)

/*
 * ITransitionControl: the filter's settings. Each value stays in force until
 * the next call; a refused value changes nothing.
 */
MIDL_INTERFACE("6B1F4E21-3A7D-11D5-9C2E-4F7B21D0A8C3")
ITransitionControl : public IUnknown {
  /*
   * Replaces both images by copies of the given frames (MOLVANE_FRAME_BYTES each,
   * layout above). The bytes are read during the call only. A null pointer gives an
   * all-black image.
   * Returns S_OK, or E_OUTOFMEMORY when a copy cannot be allocated: both old images
   * are gone, the one that failed reads as black, the other is set as asked.
   */
  virtual HRESULT STDMETHODCALLTYPE SetImages(const BYTE* fromImage, const BYTE* toImage) = 0;

  /*
   * The transition's length in seconds (default 0.01), truncated to 100 ns units.
   * Also resets the stop time to the duration. The stream ends after the first frame
   * whose media start passes the stop time.
   * Returns S_OK, or E_INVALIDARG for a negative value, a not-a-number, an infinity or
   * a value too large for a 64-bit count of 100 ns units.
   */
  virtual HRESULT STDMETHODCALLTYPE SetDuration(double seconds) = 0;

  /*
   * The spacing of frames in seconds (default 0.04), truncated to whole milliseconds:
   * 0.04 gives 40 ms, 1.001 gives 1000 ms. A change takes effect with the next frame.
   * Returns S_OK, or E_INVALIDARG when the whole milliseconds fall outside 1..10000, or
   * for a not-a-number or an infinity.
   */
  virtual HRESULT STDMETHODCALLTYPE SetFrameInterval(double seconds) = 0;

  /*
   * The transition kind, a TransitionKind (default CrossDissolve). Any other value is
   * stored as it is and composes nothing: frames keep whatever their buffers held.
   * Returns S_OK, always.
   */
  virtual HRESULT STDMETHODCALLTYPE SetTransitionType(LONG kind) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITransitionControl, 0x6b1f4e21, 0x3a7d, 0x11d5, 0x9c, 0x2e, 0x4f, 0x7b, 0x21, 0xd0, 0xa8, 0xc3)
#endif

#else /* C */

typedef struct ITransitionControl ITransitionControl;

typedef struct ITransitionControlVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITransitionControl* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITransitionControl* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITransitionControl* This);
  HRESULT(STDMETHODCALLTYPE* SetImages)(ITransitionControl* This, const BYTE* fromImage, const BYTE* toImage);
  HRESULT(STDMETHODCALLTYPE* SetDuration)(ITransitionControl* This, double seconds);
  HRESULT(STDMETHODCALLTYPE* SetFrameInterval)(ITransitionControl* This, double seconds);
  HRESULT(STDMETHODCALLTYPE* SetTransitionType)(ITransitionControl* This, LONG kind);
} ITransitionControlVtbl;

struct ITransitionControl {
  const ITransitionControlVtbl* lpVtbl;
};

#define ITransitionControl_QueryInterface(This, riid, ppv) ((This)->lpVtbl->QueryInterface(This, riid, ppv))
#define ITransitionControl_AddRef(This) ((This)->lpVtbl->AddRef(This))
#define ITransitionControl_Release(This) ((This)->lpVtbl->Release(This))
#define ITransitionControl_SetImages(This, from, to) ((This)->lpVtbl->SetImages(This, from, to))
#define ITransitionControl_SetDuration(This, seconds) ((This)->lpVtbl->SetDuration(This, seconds))
#define ITransitionControl_SetFrameInterval(This, seconds) ((This)->lpVtbl->SetFrameInterval(This, seconds))
#define ITransitionControl_SetTransitionType(This, kind) ((This)->lpVtbl->SetTransitionType(This, kind))

#endif

#ifdef __cplusplus
}
#endif

#endif /* MOLVANE_H */
