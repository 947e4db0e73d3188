#include "app/monkey.h"

#include <algorithm>
#include <iterator>

#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"

namespace app {
namespace {

using Monkey_Skill = Monkey::Skill;

using Kind = engine::InputEvent::Kind;

/// Touch ids come from a small pool, as a touch screen's do; an id whose touch was
/// never finished comes round again.
constexpr int kIdPool = 6;

/// Per frame, one chance in this many that a new touch begins (fewer on menus,
/// where a person looks before tapping).
constexpr unsigned kPressChanceGame = 9;
constexpr unsigned kPressChanceMenus = 25;
/// Of new touches, one in this many begins with a second finger, and one in
/// kThreeFingers of those with a third.
constexpr unsigned kTwoFingers = 8;
constexpr unsigned kThreeFingers = 3;

/// Holds: most touches are taps of 0 to 2 frames, some are held a little, a few
/// for up to ten seconds.
constexpr unsigned kTapPercent = 60;
constexpr unsigned kShortHoldPercent = 25;
constexpr unsigned kTapFrames = 3, kShortHoldFrames = 38, kLongHoldFrames = 560;

/// How a touch finishes, in percent: it ends, it is cancelled, or it is never finished.
constexpr unsigned kEndPercent = 88;
constexpr unsigned kCancelPercent = 8;

/// A wandering finger moves on half the frames it is held, by up to this many points
/// each way; one move in kJump jumps to another target.
constexpr unsigned kStep = 24;
constexpr unsigned kJump = 40;

/// A rest lasts kRestMin to kRestMin + kRestSpread frames: long enough, often, for the
/// robbers to strike.
constexpr unsigned kRestMin = 30, kRestSpread = 400;

/// Each game is played careless, steady or sharp, in these percentages: a careless
/// game ends within seconds, a sharp one runs past the milestones and the faster
/// strike tiers.
constexpr unsigned kCarelessPercent = 50, kSteadyPercent = 35;
constexpr Monkey_Skill kCareless{35, 50, 100, 240};
constexpr Monkey_Skill kSteady{10, 85, 10, 600};
constexpr Monkey_Skill kSharp{2, 98, 1, 2400};
/// Of the touches that go astray, one in this many lands on the pause area.
constexpr unsigned kPauseAreaChance = 3;
/// With no robber to shoot, one touch in this many of a steady or sharp game goes
/// to empty ground, to keep the strike off.
constexpr unsigned kKeepAliveChance = 8;

/// One frame in this many sends the app to the background for 1 to kAwaySpread frames.
constexpr unsigned kBackgroundChance = 2500;
constexpr unsigned kAwaySpread = 300;
/// One life-cycle change in this many is sent twice; one frame in kStrayChance sends
/// an event a platform should never send (a move or end of a touch that is not down,
/// a foreground while in the foreground).
constexpr unsigned kTwiceChance = 20;
constexpr unsigned kStrayChance = 4000;

/// Where the monkey touches, in percent of new touches, per screen; the rest go anywhere.
constexpr unsigned kMenuButtonPercent = 75;
constexpr unsigned kPauseMenuPercent = 70;
constexpr unsigned kBoardButtonPercent = 70;
/// Anywhere reaches a little past every edge of the screen.
constexpr float kBeyondEdge = 40;

}  // namespace

Monkey::Monkey(std::uint32_t seed) : random_(seed) {}

void Monkey::collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) {
    ++counts_.frames;
    const Screen screen = screenUp(engine);
    switch (screen.kind) {
        case Screen::Kind::Menu: ++counts_.menuFrames; break;
        case Screen::Kind::Game: ++counts_.gameFrames; break;
        case Screen::Kind::Paused: ++counts_.pausedFrames; break;
        case Screen::Kind::Board: ++counts_.boardFrames; break;
        case Screen::Kind::None: break;
    }
    const bool inGame = screen.kind == Screen::Kind::Game;

    // A new mood each time play starts or goes on: a new game, or one resumed.
    if (inGame && screen_ != Screen::Kind::Game) {
        const unsigned roll = below(100);
        skill_ = roll < kCarelessPercent ? kCareless : roll < kCarelessPercent + kSteadyPercent ? kSteady : kSharp;
    }
    screen_ = screen.kind;

    lifecycle(frame, out);
    if (background_) return;

    if (oneIn(kStrayChance)) {
        // A platform should never send these; the game must shrug them off.
        const Kind stray[] = {Kind::Moved, Kind::Ended, Kind::Cancelled, Kind::Foreground};
        out.push_back({stray[below(std::size(stray))], int(below(kIdPool)), anywhere(engine)});
    }

    moveAndLift(frame, engine, screen, out);
    if (inGame && frame >= restUntil_ && oneIn(skill_.restChance))
        restUntil_ = frame + kRestMin + below(kRestSpread);
    if (frame < restUntil_) return;
    if (oneIn(inGame ? kPressChanceGame : kPressChanceMenus)) press(frame, engine, screen, out);
}

