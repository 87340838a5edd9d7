#pragma once

// Receives the host tempo, for stages whose times follow it.
class BPMListener
{
public:
    virtual ~BPMListener() = default;

    // bpm: quarter notes per minute.
    virtual void tempoChanged (double bpm) = 0;
};
