// One frame of the animation: the repulsion cycle, the particles' move and
// plot, and the fade that turns the plots into sinking tails.
#pragma once

#include "lit_chunks.h"

// The cycle count, stepParticles() and fadeImage(), in this order.
void computeFrame();

// Updates and plots every particle once, in array order and in place.
void stepParticles();

// One in-place pass over the image and three further rows.
void fadeImage();

// The record of the last fade (lit_chunks.h), where it says what the image
// holds: null before a fade, once anything else may have written the image
// (the plots, a new work block, forgetLitChunks()), and where it found no
// memory. Exact for the pass's rows, the image's first.
const LitChunks *litChunks();

// For code that writes the image outside the frame step: the record no
// longer says what the image holds, and the next fade's changes are not
// taken from the picture before.
void forgetLitChunks();
