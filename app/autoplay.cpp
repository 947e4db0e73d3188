#include "app/autoplay.h"

#include <algorithm>
#include <iterator>

#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"

namespace app {
namespace {

using Kind = engine::InputEvent::Kind;

constexpr int kFramesPerSecond = 60;
constexpr int kFinger = 0;
/// How long a menu or the board is looked at before its button is tapped, and how
/// long to wait before tapping again when nothing happened.
constexpr long kLookFrames = 60;
constexpr long kBoardLookFrames = 120;
constexpr long kRetryFrames = 60;
/// A tap is held one or two frames; the finger needs a few more before the next one.
constexpr unsigned kHoldFrames = 1;
constexpr unsigned kHoldSpread = 2;
constexpr unsigned kRestFrames = 4;
constexpr unsigned kRestSpread = 4;
/// Now and then the player hesitates up to half a reaction time longer.
constexpr unsigned kHesitationDivisor = 2;
/// The chance, per thousand taps, that the finger lands on another zone; it grows
/// with every further robber waiting to be shot.
constexpr unsigned kSlipPerMille = 12;
constexpr unsigned kSlipPerWaitingRobber = 6;

}  // namespace

Autoplay::Autoplay(int reactionMs, std::uint32_t seed)
    : reactionFrames_(std::max(0, reactionMs) * kFramesPerSecond / 1000), random_(seed) {}

void Autoplay::collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) {
    const Screen up = screenUp(engine);
    if (up.layer != layer_ || up.kind != screen_) {
        layer_ = up.layer;
        screen_ = up.kind;
        screenSince_ = frame;
        std::fill(std::begin(standingSince_), std::end(standingSince_), -1);
    }

    if (fingerDown_) {
        if (frame < liftFrame_) return;
        out.push_back({Kind::Ended, kFinger, fingerAt_});
        fingerDown_ = false;
        nextTapFrame_ = frame + 1 + kRestFrames + random_() % kRestSpread;
        return;
    }
    // Touches are dropped while a fade runs; a tap would lose its beginning or its end.
    if (engine.inTransition()) return;

    switch (up.kind) {
        case Screen::Kind::None: return;
        case Screen::Kind::Menu:
            if (frame >= nextTapFrame_ && frame - screenSince_ >= kLookFrames) {
                tap(frame, up.menu->Play_Btn->worldPosition(), out);
                nextTapFrame_ = frame + kRetryFrames;
            }
            return;
        case Screen::Kind::Board:
            if (frame >= nextTapFrame_ && frame - screenSince_ >= kBoardLookFrames) {
                tap(frame, up.game->Try_Again_Btn->worldPosition(), out);
                nextTapFrame_ = frame + kRetryFrames;
            }
            return;
        case Screen::Kind::Paused:
            if (frame >= nextTapFrame_ && frame - screenSince_ >= kLookFrames) {
                tap(frame, up.game->Resume_Btn->worldPosition(), out);
                nextTapFrame_ = frame + kRetryFrames;
            }
            return;
        case Screen::Kind::Game: play(frame, *up.game, out); return;
    }
}

void Autoplay::play(long frame, const Play_Area& game, std::vector<engine::InputEvent>& out) {
    const long hesitation = reactionFrames_ / kHesitationDivisor + 1;
    int waiting = 0;
    int target = -1;
    for (int d = 0; d < Play_Area::kDirections; ++d) {
        if (!game.Robber_Stands(Play_Area::Direction(d))) {
            standingSince_[d] = -1;
            continue;
        }
        if (standingSince_[d] < 0) {
            standingSince_[d] = frame;
            reactionFor_[d] = reactionFrames_ + long(random_() % unsigned(hesitation));
        }
        if (frame - standingSince_[d] < reactionFor_[d]) continue;
        ++waiting;
        if (target < 0 || standingSince_[d] < standingSince_[target]) target = d;
    }
    if (frame < nextTapFrame_ || target < 0) return;

    const unsigned slip = kSlipPerMille + kSlipPerWaitingRobber * unsigned(waiting - 1);
    if (random_() % 1000 < slip) target = (target + 1 + int(random_() % (Play_Area::kDirections - 1))) % Play_Area::kDirections;
    tap(frame, game.Killer_4[target]->worldPosition(), out);
}

void Autoplay::tap(long frame, engine::Vec2 at, std::vector<engine::InputEvent>& out) {
    out.push_back({Kind::Began, kFinger, at});
    fingerDown_ = true;
    fingerAt_ = at;
    liftFrame_ = frame + kHoldFrames + random_() % kHoldSpread;
}

}  // namespace app
