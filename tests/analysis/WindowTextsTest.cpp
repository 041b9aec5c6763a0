// The main window's layout file and the texts the headless window and
// quendal-check use must not drift apart.

#include "analysis/WindowTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string mainForm() {
    // Binary mode keeps the file's bytes unchanged; a file that cannot be opened yields an empty
    // string, which the class assertion in the test catches.
    std::ifstream in(QUENDAL_SOURCE_DIR "/resources/forms/MainUnit.ui", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// &amp; is replaced last, so an escaped entity such as "&amp;lt;" becomes "&lt;" and not "<"; each
// search resumes just past the last replacement.
std::string unescaped(std::string text) {
    for (const auto& [entity, byte] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (std::size_t at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), byte);
    return text;
}

// The caption a widget of the layout is given, or "(none)".
std::string captionIn(const std::string& form, const std::string& widget) {
    // Matching the name attribute with the closing quote and bracket keeps one widget name from
    // matching another that begins the same way.
    const std::size_t start = form.find("name=\"" + widget + "\">");
    if (start == std::string::npos)
        return "(no widget)";
    const std::size_t end = form.find("</widget>", start);
    const std::string open = "<property name=\"caption\"><string>";
    const std::size_t caption = form.find(open, start);
    // A caption found after this widget's closing tag belongs to a later widget, so it counts as
    // none.
    if (caption == std::string::npos || caption > end)
        return "(none)";
    const std::size_t from = caption + open.size();
    return unescaped(form.substr(from, form.find("</string>", from) - from));
}

// Each named widget's caption must equal the text the code uses for it.
TEST(WindowTexts, LayoutShowsTheSameCaptions) {
    const std::string form = mainForm();
    ASSERT_NE(form.find("<class>TMainForm</class>"), std::string::npos);
    using analysis::Caption;
    const std::pair<const char*, std::string_view> labels[] = {
        {"FileNameLabel", analysis::startCaption(Caption::FileName)},
        {"SizeLabel", analysis::startCaption(Caption::Size)},
        {"Label14", analysis::startCaption(Caption::Rate14)},
        {"Label28", analysis::startCaption(Caption::Rate28)},
        {"Label33", analysis::startCaption(Caption::Rate33)},
        {"Label56", analysis::startCaption(Caption::Rate56)},
        {"Label64", analysis::startCaption(Caption::Rate64)},
        {"Label128", analysis::startCaption(Caption::Rate128)},
        {"HinweisLabel", analysis::kHinweisText},
        {"OKLabel", analysis::kOkText},
    };
    // The widget name is streamed into a failure message so a mismatch says which label drifted.
    for (const auto& [widget, text] : labels)
        EXPECT_EQ(captionIn(form, widget), text) << widget;
}

} // namespace
