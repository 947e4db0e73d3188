#pragma once
// A play area on its own, with fingers: press, move and release at a point or on
// a touch zone, robbers sent in on purpose, and the waves stopped where a test
// wants only its own robbers on the field.

#include <string>
#include <vector>

#include "platform/engine/menu.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/play_area_fixture.h"

namespace shooting_test {

using Dir = Play_Area::Direction;
using engine::InputEvent;
using engine::Vec2;

class ShootingFixture : public play_area_test::PlayAreaFixture {
protected:
    /// A new game whose wave timer is stopped: only the robbers a test sends come.
    Play_Area& quietGame(engine::Size visible = {1024, 768}) {
        Play_Area& area = play(visible);
        area.unschedule(&Play_Area::Call_Kild_Rober);
        return area;
    }
    /// A single robber slides in from d; after 0.1 s it stands at its stop point.
    void sendRobber(Play_Area& area, Dir d, Play_Area::Robber_Set set = Play_Area::Single_Set) {
        area.Enter_Robber(set, d);
        frames(6);
    }

    static Vec2 zoneCentre(const Play_Area& area, Dir d) { return area.Killer_4[d]->position(); }
    static Vec2 pauseArea(const Play_Area& area) { return area.Start_Img->position(); }
    /// A node's centre on the screen.
    static Vec2 worldCentre(const engine::Node& node) { return node.parent()->nodeToWorld().apply(node.position()); }

    void press(Vec2 p, int id = 0) { touch(InputEvent::Kind::Began, p.x, p.y, id); }
    void moveTo(Vec2 p, int id = 0) { touch(InputEvent::Kind::Moved, p.x, p.y, id); }
    void release(Vec2 p, int id = 0) { touch(InputEvent::Kind::Ended, p.x, p.y, id); }
    /// Began in one frame and ended in the next.
    void tapAt(Vec2 p) {
        press(p);
        frames(1);
        release(p);
        frames(1);
    }
    void shootAt(const Play_Area& area, Dir d) { tapAt(zoneCentre(area, d)); }
    void tapItem(const engine::MenuItem& item) { tapAt(worldCentre(item)); }

    /// Ends the game with three wrong shots at an empty direction; the board is up after.
    void endWithWrongShots(Play_Area& area, Dir empty = Play_Area::Right_down) {
        for (int i = 0; i < 3; ++i) shootAt(area, empty);
        frames(12);
    }
    /// Opens the pause menu with a tap on the pause area.
    void pauseGame(const Play_Area& area) { tapAt(pauseArea(area)); }

    /// A finger that begins where no menu item is, so the play area gets it, and is
    /// lifted on the pause area (the pause menu covers that area).
    void slideOntoThePauseArea(const Play_Area& area, int id = 0) {
        press(besideEveryMenu(area), id);
        moveTo(pauseArea(area), id);
    }
    Vec2 besideEveryMenu(const Play_Area& area) const {
        const engine::Size screen = eng->visibleSize();
        for (float y = 2; y < screen.height; y += 8)
            for (float x = 2; x < screen.width; x += 8)
                if (!onAnyMenuItem(area, {x, y})) return {x, y};
        ADD_FAILURE() << "the menus cover the whole screen";
        return {};
    }
    static bool onAnyMenuItem(const Play_Area& area, Vec2 p) {
        for (const auto& child : area.children())
            if (auto* menu = dynamic_cast<const engine::Menu*>(child.get()); menu && menu->itemAt(p)) return true;
        return false;
    }
    static int menusIn(const Play_Area& area) {
        int count = 0;
        for (const auto& child : area.children()) count += dynamic_cast<const engine::Menu*>(child.get()) != nullptr;
        return count;
    }

};

}  // namespace shooting_test
