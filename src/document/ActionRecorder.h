// Receives each action the undo manager executes while a macro is being recorded; the macro
// recorder implements it and turns actions into macro text.
#pragma once

namespace korv {

class EditAction;

class ActionRecorder {
public:
    virtual ~ActionRecorder() = default;
    // Recording is on and not paused.
    virtual bool IsRecording() const = 0;
    // Called before the action runs.
    virtual void RecordAction(const EditAction& action) = 0;
};

} // namespace korv
