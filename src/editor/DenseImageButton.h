#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An image button that also holds its normal and pressed images with twice
// the pixels each way, and paints those, in the same place and size, into a
// context that draws at more than one physical pixel per logical pixel. The
// dense images are drawn at full opacity without overlay colours, as the
// editor sets up all its image buttons.
//
// A dense image fills the rectangle the scale-1 image is fitted into; it is
// sharpest with twice that rectangle's pixels each way (an image the button
// shrinks at scale 1 need not be exactly twice its size at scale 2).
// message thread
class DenseImageButton final : public juce::ImageButton
{
public:
    // The dense images, or invalid images to draw the scale-1 ones at every scale.
    void setDenseImages (const juce::Image& normal, const juce::Image& pressed);
    // Tells the button its scale-1 images were set to fill it, proportions
    // not kept (juce::ImageButton keeps that choice to itself): the dense
    // images then fill it as well.
    void setDenseImagesFillButton (bool fill);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Image denseNormal, densePressed;
    bool fillButton = false;
};
