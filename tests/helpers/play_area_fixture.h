#pragma once
// A play area running on its own (no main menu before it), with helpers to find
// its nodes by name, read the trace since a point and seed the wave picks.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/node.h"
#include "scenes/play_area/play_area.h"
#include "tests/helpers/game_fixture.h"

namespace play_area_test {

inline constexpr const char* kDirectionNames[Play_Area::kDirections] = {
    "Top", "Down", "Left", "Left_up", "Left_down", "Right", "Right_up", "Right_down"};

class PlayAreaFixture : public testing_support::GameFixture {
protected:
    /// A new engine of this visible size running a new play area; its first update is the next frame.
    Play_Area& play(engine::Size visible = {1024, 768}) {
        start(visible);
        if (!eng->hasSurface()) eng->createSurface("My Game");
        eng->runWithScene(Play_Area::createScene(*eng));
        firstUpdate = eng->frameNumber() + 1;
        Play_Area* area = layer<Play_Area>();
        EXPECT_NE(area, nullptr) << "Play_Area::createScene gave no play area";
        return *area;
    }
    /// The frame of the play area's n-th update (counted from 1).
    long updateFrame(int n) const { return firstUpdate + n - 1; }

    /// Runs frames until the play area has had n updates in all.
    void runToUpdate(int n) { frames(int(updateFrame(n) - eng->frameNumber())); }

    /// The layer's child with this name; fails the test when there is none.
    engine::Node* node(const Play_Area& area, const std::string& name) const {
        for (const auto& child : area.children())
            if (child->name() == name) return child.get();
        ADD_FAILURE() << "no node named " << name;
        return nullptr;
    }
    /// The position of a node in the play area's drawing order.
    long drawIndex(const Play_Area& area, const std::string& name) const {
        const auto& drawn = area.childrenInDrawOrder();
        for (std::size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i]->name() == name) return long(i);
        ADD_FAILURE() << "no node named " << name;
        return -1;
    }

    /// The centre of a node in engine points.
    static engine::Vec2 centreOf(const engine::Node& n) {
        const engine::Size size = n.contentSize();
        return n.nodeToWorld().apply({size.width / 2, size.height / 2});
    }
    void tapOn(const engine::Node& n) {
        const engine::Vec2 c = centreOf(n);
        tap(c.x, c.y);
    }

    /// Seeds the game's random draws so that its next number modulo `modulus` is `index`.
    void seedNextPick(Play_Area& area, std::uint32_t modulus, std::uint32_t index) {
        for (std::uint32_t seed = 1;; ++seed) {
            std::mt19937 probe(seed);
            if (probe() % modulus == index) {
                area.Game_Random.seed(seed);
                return;
            }
        }
    }

    template <class T>
    double intervalOf(const Play_Area& area, void (T::*fn)(float)) const {
        return eng->scheduler().intervalOf(area, static_cast<engine::TimerFn>(fn));
    }

    long firstUpdate = 1;
};

/// A design point in the play area's layer units.
inline engine::Vec2 at(const Play_Area& area, float x, float y) { return area.Design().at(x, y); }

}  // namespace play_area_test
