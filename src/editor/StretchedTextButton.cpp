/*
 * Gives a DenseImageButton the shared text-button face from embedded PNGs (normal and pressed,
 * each at 1x and 2x). It also styles a Label as the caption drawn over that face.
 */
#include "editor/StretchedTextButton.h"

#include <FeroluneData.h>

namespace
{
// ImageCache keeps decoded images, so buttons set up from the same data share them.
juce::Image imageOf (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

void useStretchedTextButtonFace (DenseImageButton& button)
{
    // The face stretches to the button's bounds without keeping its proportions or resizing the
    // button. There is no hover image, and the pressed image also serves as the toggled-on face.
    button.setImages (false, true, false, imageOf (FeroluneData::button_png, FeroluneData::button_pngSize), 1.0f, {}, {}, 1.0f, {},
                      imageOf (FeroluneData::button_pressed_png, FeroluneData::button_pressed_pngSize), 1.0f, {}, 0.0f);
    button.setDenseImages (imageOf (FeroluneData::button_2x_png, FeroluneData::button_2x_pngSize),
                           imageOf (FeroluneData::button_pressed_2x_png, FeroluneData::button_pressed_2x_pngSize));
    button.setDenseImagesFillButton (true);
    button.setWantsKeyboardFocus (true);
}

void useTextButtonCaptionLook (juce::Label& caption, const juce::Font& font)
{
    caption.setFont (font);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    caption.setJustificationType (juce::Justification::centred);
    // The caption fills the button's width; the default insets would squeeze it.
    caption.setBorderSize ({});
    // Clicks pass through the caption to the button beneath.
    caption.setInterceptsMouseClicks (false, false);
}
