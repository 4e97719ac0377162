// The text-input box without a window of the X window system (as with SDL's dummy video driver): every call is
// harmless and nothing is shown or reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EditBox.h"

TEST(EditBoxWithoutAWindow, ShowDoesNothingAndNothingIsReported) {
    std::vector<std::string> reports;
    qz::EditBox::setTextCallback(
        [&](const std::string &name, const std::string &text) { reports.push_back(name + " " + text); });
    qz::EditBox::ShowInfo info;
    info.defaultValue = "text";
    info.width = 100;
    info.height = 30;
    qz::EditBox::show(info);
    EXPECT_FALSE(qz::EditBox::isShown());
    qz::EditBox::processEvents();
    qz::EditBox::onMainWindowPress();
    qz::EditBox::hide();
    qz::EditBox::hide();
    EXPECT_FALSE(qz::EditBox::isShown());
    EXPECT_TRUE(reports.empty());
    qz::EditBox::setTextCallback(nullptr);
}
