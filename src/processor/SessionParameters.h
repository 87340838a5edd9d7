#pragma once

#include "processor/EditSession.h"

// Connects an EditSession to a parameter record: the settings it keeps in
// the slots and the way it reads and writes the host parameters.
namespace SessionParameters
{
template <typename Record>
SettingsSlots::Settings settingsOf (const Record& record)
{
    SettingsSlots::Settings settings {};
    record.forEachValue ([&settings] (auto& value, size_t index) {
        value.withParameter ([&] (auto& p) {
            using T = std::decay_t<decltype (p.defaultValue)>;
            settings[index] = { p.name, (float) p.minimum, (float) p.maximum, std::is_same_v<T, bool>, p.inPreset };
        });
    });
    return settings;
}

// slotsChanged: called after a switch or a copy changed what the host state keeps.
template <typename Record>
EditSession::Access accessTo (Record& record, std::function<void()> slotsChanged)
{
    EditSession::Access access;
    access.slotsChanged = std::move (slotsChanged);
    access.read = [&record] (size_t index) {
        float result = 0.0f;
        record.forEachValue ([&] (auto& value, size_t i) {
            if (i == index)
                result = (float) value.getPlainValue();
        });
        return result;
    };
    // An edit of the plug-in's own, as a host expects one: inside a gesture,
    // with the exact plain value (a trip through the 0-1 scale may round).
    access.writeAsEdit = [&record] (size_t index, float plain) {
        record.forEachValue ([&] (auto& value, size_t i) {
            using T = std::decay_t<decltype (value.getPlainValue())>;
            const auto newValue = std::is_same_v<T, bool> ? (T) (plain != 0.0f) : (T) plain;
            if (i != index || value.getPlainValue() == newValue)
                return;
            value.beginChangeGesture();
            value.setPlainValueAndNotify (newValue, true);
            value.endChangeGesture();
        });
    };
    return access;
}
} // namespace SessionParameters
