/*
 * Builds the whole CSV in one string, with the header line from the constructor and one line per
 * addRow. writeTo() then puts it on disk in a single replacement.
 */
#include "CsvTable.h"

CsvTable::CsvTable (const juce::StringArray& columns) : text (columns.joinIntoString (",") + "\n") {}

void CsvTable::addRow (const juce::StringArray& cells) { text << cells.joinIntoString (",") << "\n"; }

bool CsvTable::writeTo (const juce::File& file) const
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    // The text goes to a hidden temporary file beside the target, and it is moved over the target
    // only if that write succeeded. A failed write therefore leaves any earlier file untouched.
    return temporary.getFile().replaceWithText (text, false, false, "\n") && temporary.overwriteTargetFileWithTemporary();
}

juce::String CsvTable::number (double value, int decimals)
{
    auto cell = juce::String (value, decimals);
    return cell == "-" + juce::String (0.0, decimals) ? juce::String (0.0, decimals) : cell; // no "-0.0000"
}

juce::String CsvTable::number (std::optional<double> value, int decimals)
{
    // A missing value gives an empty cell between the commas.
    return value ? number (*value, decimals) : juce::String();
}
