// Message traces for tests: a trace build records what the two window
// procedures receive and answer, so runs on different window systems can be
// compared. In the program itself these calls compile to nothing.
#pragma once

#include "platform/win32.h"

#ifdef PARTICLES_TRACE_MESSAGES
// Appends one line for the messages our code acts on, to the file named by
// PARTICLES_TRACE_FILE.
void traceMessage(const char *procedure, UINT message, WPARAM wParam, LRESULT result);
#define TRACE_MESSAGE(procedure, message, wParam, result) traceMessage(procedure, message, wParam, result)
#else
#define TRACE_MESSAGE(procedure, message, wParam, result) ((void)0)
#endif
