#pragma once

// What the processor needs of its editor: whether it finished constructing,
// and a way to bind its controls to the (possibly new) parameters again.
// message thread
class BoundEditor
{
public:
    virtual ~BoundEditor() = default;
    virtual bool isReady() const = 0;
    virtual void connectControls() = 0;
};