void Monkey::lifecycle(long frame, std::vector<engine::InputEvent>& out) {
    if (background_) {
        if (frame < foregroundFrame_) return;
        background_ = false;
        out.push_back({Kind::Foreground, 0, {}});
        if (oneIn(kTwiceChance)) out.push_back({Kind::Foreground, 0, {}});
        return;
    }
    if (!oneIn(kBackgroundChance)) return;
    // Fingers still down when the app leaves: the system cancels some, forgets others.
    for (Finger& finger : fingers_) {
        if (!finger.down) continue;
        if (oneIn(2)) {
            out.push_back({Kind::Cancelled, finger.id, finger.at});
            ++counts_.cancelled;
        } else {
            ++counts_.abandoned;
        }
        finger.down = false;
    }
    out.push_back({Kind::Background, 0, {}});
    if (oneIn(kTwiceChance)) out.push_back({Kind::Background, 0, {}});
    ++counts_.backgrounds;
    background_ = true;
    foregroundFrame_ = frame + 1 + below(kAwaySpread);
}

void Monkey::moveAndLift(long frame, const engine::Engine& engine, const Screen& screen,
                         std::vector<engine::InputEvent>& out) {
    for (Finger& finger : fingers_) {
        if (!finger.down) continue;
        if (frame >= finger.liftFrame) {
            lift(finger, out);
            continue;
        }
        if (!finger.wanders || oneIn(2)) continue;
        if (oneIn(kJump)) {
            finger.at = pickPoint(engine, screen).value_or(anywhere(engine));
        } else {
            finger.at.x += float(int(below(2 * kStep + 1)) - int(kStep));
            finger.at.y += float(int(below(2 * kStep + 1)) - int(kStep));
        }
        out.push_back({Kind::Moved, finger.id, finger.at});
        ++counts_.moved;
    }
}

void Monkey::lift(Finger& finger, std::vector<engine::InputEvent>& out) {
    finger.down = false;
    const unsigned how = below(100);
    if (how < kEndPercent) {
        out.push_back({Kind::Ended, finger.id, finger.at});
        ++counts_.ended;
    } else if (how < kEndPercent + kCancelPercent) {
        out.push_back({Kind::Cancelled, finger.id, finger.at});
        ++counts_.cancelled;
    } else {
        ++counts_.abandoned;
    }
}

void Monkey::press(long frame, const engine::Engine& engine, const Screen& screen,
                   std::vector<engine::InputEvent>& out) {
    int fingers = 1;
    if (oneIn(kTwoFingers)) fingers = oneIn(kThreeFingers) ? 3 : 2;
    for (Finger& finger : fingers_) {
        if (fingers == 0) break;
        if (finger.down) continue;
        --fingers;
        const auto at = pickPoint(engine, screen);
        if (!at) continue;
        finger.id = freeId();
        finger.at = *at;
        const unsigned kind = below(100);
        long hold = 0;
        if (kind < kTapPercent) hold = below(kTapFrames);
        else if (kind < kTapPercent + kShortHoldPercent) hold = kTapFrames + below(kShortHoldFrames);
        else hold = kTapFrames + kShortHoldFrames + below(kLongHoldFrames);
        finger.wanders = hold > long(kTapFrames) ? oneIn(2) : oneIn(10);
        finger.liftFrame = frame + hold;
        finger.down = true;
        out.push_back({Kind::Began, finger.id, finger.at});
        ++counts_.began;
        // A tap of zero frames begins and ends in the same frame.
        if (hold == 0) lift(finger, out);
    }
}

