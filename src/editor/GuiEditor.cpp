/*
 * Gives the editor base its processor reference; the destructor makes the processor clear its UI
 * callbacks, and the state hooks do nothing.
 */
#include "editor/GuiEditor.h"

#include "processor/Processor.h"

GuiEditor::GuiEditor (Processor& owner) : juce::AudioProcessorEditor (owner), ownerProcessor (owner) {}

GuiEditor::~GuiEditor()
{
    ownerProcessor.clearUiCallbacks();
}

void GuiEditor::writeEditorState (juce::XmlElement&) {}

void GuiEditor::readEditorState (const juce::XmlElement&) {}
