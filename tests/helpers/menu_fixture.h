#pragma once
// The whole game launched into the main menu, with helpers to touch its sprites.

#include <string>
#include <vector>

#include "platform/engine/sprite.h"
#include "scenes/main_menu/main_screen.h"
#include "tests/helpers/game_fixture.h"

namespace menu_test {

class MenuFixture : public testing_support::GameFixture {
protected:
    MainScreen& menu() {
        auto* screen = layer<MainScreen>();
        EXPECT_NE(screen, nullptr) << "the running scene is not the main menu";
        return *screen;
    }
    /// The four sprites the touch handler tests.
    std::vector<engine::Sprite*> targets() {
        MainScreen& m = menu();
        return {m.More_Games_Btn, m.Play_Btn, m.Sound_Btn, m.Cop_Img};
    }
    /// The centre of a sprite, in engine points; fails when another touch target covers it.
    engine::Vec2 centreOf(const engine::Sprite* sprite) {
        const engine::Rect box = sprite->boundingBox();
        const engine::Vec2 centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
        for (engine::Sprite* other : targets())
            EXPECT_TRUE(other == sprite || !other->boundingBox().containsPoint(centre))
                << sprite->name() << " and " << other->name() << " overlap at the centre: move one in the art";
        return centre;
    }
    /// A point inside none of the touch targets.
    engine::Vec2 nowhere() {
        const engine::Vec2 corner{1, eng->visibleSize().height - 1};
        for (engine::Sprite* target : targets())
            EXPECT_FALSE(target->boundingBox().containsPoint(corner)) << target->name() << " covers the corner";
        return corner;
    }
    void tapOn(const engine::Sprite* sprite) {
        const engine::Vec2 c = centreOf(sprite);
        tap(c.x, c.y);
    }
};

}  // namespace menu_test
