#pragma once

#include <array>
#include <cstddef>

namespace FactoryPresets
{
constexpr std::size_t count = 19;

// The factory preset documents, in list order.
extern const std::array<const char*, count> texts;
} // namespace FactoryPresets
