#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A table written as CSV: a header line, then one line per row. Numbers are
// written with a fixed number of decimals, so a rerun writes the same bytes.
class CsvTable
{
public:
    explicit CsvTable (const juce::StringArray& columns);

    void addRow (const juce::StringArray& cells);

    // Atomically: to a temporary file beside `file`, moved into place when complete.
    bool writeTo (const juce::File& file) const;

    static juce::String number (double value, int decimals = 4);
    // An empty cell where there is no value.
    static juce::String number (std::optional<double> value, int decimals = 4);

private:
    juce::String text;
};
