#include "appstate.h"

AppState appState = {
    DEFAULT_SETTINGS, RANDOM_INITIAL_STATE, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, {}, nullptr, 0,
};
