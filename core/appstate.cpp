/*
 * Defines the program's one shared record, which begins in its start state.
 */
#include "appstate.h"

AppState appState;
