#pragma once

class PresetHandlerBase;

// Registers the nineteen built-in presets with a preset box, in list order,
// each under the name its document carries. The caller then calls
// factoryPresetsAdded(). message thread
void registerFactoryPresets (PresetHandlerBase& box);
