// The floor draws the game's picture: every sprite of the play scene in the order
// the game makes it, with its image, point, scale, z-order and whether it shows;
// the point where each single robber stops; and the pause menu on the screen.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "bench/floor/floor_layout.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"
#include "tests/helpers/play_area_fixture.h"

namespace {

using floor_layout::Placed;
using play_area_test::kDirectionNames;
using play_area_test::PlayAreaFixture;

class FloorLayout : public PlayAreaFixture {
protected:
    /// A game on the design screen itself, so that layer units are design units; no waves.
    Play_Area& designScreenGame() {
        Play_Area& area = play({1024, 768});
        area.unschedule(&Play_Area::Call_Kild_Rober);
        return area;
    }
};

/// The image a node draws; empty for a text line.
std::string imageOf(const engine::Node& node) {
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(&node)) return sprite->imageFile();
    if (auto* item = dynamic_cast<const engine::MenuItem*>(&node)) return item->imageFile();
    return "";
}

TEST_F(FloorLayout, EverySpriteOfThePlaySceneIsTheGames) {
    const Play_Area& area = designScreenGame();
    const std::vector<Placed> floor = floor_layout::playScene();
    const auto& made = area.children();
    ASSERT_EQ(floor.size(), made.size());
    for (std::size_t i = 0; i < floor.size(); ++i) {
        const engine::Node& node = *made[i];
        const Placed& p = floor[i];
        SCOPED_TRACE(std::to_string(i) + ": " + node.name());
        EXPECT_EQ(imageOf(node), p.image ? p.image : "");
        EXPECT_EQ(p.image == nullptr, dynamic_cast<const engine::Label*>(&node) != nullptr);
        EXPECT_EQ(node.position(), (engine::Vec2{p.at.x, p.at.y}));
        EXPECT_FLOAT_EQ(node.scaleX(), p.scale);
        EXPECT_FLOAT_EQ(node.scaleY(), p.scale);
        EXPECT_EQ(node.zOrder(), p.z);
        EXPECT_EQ(node.isVisible(), p.shown);
    }
}

TEST_F(FloorLayout, EachSingleRobberStopsWhereTheFloorStopsIt) {
    Play_Area& area = designScreenGame();
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        SCOPED_TRACE(kDirectionNames[d]);
        area.Enter_Robber(Play_Area::Single_Set, Play_Area::Direction(d));
        frames(6);  // the entry's 0.1 s
        const floor_layout::Point stop = floor_layout::kSides[d].stop;
        EXPECT_EQ(area.Killer_1[d]->position(), (engine::Vec2{stop.x, stop.y}));
    }
}

TEST_F(FloorLayout, ThePauseMenuStandsWhereTheFloorDrawsIt) {
    Play_Area& area = designScreenGame();
    area.Pause_Game();
    const engine::MenuItem* items[] = {area.Paused_Img, area.Resume_Btn, area.Restart_Btn, area.Home_Btn};
    const std::vector<Placed> floor = floor_layout::pauseMenu();
    ASSERT_EQ(floor.size(), std::size(items));
    for (std::size_t i = 0; i < floor.size(); ++i) {
        const engine::MenuItem& item = *items[i];
        const Placed& p = floor[i];
        SCOPED_TRACE(item.name());
        EXPECT_EQ(item.imageFile(), p.image);
        EXPECT_EQ(item.worldPosition(), (engine::Vec2{p.at.x, p.at.y}));
        EXPECT_FLOAT_EQ(item.scaleX(), p.scale);
        EXPECT_EQ(area.Pause_Menu->zOrder(), p.z);
        EXPECT_EQ(item.isVisible(), p.shown);
    }
}

}  // namespace
