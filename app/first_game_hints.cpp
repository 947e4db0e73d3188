#include "app/first_game_hints.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/key_mapper.h"
#include "app/ring_image.h"
#include "app/screen.h"
#include "scenes/game_globals.h"
#include "scenes/play_area/play_area.h"

namespace app {
namespace {

constexpr const char* kFont = "COASBL_.TTF";

// The line: white on a dark panel that lets a little of the street through. Over
// the brightest pixel behind it the panel is still dark enough for a contrast of
// about 12:1 (at least 4.5:1 is asked of text).
constexpr engine::Color3 kPanelColour{20, 16, 40};
constexpr std::uint8_t kPanelOpacity = 215;
// Its size: a share of the view's height, and never under 16 points of the screen.
constexpr float kTextShareOfHeight = 0.035f;
constexpr float kLeastScreenPoints = 16.0f;
constexpr float kPanelPadding = 0.5f;  // of the text's height, around it
constexpr float kLineHeightShare = 0.31f;  // where the line's centre stands: on the road
constexpr float kWidestShare = 0.9f;  // of the view; a wider line breaks in two

// The ring: gold between dark edges, a little larger than the robber, beating.
constexpr int kRingPixels = 256;
constexpr float kRingAroundShare = 1.1f;
constexpr float kPulseDepth = 0.1f;
constexpr double kPulseSeconds = 0.6;

constexpr RingLook kRing{kRingPixels, 16.0f, 5.0f, rgba(255, 206, 46, 255)};

float pulseAt(double seconds) {
    return 1.0f + kPulseDepth * float(std::sin(2 * std::numbers::pi * seconds / kPulseSeconds));
}

/// The line broken in two at its colon, else at the space nearest its middle.
std::string brokenInTwo(const std::string& line) {
    if (auto colon = line.find(": "); colon != std::string::npos)
        return line.substr(0, colon + 1) + "\n" + line.substr(colon + 2);
    const double middle = double(line.size()) / 2.0;
    std::size_t best = std::string::npos;
    for (std::size_t i = line.find(' '); i != std::string::npos; i = line.find(' ', i + 1))
        if (best == std::string::npos || std::abs(double(i) - middle) < std::abs(double(best) - middle)) best = i;
    if (best == std::string::npos) return line;
    return line.substr(0, best) + "\n" + line.substr(best + 1);
}

}  // namespace

InputKind inputKindOf(int touchId) {
    if (touchId == 0) return InputKind::Mouse;
    if (touchId < kFirstKeyTouchId) return InputKind::Finger;
    return touchId >= KeyMapper::touchId(engine::Key::PadA) ? InputKind::Gamepad : InputKind::Keys;
}

const char* hintText(Hint hint, InputKind input) {
    switch (hint) {
        case Hint::None: return "";
        case Hint::Pause:
            switch (input) {
                case InputKind::Finger: return "Lift your finger on the cop to pause";
                case InputKind::Mouse: return "Let go of the click on the cop to pause";
                case InputKind::Keys: return "Escape or P pauses";
                case InputKind::Gamepad: return "Start pauses";
            }
            break;
        case Hint::Shoot:
            switch (input) {
                case InputKind::Finger: return "Tap where a robber stands";
                case InputKind::Mouse: return "Click where a robber stands";
                case InputKind::Keys: return "Press the key of his direction";
                case InputKind::Gamepad: return "Point the stick his way";
            }
            break;
        case Hint::WrongShot: return "Only where a robber stands: three misses end the game";
        case Hint::Strike: return "Don't wait: a robber shoots if you hesitate";
    }
    return "";
}

FirstGameHints::~FirstGameHints() { forgetTextures(); }

void FirstGameHints::forgetTextures() {
    if (renderer_) {
        for (const engine::Texture& texture : {ring_, panel_, text_})
            if (texture.id != 0) renderer_->releaseTexture(texture);
    }
    ring_ = panel_ = text_ = {};
    textOf_.clear();
}

void FirstGameHints::update(const engine::Engine& engine, double dt, std::span<const engine::InputEvent> input) {
    for (const engine::InputEvent& event : input)
        if (event.kind == engine::InputEvent::Kind::Began) input_ = inputKindOf(event.id);
    // The view the scene is drawn in: a game keeps its layout when the window changes shape.
    const engine::Scene* scene = engine.runningScene();
    const engine::Size laidOut = scene ? scene->contentSize() : engine::Size{};
    view_ = laidOut.width > 0 && laidOut.height > 0 ? laidOut : engine.visibleSize();

    const Hint before = hint_;
    const bool ringedBefore = !rings_.empty();
    hint_ = Hint::None;
    rings_.clear();

    const Screen up = screenUp(engine);
    if (up.game && engine.scenesEntered() != scene_) {
        // A new game: it teaches when the player has never made a good hit.
        scene_ = engine.scenesEntered();
        teaching_ = engine.settings().getInt(saved_key::kHighScore) == 0;
        played_ = 0;
        std::fill(std::begin(standing_), std::end(standing_), -1.0);
        wrongShots_ = up.game->Negative_Count;
        sinceWrongShot_ = kWrongShotSeconds;
    }
    // In play the hints stop at the first good hit ever; the board of a game that began
    // without one still says why it ended.
    const bool neverHit = engine.settings().getInt(saved_key::kHighScore) == 0;
    if (up.game && teaching_) {
        const Play_Area& game = *up.game;
        if (up.kind == Screen::Kind::Game && neverHit) {
            played_ += dt;
            sinceWrongShot_ += dt;
            if (game.Negative_Count > wrongShots_) sinceWrongShot_ = 0;
            wrongShots_ = game.Negative_Count;
            for (int d = 0; d < Play_Area::kDirections; ++d) {
                const auto direction = Play_Area::Direction(d);
                if (!game.Robber_Stands(direction)) {
                    standing_[d] = -1;
                    continue;
                }
                standing_[d] = standing_[d] < 0 ? 0 : standing_[d] + dt;
                const engine::Rect box = game.Standing_Robber_Box(direction);
                if (standing_[d] < kRingSeconds && box.size.width > 0)
                    rings_.push_back({box, pulseAt(standing_[d])});
            }
            if (played_ >= kPauseSeconds) pauseTold_ = true;
            if (sinceWrongShot_ < kWrongShotSeconds) hint_ = Hint::WrongShot;
            else if (!rings_.empty()) hint_ = Hint::Shoot;
            else if (!pauseTold_) hint_ = Hint::Pause;
        } else if (up.kind == Screen::Kind::Board && !game.Ended_By_Wrong_Shots()) {
            hint_ = Hint::Strike;
        }
    }
    changed_ = changed_ || hint_ != before || ringedBefore || !rings_.empty();
}

void FirstGameHints::draw(engine::Renderer& renderer) {
    changed_ = false;
    if (&renderer != renderer_) {
        // Another renderer: the old one's textures went with it.
        ring_ = panel_ = text_ = {};
        textOf_.clear();
        renderer_ = &renderer;
    }
    if (!rings_.empty() && ring_.id == 0) ring_ = renderer.makeImage(kRingPixels, kRingPixels, ringPixels(kRing));
    if (ring_.id != 0) {
        for (const Ring& ring : rings_) {
            const engine::Rect& box = ring.around;
            const float side = std::max(box.size.width, box.size.height) * kRingAroundShare * ring.pulse;
            const float x = box.origin.x + box.size.width / 2, y = box.origin.y + box.size.height / 2;
            renderer.draw(ring_, {x - side / 2, y - side / 2, side, side, 255, {}});
        }
    }
    if (hint_ != Hint::None) drawLine(renderer, hintText(hint_, input_));
}

void FirstGameHints::drawLine(engine::Renderer& renderer, const std::string& line) {
    const float scale = std::max(renderer.screenPointsPerViewPoint(), 0.01f);
    const int points = int(std::ceil(std::max(view_.height * kTextShareOfHeight, kLeastScreenPoints / scale)));
    const std::string key = std::to_string(points) + ":" + line;
    if (key != textOf_) {
        if (text_.id != 0) renderer.releaseTexture(text_);
        text_ = renderer.makeText(kFont, points, line);
        if (static_cast<float>(text_.width) > view_.width * kWidestShare) {
            if (text_.id != 0) renderer.releaseTexture(text_);
            text_ = renderer.makeText(kFont, points, brokenInTwo(line));
        }
        textOf_ = key;
    }
    if (text_.id == 0) return;
    if (panel_.id == 0) {
        const std::uint32_t white[4] = {rgba(255, 255, 255, 255), rgba(255, 255, 255, 255), rgba(255, 255, 255, 255),
                                        rgba(255, 255, 255, 255)};
        panel_ = renderer.makeImage(2, 2, white);
    }
    const auto width = float(text_.width), height = float(text_.height);
    const float pad = static_cast<float>(points) * kPanelPadding;
    const float x = std::round(view_.width / 2 - width / 2), y = std::round(view_.height * kLineHeightShare - height / 2);
    if (panel_.id != 0)
        renderer.draw(panel_, {x - pad, y - pad / 2, width + 2 * pad, height + pad, kPanelOpacity, kPanelColour});
    renderer.draw(text_, {x, y, width, height, 255, {255, 255, 255}});
}

}  // namespace app
