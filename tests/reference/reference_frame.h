// The straightforward frame step: one plain loop per stage, operating on
// appState exactly as computeFrame(), stepParticles() and fadeImage() must.
#pragma once

void referenceComputeFrame();
void referenceStepParticles();
void referenceFadeImage();
