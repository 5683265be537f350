// The program's one state record, and how its flags switch.
#include "viewer/viewer_state.h"

ViewerState& Viewer() {
    static ViewerState state;
    return state;
}

std::int32_t Toggled(std::int32_t flag) {
    return flag == 0 ? 1 : 0;
}
