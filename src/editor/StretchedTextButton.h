#pragma once

#include "editor/DenseImageButton.h"

// Gives a button the top bar's text-button face, stretched to whatever width
// the button has (the ceiling and the A/B buttons are wider or narrower than
// SAVE and DELETE, whose face keeps its proportions), with the dense face
// filling it the same way above scale 1, and lets it take keyboard focus.
// message thread
void useStretchedTextButtonFace (DenseImageButton& button);

// Gives a label the look of a text button's caption: the editor's face in
// white, centred across the whole width, and lets the clicks through to the
// button under it.
// message thread
void useTextButtonCaptionLook (juce::Label& caption, const juce::Font& font);
