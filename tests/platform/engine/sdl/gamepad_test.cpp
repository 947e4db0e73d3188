// Gamepads as keys: the stick's eight sectors and dead zone, the d-pad's diagonals,
// and a virtual controller (SDL's virtual joystick) plugged in, played and pulled
// out, read through the same event translation a window uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/engine/sdl/sdl_gamepad.h"
#include "platform/engine/sdl/sdl_input.h"

namespace {

using engine::Key;
using engine::KeyEvent;
using engine::sdl::dpadAim;
using engine::sdl::stickAim;

/// The stick leaned `amount` of its travel towards `degrees` (counter-clockwise from right, up positive).
std::optional<Key> stickAt(double degrees, double amount = 1.0) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    return stickAim(float(amount * std::cos(radians)), float(-amount * std::sin(radians)));
}

TEST(Gamepad, TheStickAimsByItsAngleInEightSectorsPastTheDeadZone) {
    struct Row {
        double degrees, amount;
        std::optional<Key> aim;
    };
    const Row rows[] = {
        // each sector's middle
        {0, 1, Key::AimE}, {45, 1, Key::AimNE}, {90, 1, Key::AimN}, {135, 1, Key::AimNW},
        {180, 1, Key::AimW}, {225, 1, Key::AimSW}, {270, 1, Key::AimS}, {315, 1, Key::AimSE},
        // either side of the borders between sectors
        {22, 1, Key::AimE}, {23, 1, Key::AimNE}, {67, 1, Key::AimNE}, {68, 1, Key::AimN},
        {-22, 1, Key::AimE}, {-23, 1, Key::AimSE}, {202, 1, Key::AimW}, {203, 1, Key::AimSW},
        // the dead zone, whatever the angle
        {0, 0, std::nullopt}, {90, 0.3, std::nullopt}, {200, 0.34, std::nullopt}, {90, 0.36, Key::AimN},
        {45, 0.5, Key::AimNE},
    };
    for (const Row& row : rows)
        EXPECT_EQ(stickAt(row.degrees, row.amount), row.aim) << row.degrees << " degrees at " << row.amount;
}

TEST(Gamepad, TheDpadAimsByItsArrowsAndTwoMakeADiagonal) {
    struct Row {
        bool up, down, left, right;
        std::optional<Key> aim;
    };
    const Row rows[] = {
        {true, false, false, false, Key::AimN},  {false, true, false, false, Key::AimS},
        {false, false, true, false, Key::AimW},  {false, false, false, true, Key::AimE},
        {true, false, false, true, Key::AimNE},  {true, false, true, false, Key::AimNW},
        {false, true, false, true, Key::AimSE},  {false, true, true, false, Key::AimSW},
        {false, false, false, false, std::nullopt}, {true, true, false, false, std::nullopt},
        {true, true, true, false, Key::AimW},
    };
    for (const Row& r : rows)
        EXPECT_EQ(dpadAim(r.up, r.down, r.left, r.right), r.aim) << r.up << r.down << r.left << r.right;
}

/// SDL's game-controller subsystem with a virtual controller that a test can plug in and play.
class VirtualController : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override {
        unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void plug() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick_ = SDL_JoystickOpen(index);
        ASSERT_NE(stick_, nullptr) << SDL_GetError();
        instance_ = SDL_JoystickInstanceID(stick_);
        index_ = index;
    }
    void unplug() {
        if (!stick_) return;
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
        SDL_JoystickDetachVirtual(index_);
    }
    void axis(SDL_GameControllerAxis which, double fraction) {
        SDL_JoystickSetVirtualAxis(stick_, which, Sint16(std::lround(fraction * 32767)));
    }
    void button(SDL_GameControllerButton which, bool held) {
        SDL_JoystickSetVirtualButton(stick_, which, held ? 1 : 0);
    }
    /// Everything SDL has to say now, through the window's translation; returns the keys it made.
    std::vector<KeyEvent> keys() {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) translator.translate(event, {{200, 100}, {400, 200}});
        std::vector<KeyEvent> out;
        translator.takeKeys(out);
        return out;
    }

    engine::sdl::InputTranslator translator;
    SDL_Joystick* stick_ = nullptr;
    SDL_JoystickID instance_ = -1;
    int index_ = -1;
};

TEST_F(VirtualController, StickDpadAndButtonsAreHeldKeysAndUnpluggingReleasesThem) {
    plug();
    EXPECT_TRUE(keys().empty()) << "plugging in presses nothing";

    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.7);
    axis(SDL_CONTROLLER_AXIS_LEFTY, -0.7);  // up and right
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimNE, true}}));
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.05);  // swung round to straight up
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimNE, false}, {Key::AimN, true}}));
    axis(SDL_CONTROLLER_AXIS_LEFTY, -0.2);  // eased back into the dead zone
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimN, false}}));

    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimSW, true}})) << "down and left together aim down-left";
    axis(SDL_CONTROLLER_AXIS_LEFTX, 1.0);
    EXPECT_TRUE(keys().empty()) << "the d-pad wins over the stick while held";
    button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimSW, false}, {Key::AimE, true}}));
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0.0);
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimE, false}}));

    for (auto [pad, key] : {std::pair{SDL_CONTROLLER_BUTTON_A, Key::PadA}, std::pair{SDL_CONTROLLER_BUTTON_B, Key::PadB},
                            std::pair{SDL_CONTROLLER_BUTTON_START, Key::PadStart}}) {
        button(pad, true);
        EXPECT_EQ(keys(), (std::vector<KeyEvent>{{key, true}}));
        button(pad, false);
        EXPECT_EQ(keys(), (std::vector<KeyEvent>{{key, false}}));
    }
    button(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_TRUE(keys().empty()) << "a button with no meaning makes no key";
    button(SDL_CONTROLLER_BUTTON_X, false);
    keys();

    // Pulled out while aiming and holding A: both end.
    axis(SDL_CONTROLLER_AXIS_LEFTX, -1.0);
    axis(SDL_CONTROLLER_AXIS_LEFTY, 0.0);
    button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::PadA, true}, {Key::AimW, true}})) << "aims settle after buttons";
    unplug();
    auto released = keys();
    std::sort(released.begin(), released.end(), [](KeyEvent a, KeyEvent b) { return a.key < b.key; });
    EXPECT_EQ(released, (std::vector<KeyEvent>{{Key::PadA, false}, {Key::AimW, false}}));

    // Plugged in again while the game runs: it plays at once.
    plug();
    keys();
    axis(SDL_CONTROLLER_AXIS_LEFTY, 1.0);
    EXPECT_EQ(keys(), (std::vector<KeyEvent>{{Key::AimS, true}}));
}

}  // namespace