int Monkey::freeId() const {
    for (int id = 0; id < kIdPool; ++id) {
        const bool taken = std::any_of(fingers_.begin(), fingers_.end(),
                                       [&](const Finger& f) { return f.down && f.id == id; });
        if (!taken) return id;
    }
    return 0;
}

engine::Vec2 Monkey::pointIn(const engine::Node& node) {
    const engine::Rect box = node.worldBoundingBox();
    // Mostly inside, now and then on an edge.
    if (oneIn(20)) return {box.minX(), box.maxY()};
    const float fx = float(below(1001)) / 1000.0f;
    const float fy = float(below(1001)) / 1000.0f;
    return {box.minX() + fx * box.size.width, box.minY() + fy * box.size.height};
}

engine::Vec2 Monkey::anywhere(const engine::Engine& engine) {
    const engine::Size visible = engine.visibleSize();
    const float fx = float(below(1001)) / 1000.0f;
    const float fy = float(below(1001)) / 1000.0f;
    return {-kBeyondEdge + fx * (visible.width + 2 * kBeyondEdge), -kBeyondEdge + fy * (visible.height + 2 * kBeyondEdge)};
}

engine::Vec2 Monkey::emptyGround(const engine::Engine& engine, const Play_Area& game) {
    engine::Vec2 at = anywhere(engine);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const bool onZone = std::any_of(std::begin(game.Killer_4), std::end(game.Killer_4), [&](const engine::Sprite* zone) {
            return zone->worldBoundingBox().containsPoint(at);
        });
        if (!onZone && !game.Start_Img->worldBoundingBox().containsPoint(at)) return at;
        at = anywhere(engine);
    }
    return at;
}

std::optional<engine::Vec2> Monkey::pickPoint(const engine::Engine& engine, const Screen& screen) {
    const unsigned roll = below(100);
    switch (screen.kind) {
        case Screen::Kind::Menu: {
            const MainScreen& menu = *screen.menu;
            const engine::Sprite* buttons[] = {menu.Play_Btn, menu.Sound_Btn, menu.More_Games_Btn, menu.Cop_Img};
            if (roll < kMenuButtonPercent) return pointIn(*buttons[below(std::size(buttons))]);
            break;
        }
        case Screen::Kind::Game: {
            const Play_Area& game = *screen.game;
            if (roll < skill_.strayPercent) return oneIn(kPauseAreaChance) ? pointIn(*game.Start_Img) : anywhere(engine);
            int standing[Play_Area::kDirections];
            int count = 0;
            for (int d = 0; d < Play_Area::kDirections; ++d)
                if (game.Robber_Stands(Play_Area::Direction(d))) standing[count++] = d;
            if (count > 0 && below(100) < skill_.aimPercent)
                return pointIn(*game.Killer_4[standing[below(unsigned(count))]]);
            if (count == 0 && below(100) >= skill_.emptyZonePercent) {
                if (oneIn(kKeepAliveChance)) return emptyGround(engine, game);
                return std::nullopt;
            }
            return pointIn(*game.Killer_4[below(Play_Area::kDirections)]);
        }
        case Screen::Kind::Paused: {
            const Play_Area& game = *screen.game;
            const engine::Node* items[] = {game.Resume_Btn, game.Restart_Btn, game.Home_Btn, game.Paused_Img,
                                           game.Start_Img};
            if (roll < kPauseMenuPercent) return pointIn(*items[below(std::size(items))]);
            break;
        }
        case Screen::Kind::Board: {
            const Play_Area& game = *screen.game;
            const engine::Node* buttons[] = {game.Try_Again_Btn, game.Share_Btn, game.Main_Menu_Btn};
            if (roll < kBoardButtonPercent) return pointIn(*buttons[below(std::size(buttons))]);
            break;
        }
        case Screen::Kind::None: break;
    }
    return anywhere(engine);
}

}  // namespace app
