#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A small label that shows the value of the control the pointer rests on or
// drags, just above the control (below it when there is no room above), kept
// inside the parent. It stays while the pointer is over the control or the
// drag goes on, and hides one second after both have ended. The text is read
// again on every update(), so host automation shows while the label is up.
// It listens to the controls' mouse events and takes none of its own.
// message thread
class ValueReadout final : public juce::Component
{
public:
    using TextSource = std::function<juce::String()>;
    using Clock = std::function<juce::uint32()>; // milliseconds

    // How long the label stays after the pointer leaves or the drag ends.
    static constexpr juce::uint32 lingerMs = 1000;

    explicit ValueReadout (const juce::Font& font);
    ~ValueReadout() override;

    // Shows `text()` for `control`, inside this readout's parent, while it is
    // hovered or dragged. The control must outlive the readout or be
    // forgotten first.
    void watch (juce::Component& control, TextSource text);

    // Reads the shown control's text again, moves the label with it and hides
    // it once the linger time has passed. The owner calls it from its timer.
    void update();

    // The time source; tests give their own.
    void setClock (Clock clock);

    // The control whose value shows, or null.
    const juce::Component* getShownControl() const noexcept { return shown; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    // Mouse events of the watched controls.
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    struct Watched
    {
        juce::Component* control;
        TextSource text;
    };

    const Watched* find (const juce::Component* control) const noexcept;
    void show (const Watched& watched);
    void release();
    void hide();
    void refresh();

    const juce::Font& font;
    std::vector<std::unique_ptr<Watched>> watched;
    const Watched* current = nullptr;
    juce::Component* shown = nullptr;
    juce::String text;
    bool hovering = false;
    bool dragging = false;
    juce::uint32 releasedAt = 0;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE (ValueReadout)
};
