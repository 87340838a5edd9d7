// Draws every picture of the editor and writes it into the assets folder:
// the two backgrounds and the knob as SVG, the strips and small images as PNG.
// Usage: ferolune_artwork <output folder> <font.ttf> [--preview <folder>]
// With --preview the backgrounds are also rendered to PNG for a quick look.

#include "BackgroundArt.h"
#include "ImageArt.h"
#include "KnobArt.h"
#include "Palette.h"
#include "SvgBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writeText (const juce::File& file, const juce::String& text)
{
    // Written byte for byte, so the output only changes when the drawing does.
    return file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Encodes the whole PNG into memory first; if encoding fails the && stops before the file is
// touched, so the old file stays as it was.
bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::MemoryOutputStream data;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, data) && file.replaceWithData (data.getData(), data.getDataSize());
}

// Reads back an SVG that main has already written, so it must run after the background files
// exist. It returns false when the file can't be parsed or isn't a drawable.
bool renderPreview (const juce::File& svgFile, const juce::File& pngFile)
{
    auto xml = juce::parseXML (svgFile);
    auto drawable = xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
    if (drawable == nullptr)
        return false;
    // 900 x 540 matches the background canvas; the image starts cleared to transparent and the
    // drawing is painted at scale 1.
    juce::Image image (juce::Image::ARGB, 900, 540, true);
    juce::Graphics g (image);
    drawable->draw (g, 1.0f);
    return writePng (pngFile, image);
}
} // namespace

int main (int argc, char** argv)
{
    // The GUI initialiser stays alive for all of main, because the typeface, images and Graphics
    // contexts below rely on JUCE's graphics support being set up.
    juce::ScopedJuceInitialiser_GUI juce;

    // Wrong usage exits with 2, while font or file failures exit with 1, so a script can tell them
    // apart.
    if (argc < 3)
    {
        std::cerr << "usage: ferolune_artwork <output folder> <font.ttf> [--preview <folder>]\n";
        return 2;
    }

    // getChildFile resolves relative arguments against the working directory and returns absolute
    // ones unchanged.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData))
    {
        std::cerr << "cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    // The font is loaded from memory rather than installed. createDirectory also succeeds when the
    // folder already exists, so reruns overwrite files in place.
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr || ! output.createDirectory())
    {
        std::cerr << "cannot load the font or create " << output.getFullPathName() << "\n";
        return 1;
    }
    // One Lettering, holding the loaded typeface, serves both background languages.
    const Lettering lettering (typeface);

    // Each write is evaluated before "&& ok", so a failed file never short-circuits the remaining
    // writes. Every picture is still attempted, and ok only records that something failed.
    bool ok = true;
    // The unique_ptr returned by createBackgroundSvg or createKnobSvg lives until the end of the
    // calling statement, which covers the dereference passed in here.
    auto svg = [&] (const char* name, const juce::XmlElement& root) { ok = writeText (output.getChildFile (name), Svg::toText (root)) && ok; };
    auto png = [&] (const char* name, const juce::Image& image) { ok = writePng (output.getChildFile (name), image) && ok; };

    svg ("background_en.svg", *createBackgroundSvg (lettering, EditorLanguage::english));
    svg ("background_pt.svg", *createBackgroundSvg (lettering, EditorLanguage::portuguese));
    svg ("knob.svg", *createKnobSvg());

    png ("bar_green.png", ImageArt::barStrip (Palette::fillGreen));
    png ("bar_magenta.png", ImageArt::barStrip (Palette::fillMagenta));
    png ("bar_yellow.png", ImageArt::barStrip (Palette::fillYellow));
    png ("bar_grey.png", ImageArt::barStrip (Palette::fillGrey));
    png ("meter.png", ImageArt::meterStrip());
    png ("switch_up.png", ImageArt::switchImage (false));
    png ("switch_down.png", ImageArt::switchImage (true));
    png ("arrow_left.png", ImageArt::arrow (false, Palette::arrow));
    png ("arrow_left_pressed.png", ImageArt::arrow (false, Palette::arrowPressed));
    png ("arrow_right.png", ImageArt::arrow (true, Palette::arrow));
    png ("arrow_right_pressed.png", ImageArt::arrow (true, Palette::arrowPressed));
    png ("button.png", ImageArt::textButton (Palette::buttonFace, Palette::buttonBorder));
    png ("button_pressed.png", ImageArt::textButton (Palette::buttonFacePressed, Palette::buttonBorderPressed));

    // The same pictures with twice the pixels, for screens at 200 %.
    constexpr int dense = 2;
    png ("bar_green_2x.png", ImageArt::barStrip (Palette::fillGreen, dense));
    png ("bar_magenta_2x.png", ImageArt::barStrip (Palette::fillMagenta, dense));
    png ("bar_yellow_2x.png", ImageArt::barStrip (Palette::fillYellow, dense));
    png ("bar_grey_2x.png", ImageArt::barStrip (Palette::fillGrey, dense));
    png ("meter_2x.png", ImageArt::meterStrip (dense));
    png ("switch_up_2x.png", ImageArt::switchImage (false, dense));
    png ("switch_down_2x.png", ImageArt::switchImage (true, dense));
    png ("arrow_left_2x.png", ImageArt::arrow (false, Palette::arrow, dense));
    png ("arrow_left_pressed_2x.png", ImageArt::arrow (false, Palette::arrowPressed, dense));
    png ("arrow_right_2x.png", ImageArt::arrow (true, Palette::arrow, dense));
    png ("arrow_right_pressed_2x.png", ImageArt::arrow (true, Palette::arrowPressed, dense));
    png ("button_2x.png", ImageArt::textButton (Palette::buttonFace, Palette::buttonBorder, dense));
    png ("button_pressed_2x.png", ImageArt::textButton (Palette::buttonFacePressed, Palette::buttonBorderPressed, dense));

    // The flag is recognised only as the third argument with a folder after it; any other trailing
    // arguments are ignored.
    if (argc >= 5 && juce::String (argv[3]) == "--preview")
    {
        const juce::File preview (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]));
        ok = preview.createDirectory() && ok;
        // The previews read back the SVG files written above, so this loop has to stay after those
        // calls.
        for (const auto* name : { "background_en", "background_pt" })
            ok = renderPreview (output.getChildFile (juce::String (name) + ".svg"), preview.getChildFile (juce::String (name) + ".png")) && ok;
    }

    // Exit status 1 still leaves every file that did succeed in place.
    if (! ok)
        std::cerr << "could not write every file\n";
    return ok ? 0 : 1;
}
