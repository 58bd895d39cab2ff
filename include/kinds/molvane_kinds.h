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
 * Beside each row, its rule: p is the frame's progress, from 0 to 1 (for the kinds
 * from 256 on, exactly the whole percent or the 1/1024 step of the precision in force,
 * after easing). A is the first image, B the second; the frame is W x H pixels as a
 * person sees it, x counted from the left, y from the top (in memory the bottom row
 * comes first). round() takes halves up. A pixel that "shows" a pixel of an image
 * takes all its bytes; an absent image is black. From 256 on, the padding bytes of a
 * row follow its last pixel: the padding of the row that pixel comes from, blended as
 * that pixel is.
 *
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

#define MOLVANE_TRANSITION_KINDS(X)                                                                       \
  /* The first image fades to black while p < 1/2, the second in from black from p = 1/2 on. */           \
  X(FadeThroughBlack, 0, "fade-through-black", "the first picture fades to black, then the second in")    \
  /* A weighted mix moving from the first image at p = 0 to the second at p = 1: the default. */          \
  X(CrossDissolve, 1, "dissolve", "the first picture dissolves into the second")                          \
  /* The first image while p < 1/2, the second from p = 1/2 on. */                                        \
  X(Cut, 2, "cut", "the first picture until halfway, then the second")                                    \
  /* Every frame black. */                                                                                \
  X(Black, 3, "black", "every frame black")                                                               \
  /* An edge moves from the right side to the left; B on its right. */                                    \
  X(WipeLeft, 256, "wipe-left", "the second picture uncovered by an edge moving from right to left")      \
  /* An edge moves from the left side to the right; B on its left. */                                     \
  X(WipeRight, 257, "wipe-right", "the second picture uncovered by an edge moving from left to right")    \
  /* An edge moves from the bottom to the top; B below it. */                                             \
  X(WipeUp, 258, "wipe-up", "the second picture uncovered by an edge moving up")                          \
  /* An edge moves from the top to the bottom; B above it. */                                             \
  X(WipeDown, 259, "wipe-down", "the second picture uncovered by an edge moving down")                    \
  /* A 45-degree edge moves from the lower-right corner to the upper-left; B behind it. */                \
  X(WipeUpLeft, 260, "wipe-up-left", "a diagonal edge from lower right to upper left")                    \
  /* A 45-degree edge moves from the lower-left corner to the upper-right; B behind it. */                \
  X(WipeUpRight, 261, "wipe-up-right", "a diagonal edge from lower left to upper right")                  \
  /* A 45-degree edge moves from the upper-right corner to the lower-left; B behind it. */                \
  X(WipeDownLeft, 262, "wipe-down-left", "a diagonal edge from upper right to lower left")                \
  /* A 45-degree edge moves from the upper-left corner to the lower-right; B behind it. */                \
  X(WipeDownRight, 263, "wipe-down-right", "a diagonal edge from upper left to lower right")              \
  /* s = round(W p): columns x >= W - s show B's columns x - (W - s), the others A's column x. */         \
  X(SlideLeft, 264, "slide-left", "the second picture slides in left over the first")                     \
  /* s = round(W p): columns x < s show B's columns x + W - s, the others A's column x. */                \
  X(SlideRight, 265, "slide-right", "the second picture slides in right over the first")                  \
  /* s = round(H p): rows y >= H - s from the top show B's rows y - (H - s), the others A's row y. */     \
  X(SlideUp, 266, "slide-up", "the second picture slides in up over the first")                           \
  /* s = round(H p): rows y < s from the top show B's rows y + H - s, the others A's row y. */            \
  X(SlideDown, 267, "slide-down", "the second picture slides in down over the first")                     \
  /* s = round(W p): columns x < W - s show A's columns x + s, the others B's columns x - (W - s). */     \
  X(PushLeft, 268, "push-left", "the second picture pushes the first out left")                           \
  /* s = round(W p): columns x < s show B's columns x + W - s, the others A's columns x - s. */           \
  X(PushRight, 269, "push-right", "the second picture pushes the first out right")                        \
  /* s = round(H p): rows y < H - s from the top show A's rows y + s, the others B's rows y - (H - s). */ \
  X(PushUp, 270, "push-up", "the second picture pushes the first out up")                                 \
  /* s = round(H p): rows y < s from the top show B's rows y + H - s, the others A's rows y - s. */       \
  X(PushDown, 271, "push-down", "the second picture pushes the first out down")                           \
  /* s = round(W p): columns x < W - s show A's columns x + s, the others B's column x. */                \
  X(RevealLeft, 272, "reveal-left", "the first picture moves out left, uncovering the second")            \
  /* s = round(W p): columns x < s show B's column x, the others A's columns x - s. */                    \
  X(RevealRight, 273, "reveal-right", "the first picture moves out right, uncovering the second")         \
  /* s = round(H p): rows y < H - s from the top show A's rows y + s, the others B's row y. */            \
  X(RevealUp, 274, "reveal-up", "the first picture moves out up, uncovering the second")                  \
  /* s = round(H p): rows y < s from the top show B's row y, the others A's rows y - s. */                \
  X(RevealDown, 275, "reveal-down", "the first picture moves out down, uncovering the second")            \
  /* In half pixels (dx, dy) = (2x + 1 - W, 2y + 1 - H): B where dx^2 + dy^2 < p^2 (W^2 + H^2). */        \
  /* Soft: a band softness/1000 of the corners' radius wide travels out from the centre. */               \
  X(IrisOpen, 276, "iris-open", "the second picture in a circle opening from the centre to the corners")  \
  /* As IrisOpen, A where dx^2 + dy^2 < (1 - p)^2 (W^2 + H^2), B elsewhere. */                            \
  /* Soft: a band softness/1000 of the corners' radius wide travels in from the corners. */               \
  X(IrisClose, 277, "iris-close", "the first picture in a circle closing from the corners to the centre") \
  /* B inside a rectangle of the frame's proportions, half-size p of the frame's. */                      \
  X(BoxOpen, 278, "box-open", "the second picture inside a rectangle growing from the centre")            \
  /* A inside a rectangle of the frame's proportions, half-size 1 - p of the frame's. */                  \
  X(BoxClose, 279, "box-close", "the first picture inside a rectangle shrinking to the centre")           \
  /* B between two vertical edges moving from the centre line to the sides. */                            \
  X(BarnDoorOpenHorizontal, 280, "barn-door-open-horizontal",                                             \
    "the second picture between two edges moving apart to the sides")                                     \
  /* B outside two vertical edges moving from the sides to the centre line. */                            \
  X(BarnDoorCloseHorizontal, 281, "barn-door-close-horizontal",                                           \
    "the second picture beyond two edges moving in from the sides")                                       \
  /* B between two horizontal edges moving from the centre line to top and bottom. */                     \
  X(BarnDoorOpenVertical, 282, "barn-door-open-vertical",                                                 \
    "the second picture between two edges moving apart to top and bottom")                                \
  /* B outside two horizontal edges moving from top and bottom to the centre line. */                     \
  X(BarnDoorCloseVertical, 283, "barn-door-close-vertical",                                               \
    "the second picture beyond two edges moving in from top and bottom")                                  \
  /* B where (dx, dy), y down, lies less than p of a turn clockwise from twelve o'clock: decided */       \
  /* exactly by halves and cross products against an integer hand; the centre from p > 0. */              \
  /* Soft: a band softness/1000 of a turn wide travels round from twelve o'clock. */                      \
  X(ClockWipe, 284, "clock-wipe", "the second picture swept in clockwise from twelve o'clock")            \
  /* FadeThroughBlack mirrored: each byte v fades as 255 - v fades to black, so every byte is */          \
  /* 255 at p = 1/2, rounded toward white where the black fade rounds toward black. */                    \
  X(FadeThroughWhite, 285, "fade-white", "the first picture fades to white, then the second in")          \
  /* Each pixel switches from the first image to the second at its own moment m, a fixed hash of */       \
  /* its column x and line y from the top. The line's key: k = y, k ^= k >> 16, k *= 0x7FEB352D, */       \
  /* k ^= k >> 15, k *= 0x846CA68B, k ^= k >> 16 (mod 2^32); then v = (x ^ k) mod 2^16, */                \
  /* v *= 0x2D4B, v ^= v >> 8, m = (v + (k >> 16)) * 0x9E37 (mod 2^16). The pixel shows the second */     \
  /* image when (m * 100) >> 16 is below the percent, or m >> 6 below the step of 1/1024; all its */      \
  /* bytes switch together. */                                                                            \
  X(RandomDissolve, 286, "random-dissolve",                                                               \
    "the second picture appears pixel by pixel in a fixed random order")

/* The number of rows of MOLVANE_TRANSITION_KINDS, a constant expression. */
#define MOLVANE_TRANSITION_KIND_ONE(name, value, toolName, summary) +1
#define MOLVANE_TRANSITION_KIND_COUNT (0 MOLVANE_TRANSITION_KINDS(MOLVANE_TRANSITION_KIND_ONE))

#endif /* MOLVANE_KINDS_H */
