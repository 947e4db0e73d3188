#include "platform/engine/sdl/sdl_dirty_region.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {

long long area(const SDL_Rect& r) { return r.w > 0 && r.h > 0 ? (long long)r.w * r.h : 0; }

bool contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

/// Below this many pixels of waste, two parts are drawn as the one rectangle round them:
/// each part costs a pass over the draw list and a blit per draw it meets.
constexpr long long kSmallWaste = 32 * 32;

/// Two parts are better drawn as one when they overlap, touch, or the rectangle round
/// both covers little that neither does.
bool worthMerging(const SDL_Rect& a, const SDL_Rect& b) {
    if (SDL_HasIntersection(&a, &b)) return true;
    SDL_Rect around;
    SDL_UnionRect(&a, &b, &around);
    const long long waste = area(around) - area(a) - area(b);
    return waste <= std::max(kSmallWaste, (area(a) + area(b)) / 4);
}

/// Merges parts until no two are worth merging; true when any grew.
void mergeParts(std::vector<SDL_Rect>& parts) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < parts.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                if (worthMerging(parts[i], parts[j])) {
                    SDL_UnionRect(&parts[i], &parts[j], &parts[i]);
                    parts.erase(parts.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
}

}  // namespace

SDL_Rect enclosingPixels(const SDL_FRect& rect) {
    const int x0 = int(std::floor(rect.x)), y0 = int(std::floor(rect.y));
    const int x1 = int(std::ceil(rect.x + rect.w)), y1 = int(std::ceil(rect.y + rect.h));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

const Repaint& RepaintPlanner::plan(std::span<const DrawnItem> before, std::span<const DrawnItem> now, int width,
                                    int height) {
    repaint_.whole = false;
    repaint_.parts.clear();
    const SDL_Rect screen{0, 0, width, height};
    auto add = [&](const SDL_Rect& bounds) {
        SDL_Rect clipped;
        if (SDL_IntersectRect(&bounds, &screen, &clipped)) repaint_.parts.push_back(clipped);
    };

    // The draws both lists keep in the same order: the longest such sequence of equal looks.
    const std::size_t n = before.size(), m = now.size();
    if ((n + 1) * (m + 1) > kMostCompared) {
        repaint_.whole = true;
        repaint_.parts.assign(1, screen);
        return repaint_;
    }
    common_.assign((n + 1) * (m + 1), 0);
    auto longest = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return common_[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            longest(i, j) = before[i].look == now[j].look
                                ? std::uint16_t(longest(i + 1, j + 1) + 1)
                                : std::max(longest(i + 1, j), longest(i, j + 1));
    kept_.assign(m, false);
    for (std::size_t i = 0, j = 0; i < n || j < m;) {
        if (i < n && j < m && before[i].look == now[j].look) {
            kept_[j] = true;
            ++i, ++j;
        } else if (j == m || (i < n && longest(i + 1, j) >= longest(i, j + 1))) {
            add(before[i++].bounds);  // gone, changed or moved in the order
        } else {
            add(now[j++].bounds);  // new, changed or moved in the order
        }
    }
    mergeParts(repaint_.parts);

    // A part that cuts through a draw stretched as it is drawn takes all of it in.
    for (bool grew = true; grew && !repaint_.parts.empty();) {
        grew = false;
        for (std::size_t j = 0; j < m; ++j) {
            if (!now[j].wholeOnly || !kept_[j]) continue;
            SDL_Rect bounds;
            if (!SDL_IntersectRect(&now[j].bounds, &screen, &bounds)) continue;
            for (SDL_Rect& part : repaint_.parts)
                if (SDL_HasIntersection(&part, &bounds) && !contains(part, bounds)) {
                    SDL_UnionRect(&part, &bounds, &part);
                    grew = true;
                }
        }
        if (grew) mergeParts(repaint_.parts);
    }

    long long covered = 0;
    for (const SDL_Rect& part : repaint_.parts) covered += area(part);
    if (covered >= (long long)(kWholeRepaintShare * float(area(screen)))) {
        repaint_.whole = true;
        repaint_.parts.assign(1, screen);
    }
    return repaint_;
}

}  // namespace engine::sdl
