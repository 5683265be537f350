// The frame timer and its rest.
#include "viewer/animation_timer.h"

#include "platform/timer.h"
#include "viewer/display_recording.h"

namespace {

WParam FrameTimer(const ViewerState& state) {
    return static_cast<WParam>(state.build->timerId);
}

}  // namespace

void StartAnimation(ViewerState& state) {
    // Restarted, so a new Interval counts from now.
    KillTimer(state.MainDialog, FrameTimer(state));
    SetTimer(state.MainDialog, FrameTimer(state), state.Params.Interval);
    state.AnimationAsleep = false;
}

void StopAnimation(ViewerState& state) {
    KillTimer(state.MainDialog, FrameTimer(state));
    state.AnimationAsleep = false;
}

void WakeAnimation(ViewerState& state) {
    // What nobody sees stays asleep whatever happens; showing again wakes it.
    if (state.AnimationAsleep && !state.Unseen) StartAnimation(state);
}

bool NothingCanChange(const ViewerState& state) {
    if (state.LockImage != 0 || state.Unseen) return true;
    return state.RainOn == 0 && !state.Water.stir && !IsRecording(state) &&
           state.OutlineShown == (state.MapShown != 0) &&
           StepChangesNothing(state.Field, state.Params, state.build->step);
}

void RestAnimationWhenIdle(ViewerState& state) {
    if (state.AnimationAsleep || !NothingCanChange(state)) return;
    KillTimer(state.MainDialog, FrameTimer(state));
    state.AnimationAsleep = true;
}
