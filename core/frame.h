// One frame of the animation: the repulsion cycle, the particles' move and
// plot, and the fade that turns the plots into sinking tails.
#pragma once

// The cycle count, stepParticles() and fadeImage(), in this order.
void computeFrame();

// Updates and plots every particle once, in array order and in place.
void stepParticles();

// One in-place pass over the image and three further rows.
void fadeImage();
