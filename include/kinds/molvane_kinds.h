/*
 * The transition kinds of Molvane, one row each: the one list from which molvane.h
 * declares the TransitionKind enumeration and MOLVANE_TRANSITION_KIND_COUNT, and the
 * filter builds its table of composition routines. Plain C preprocessor with no
 * Windows header, so the filter's pure kernels read the same list. Clients include
 * molvane.h, which includes this file.
 *
 * MOLVANE_TRANSITION_KINDS(X) expands X(Name, value, "tool-name", "summary") once per
 * kind, in this order:
 *   Name         the TransitionKind enumerator
 *   value        its value for ITransitionControl::SetTransitionType
 *   "tool-name"  the name molvane-render's --kind takes
 *   "summary"    one line of what the kind does
 * Values need not follow one another: enumerate the kinds through this list, never by
 * counting from 0. Every value outside it composes nothing.
 *
 * A client's table of every kind, for example:
 *   #define MY_KIND_ROW(name, value, toolName, summary) {value, toolName, summary},
 *   static const struct { LONG value; const char* name; const char* summary; } kinds[] = {
 *       MOLVANE_TRANSITION_KINDS(MY_KIND_ROW)};
 *   #undef MY_KIND_ROW
 * (a wide name is L"" toolName).
 *
 * Beside each row, its rule: p is the frame's progress, from 0 to 1.
 *
 * Positions are as a person sees the picture (left, right, up, down on the screen,
 * whatever the frame's bottom-up rows in memory). A the first image, B the second.
 * The wipes, boxes and barn doors split the picture at an edge: with hard edges
 * (the default) every pixel is exactly A or B, B where the pixel's centre lies behind
 * the edge, decided in integers from the progress (a whole percent, or a step of
 * 1/1024 with the smooth blend); B's region only grows with p, p = 0 is all A and
 * p = 1 all B. A soft edge of s thousandths blends A into B across a band
 * s/1000 of the frame's larger side wide, measured along the travel (along a box's
 * larger half-size), that travels so that p = 0 is still all A and p = 1 all B: a
 * pixel at distance d along a travel of L takes B's weight
 * clamp((p (L + w) - d) / w, 0, 1) in steps of 1/1024, blended rounding as the
 * smooth blend. A diagonal wipe's distance is its column's plus its row's count
 * from the starting corner; a box's is the larger of the pixel's offsets from the
 * centre lines, each as a fraction of the half-width or half-height.
 */
#ifndef MOLVANE_KINDS_H
#define MOLVANE_KINDS_H

#define MOLVANE_TRANSITION_KINDS(X)                                                                    \
  /* The first image fades to black while p < 1/2, the second in from black from p = 1/2 on. */        \
  X(FadeThroughBlack, 0, "fade-through-black", "the first picture fades to black, then the second in") \
  /* A weighted mix moving from the first image at p = 0 to the second at p = 1: the default. */       \
  X(CrossDissolve, 1, "dissolve", "the first picture dissolves into the second")                       \
  /* The first image while p < 1/2, the second from p = 1/2 on. */                                     \
  X(Cut, 2, "cut", "the first picture until halfway, then the second")                                 \
  /* Every frame black. */                                                                             \
  X(Black, 3, "black", "every frame black")                                                            \
  /* An edge moves from the right side to the left; B on its right. */                                 \
  X(WipeLeft, 256, "wipe-left", "the second picture uncovered by an edge moving from right to left")   \
  /* An edge moves from the left side to the right; B on its left. */                                  \
  X(WipeRight, 257, "wipe-right", "the second picture uncovered by an edge moving from left to right") \
  /* An edge moves from the bottom to the top; B below it. */                                          \
  X(WipeUp, 258, "wipe-up", "the second picture uncovered by an edge moving up")                       \
  /* An edge moves from the top to the bottom; B above it. */                                          \
  X(WipeDown, 259, "wipe-down", "the second picture uncovered by an edge moving down")                 \
  /* A 45-degree edge moves from the lower-right corner to the upper-left; B behind it. */             \
  X(WipeUpLeft, 260, "wipe-up-left", "a diagonal edge from lower right to upper left")                 \
  /* A 45-degree edge moves from the lower-left corner to the upper-right; B behind it. */             \
  X(WipeUpRight, 261, "wipe-up-right", "a diagonal edge from lower left to upper right")               \
  /* A 45-degree edge moves from the upper-right corner to the lower-left; B behind it. */             \
  X(WipeDownLeft, 262, "wipe-down-left", "a diagonal edge from upper right to lower left")             \
  /* A 45-degree edge moves from the upper-left corner to the lower-right; B behind it. */             \
  X(WipeDownRight, 263, "wipe-down-right", "a diagonal edge from upper left to lower right")           \
  /* B inside a rectangle of the frame's proportions, half-size p of the frame's. */                   \
  X(BoxOpen, 278, "box-open", "the second picture inside a rectangle growing from the centre")         \
  /* A inside a rectangle of the frame's proportions, half-size 1 - p of the frame's. */               \
  X(BoxClose, 279, "box-close", "the first picture inside a rectangle shrinking to the centre")        \
  /* B between two vertical edges moving from the centre line to the sides. */                         \
  X(BarnDoorOpenHorizontal, 280, "barn-door-open-horizontal",                                          \
    "the second picture between two edges moving apart to the sides")                                  \
  /* B outside two vertical edges moving from the sides to the centre line. */                         \
  X(BarnDoorCloseHorizontal, 281, "barn-door-close-horizontal",                                        \
    "the second picture beyond two edges moving in from the sides")                                    \
  /* B between two horizontal edges moving from the centre line to top and bottom. */                  \
  X(BarnDoorOpenVertical, 282, "barn-door-open-vertical",                                              \
    "the second picture between two edges moving apart to top and bottom")                             \
  /* B outside two horizontal edges moving from top and bottom to the centre line. */                  \
  X(BarnDoorCloseVertical, 283, "barn-door-close-vertical",                                            \
    "the second picture beyond two edges moving in from top and bottom")                               \
  /* FadeThroughBlack mirrored: each byte v fades as 255 - v fades to black, so every byte is */       \
  /* 255 at p = 1/2, rounded toward white where the black fade rounds toward black. */                 \
  X(FadeThroughWhite, 285, "fade-white", "the first picture fades to white, then the second in")       \
  /* Each pixel switches from the first image to the second at its own moment m, a fixed hash of */    \
  /* its column x and line y from the top. The line's key: k = y, k ^= k >> 16, k *= 0x7FEB352D, */    \
  /* k ^= k >> 15, k *= 0x846CA68B, k ^= k >> 16 (mod 2^32); then v = (x ^ k) mod 2^16, */             \
  /* v *= 0x2D4B, v ^= v >> 8, m = (v + (k >> 16)) * 0x9E37 (mod 2^16). The pixel shows the second */  \
  /* image when (m * 100) >> 16 is below the percent, or m >> 6 below the step of 1/1024; all its */   \
  /* bytes switch together. */                                                                         \
  X(RandomDissolve, 286, "random-dissolve",                                                            \
    "the second picture appears pixel by pixel in a fixed random order")

/* The number of rows of MOLVANE_TRANSITION_KINDS, a constant expression. */
#define MOLVANE_TRANSITION_KIND_ONE(name, value, toolName, summary) +1
#define MOLVANE_TRANSITION_KIND_COUNT (0 MOLVANE_TRANSITION_KINDS(MOLVANE_TRANSITION_KIND_ONE))

#endif /* MOLVANE_KINDS_H */
