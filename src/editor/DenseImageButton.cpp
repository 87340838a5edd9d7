#include "editor/DenseImageButton.h"

#include "editor/PixelDensity.h"

void DenseImageButton::setDenseImages (const juce::Image& normal, const juce::Image& pressed)
{
    denseNormal = normal;
    densePressed = pressed;
    repaint();
}

void DenseImageButton::setDenseImagesFillButton (bool fill)
{
    fillButton = fill;
    repaint();
}

void DenseImageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto pressed = isEnabled() && (down || getToggleState());
    const auto scaleOne = pressed ? getDownImage() : getNormalImage();
    auto& dense = pressed ? densePressed : denseNormal;
    if (! PixelDensity::wantsDenseArtwork (g) || ! scaleOne.isValid() || ! dense.isValid())
    {
        juce::ImageButton::paintButton (g, highlighted, down);
        return;
    }

    // The rectangle juce::ImageButton gives the scale-1 image when it scales
    // it to the button's size with its proportions kept, centred; the dense
    // image fills the same rectangle.
    const auto imageRatio = (float) scaleOne.getHeight() / (float) scaleOne.getWidth();
    const auto buttonRatio = (float) getHeight() / (float) getWidth();
    auto w = getWidth();
    auto h = getHeight();
    // Unless it is stretched to the button, as the scale-1 image then is.
    if (! fillButton && imageRatio > buttonRatio)
        w = juce::roundToInt ((float) h / imageRatio);
    else if (! fillButton)
        h = juce::roundToInt ((float) w * imageRatio);
    getLookAndFeel().drawImageButton (g, &dense, (getWidth() - w) / 2, (getHeight() - h) / 2, w, h, {}, 1.0f, *this);
}
