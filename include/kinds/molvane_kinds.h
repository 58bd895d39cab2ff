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
  /* B where (dx, dy), y down, lies less than p of a turn clockwise from twelve o'clock: decided */       \
  /* exactly by halves and cross products against an integer hand; the centre from p > 0. */              \
  /* Soft: a band softness/1000 of a turn wide travels round from twelve o'clock. */                      \
  X(ClockWipe, 284, "clock-wipe", "the second picture swept in clockwise from twelve o'clock")

/* The number of rows of MOLVANE_TRANSITION_KINDS, a constant expression. */
#define MOLVANE_TRANSITION_KIND_ONE(name, value, toolName, summary) +1
#define MOLVANE_TRANSITION_KIND_COUNT (0 MOLVANE_TRANSITION_KINDS(MOLVANE_TRANSITION_KIND_ONE))

#endif /* MOLVANE_KINDS_H */
