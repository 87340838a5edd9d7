#pragma once

#include "processor/BoundEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Processor;

// What the processor talks to: the window's base with its ready flag, the
// control binding and the preset box's state hooks. On destruction it makes
// the processor drop every UI callback, so nothing calls into a gone control.
// message thread
class GuiEditor : public juce::AudioProcessorEditor, public BoundEditor
{
public:
    explicit GuiEditor (Processor& owner);
    ~GuiEditor() override;

    // True once the concrete editor's controls exist; only then may they be bound.
    bool isReady() const override { return ready; }

    // Binds every control to its host parameter, replacing earlier bindings.
    void connectControls() override = 0;

    // The preset box's part of a state document. The processor's
    // CurrentPreset keeps the box's folder and loaded entry, so it needs
    // neither; they serve callers with a document of their own.
    virtual void writeEditorState (juce::XmlElement& state);
    virtual void readEditorState (const juce::XmlElement& state);

protected:
    Processor& ownerProcessor;
    bool ready = false;
};
