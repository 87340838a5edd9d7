#include "parameters/FeroluneParameters.h"
#include "parameters/ParameterValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A host thread automates while the message thread sets values and delivers
// pending updates: once both stop and the last delivery has run, the control
// shows the parameter's value, whatever the interleaving was.
TEST (ParameterUiConcurrency, DeliveredValueIsNeverOlderThanTheParameter)
{
    auto set = createFeroluneParameterSet();
    auto& model = set->get<focusIndex>();
    ParameterValue<float> value (model);

    float shown = -1.0f; // message thread only
    model.setUiCallback ([&shown] (float v) { shown = v; });

    std::atomic<bool> stop { false };
    std::thread host ([&] {
        for (int i = 0; ! stop.load(); ++i)
            value.setValue ((float) (i % 100) / 100.0f);
    });

    for (int i = 0; i < 20000; ++i)
    {
        if (i % 3 == 0)
            value.setPlainValueAndNotify (0.999f, true);
        value.deliverPendingUiUpdate();
    }
    stop = true;
    host.join();

    // Whatever is pending now is older than the message thread's next value.
    std::thread last ([&] { value.setValue (0.25f); });
    last.join();
    value.setPlainValueAndNotify (0.5f, true);
    value.deliverPendingUiUpdate();
    EXPECT_FLOAT_EQ (shown, 0.5f);
    EXPECT_FLOAT_EQ (shown, value.getPlainValue());
    model.clearUiCallback();
}
