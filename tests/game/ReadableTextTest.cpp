// Every text of every screen is readable against what is drawn behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/ScreenTour.h"
#include "support/TextContrast.h"

namespace {

using testsupport::ContrastMeter;
using testsupport::LabelContrast;
using testsupport::Shape;
using testsupport::ShapedGame;
using testsupport::TourStop;

// One test instance: a stop of the tour, shown in a window of one shape.
struct Case {
    Shape shape;
    TourStop stop;
};

// GoogleTest finds this by argument-dependent lookup and prints the case with it in failure
// messages, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.stop.name << " at " << c.shape.name; }

// Pairs each shape with each stop, so a tour of ten stops would give 40 cases. A stop added to the
// tour is measured at all four shapes without a change here.
std::vector<Case> Cases() {
    std::vector<Case> out;
    // The reference, the window the game opens in, a wide one and the smallest it is played at.
    for (const Shape& shape :
         {testsupport::Portrait720, testsupport::Portrait450, testsupport::Landscape1280, testsupport::Landscape700})
        for (const TourStop& stop : testsupport::ScreenTour()) out.push_back({shape, stop});
    return out;
}

// Labels each screen shows, so a tour that no longer reaches them fails:
// those a play-test found unreadable, and the main words of each screen.
const std::map<std::string, std::vector<std::string>> Shown{
    {"Loading", {"LoadingWindow/mainRoot/text"}},
    {"FirstCheckIn", {"checkDayBtn/noAD/text", "info/checkday"}}, // "Check in free" on yellow
    {"MainScreen",
     {"txt_uplevelNeedExp", "txt_code", "btn_UpLevelClick/label", "lvPlate/txt_currLv", "cashOut/label",
      "btn_rain/caption/text", "btn_feed/caption/text", "btn_daily/caption/text"}},
    {"TreeTapped", {"Zavrel/GetMoneyEffect"}}, // "+2" on the sky
    {"Feeding", {"feedTimerUI/label", "feedTimerUI/txt_timeSec"}},
    {"Raining", {"txt_code", "txt_uplevelNeedExp"}},
    {"RainOffer", {"rainPanel/panel/btn_confirm/label"}},
    {"FeedOffer", {"feedPanel/panel/title", "feedPanel/panel/btn_confirm/label"}},
    {"CheckIn", {"checkDayBtn/adLabel/text", "grid/day1/day", "grid/day1/money", "grid/day2/money", "txt_tip"}},
    {"Tasks", {"panel/title", "item0/btn_collect/gray/label", "item0/Image/Text", "bigLabel"}},
    {"Rank", {"panel/title", "moneyPlate/caption", "header/date", "item9/place/text"}},
    {"Prize", {"panel/title", "btn_collectAD/txt", "marker3000/txt_amount", "moneyGo/thanks"}},
    {"Offer", {"btn_AD/txt", "btn_thanks"}},
    {"Bonus", {"panel/title", "item0/Btn_Get/txt_money"}},
    {"LuckyDraw", {"titlePlate/title", "btn_play/label"}},
    {"LuckyWheel", {"titlePlate/title", "table/label2", "table/label6", "btnBeishu1/label"}},
    {"CashOutCards", {"chooseUI/title/txt", "chooseUI/hint"}},
    {"CashOutRedeem", {"item0/stateNone/title/txt", "item0/stateNone/RedeemBtn/label"}},
    {"CashOutConfirm", {"inputField/placeholder", "emailGo/note", "btn_ok/label"}},
    {"Menu", {"btn_copy/label", "btn_settings/label"}},
    {"Settings", {"panel/title", "panel/keys"}},
    {"Debug", {"btn_ok/label", "btn_overlay/label"}},
    {"Quit", {"btn_stay/label", "btn_quit/label"}},
    {"Tip", {"txt_msg"}},
};

// Holds nothing of its own; it ties the test to Case as its parameter type.
class ReadableText : public ::testing::TestWithParam<Case> {};

TEST_P(ReadableText, EveryLabelStandsOutFromWhatIsBehindIt) {
    const Case& c = GetParam();
    // A new game for each case, so nothing done to reach one screen carries over to the next.
    ShapedGame shaped(c.shape.size);
    ASSERT_TRUE(c.stop.reach(shaped)) << "the tour did not reach " << c.stop.name;
    std::vector<engine::SceneObject*> roots;
    // Only labels below the stop's own roots are measured. A missing root ends the test here,
    // before a null pointer could get into the list.
    for (const std::string& path : c.stop.roots) {
        engine::SceneObject* root = shaped.game.Find(path);
        ASSERT_TRUE(root) << path;
        roots.push_back(root);
    }
    ContrastMeter meter(engine::UISystem::Of(*shaped.game.world.engine), c.shape.size);
    const std::vector<LabelContrast> labels = meter.Measure(roots);
    // Setting this variable to a folder saves a picture for each stop and shape and prints a line
    // for each label that shows. It does not change what passes.
    if (const char* folder = std::getenv("ZAVREL_SCREEN_SHOTS")) {
        // For looking at: the frame measured.
        std::filesystem::create_directories(folder);
        meter.Frame().SaveScreenshot(std::string(folder) + "/" + c.stop.name + "-" + c.shape.name + ".png");
    }
    // at() throws for a stop without an entry, so a stop added to the tour needs one in Shown,
    // even if its list is empty.
    for (const std::string& name : Shown.at(c.stop.name)) {
        bool found = false;
        // Names are matched against the end of the path, so "panel/title" finds
        // "feedPanel/panel/title". A label that exists but has no visible glyph pixels does not
        // count as found.
        for (const LabelContrast& label : labels)
            found = found || (label.path.ends_with(name) && label.glyphPixels > 0);
        EXPECT_TRUE(found) << name << " does not show on " << c.stop.name;
    }
    // EXPECT rather than ASSERT in this loop, so one run lists all the unreadable labels of a
    // screen instead of stopping at the first.
    for (const LabelContrast& label : labels) {
        // What nothing of shows (hidden behind another control) is not read.
        if (label.glyphPixels == 0) continue;
        // The needed ratio comes with each label, so labels on one screen may have different
        // limits. Equality passes: 3.0 against a needed 3.0 is enough.
        EXPECT_GE(label.ratio, label.needed) << label.path << " \"" << label.text << "\" at " << label.size << " units";
        if (std::getenv("ZAVREL_SCREEN_SHOTS"))
            std::printf("%s %s | %s | %s | %.1f | %.2f\n", c.stop.name.c_str(), c.shape.name, label.path.c_str(),
                        label.text.c_str(), label.size, label.ratio);
    }
}

// GoogleTest wants unique names made of letters, digits and underscores. The names are joined as
// they are, so stop and shape names must keep to those characters, and no pair may repeat.
INSTANTIATE_TEST_SUITE_P(Screens, ReadableText, ::testing::ValuesIn(Cases()), [](const auto& paramInfo) {
    return paramInfo.param.stop.name + "_" + paramInfo.param.shape.name;
});

} // namespace
