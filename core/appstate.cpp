#include "appstate.h"

AppState appState;

void resetAppState() {
    if (appState.header) releaseWorkBlock();
    appState = AppState{};
}
