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
