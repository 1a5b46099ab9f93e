#pragma once

namespace platform_detail {

class RowArranger;

// How far a form is in being shown, as RowArranger drives it: where the
// window manager tells no frame in advance, the form's show handler waits
// for the real frame, and Show's activation waits for the handler, so that
// the windows the handler shows are activated first. The form only reads
// it. UI thread only.
class ShowState
{
public:
    // The show handler runs: the form reports the place asked for, since
    // the manager may not have moved the frame there yet.
    bool RunningHandler() const { return m_stage == Stage::RunningHandler; }
    // The show handler waits for the real frame.
    bool AwaitingFrame() const { return m_stage == Stage::AwaitingFrame; }

private:
    friend class RowArranger;

    enum class Stage { Shown, AwaitingFrame, RunningHandler };
    Stage m_stage = Stage::Shown;
    // Show asked for the activation while the handler waited.
    bool m_activateWhenShown = false;
};

} // namespace platform_detail
