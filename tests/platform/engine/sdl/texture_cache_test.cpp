// The decoded bytes an image cache may take: each PNG's header is read before it is
// decoded, and an image past what one may take, or past what all may take together,
// is not decoded; the reason is logged and the caller gets no texture (the engine
// then draws its placeholder). And when pixels are held: from an image's first use
// until it goes unused, a picture of one colour as one row.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/sdl/sdl_png.h"
#include "platform/engine/sdl/sdl_texture_cache.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/png_header.h"
#include "tests/helpers/temp_folder.h"

namespace {

constexpr std::size_t kImageBytes = 64 * 48 * 4;  // one fixture image decoded

class ImageBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogSink([this](const std::string& line) { logged.push_back(line); });
        memory = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(memory);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        for (const char* name : {"a.png", "b.png", "c.png"})
            sdl_test::writePng(folder / name, 64, 48, [](int, int) { return SDL_Color{0, 0, 200, 255}; });
        sdl_test::writePng(folder / "small.png", 16, 16, [](int, int) { return SDL_Color{200, 0, 0, 255}; });
    }
    void TearDown() override {
        cache.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(memory);
        engine::setLogSink({});
    }
    engine::sdl::TextureCache& makeCache(engine::sdl::ImageBounds bounds) {
        cache = std::make_unique<engine::sdl::TextureCache>(renderer, folder.path().string(), bounds);
        return *cache;
    }
    std::string lineAbout(const std::string& file) const {
        for (const auto& line : logged)
            if (line.find(file) != std::string::npos) return line;
        return "";
    }

    testing_support::TempFolder folder{"sdl-image-bounds"};
    SDL_Surface* memory = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<engine::sdl::TextureCache> cache;
    std::vector<std::string> logged;
};

TEST_F(ImageBoundsTest, ATinyFileDeclaringAHugeImageIsNotDecoded) {
    testing_support::writeFile(folder / "huge.png", testing_support::pngHeaderOnly(5000, 5000));
    auto& images = makeCache({});
    EXPECT_EQ(images.loadImage("huge.png").id, 0);
    EXPECT_NE(lineAbout("huge.png").find("declares 5000x5000 pixels, 95 MB decoded, more than the 64 MB an image may take"),
              std::string::npos)
        << lineAbout("huge.png");
    EXPECT_NE(images.loadImage("a.png").id, 0) << "what was refused takes none of the total";
}

TEST_F(ImageBoundsTest, ImagesPastTheTotalAreNotDecodedWhileSmallerOnesStillFit) {
    auto& images = makeCache({kImageBytes, 2 * kImageBytes + 16 * 16 * 4});
    EXPECT_NE(images.loadImage("a.png").id, 0);
    EXPECT_NE(images.loadImage("b.png").id, 0);
    EXPECT_EQ(images.loadImage("c.png").id, 0);
    EXPECT_NE(lineAbout("c.png").find("past the 25 KB they may take together"), std::string::npos) << lineAbout("c.png");
    EXPECT_NE(images.loadImage("small.png").id, 0) << "the total is counted, not closed";
    EXPECT_NE(images.loadImage("a.png").id, 0) << "an image decoded once costs nothing again";
}

class ImageLifeTest : public ImageBoundsTest {
protected:
    /// A frame in which the images `used` are drawn.
    void frame(std::initializer_list<int> used, bool sceneWent = false) {
        images().beginFrame(++frameNumber);
        for (int id : used) {
            engine::sdl::TextureCache::Entry* e = images().entry(id);
            EXPECT_TRUE(e && images().own(*e)) << "image " << id << " drawn";
        }
        if (sceneWent) images().letGoOfUnused();
        images().endFrame();
    }
    engine::sdl::TextureCache& images() { return cache ? *cache : makeCache({}); }
    long frameNumber = 0;
};

TEST_F(ImageLifeTest, PixelsAreHeldFromTheFirstDrawUntilTheSceneGoesOrTheyIdle) {
    sdl_test::writePng(folder / "left.png", 64, 48, [](int x, int) { return SDL_Color{Uint8(x * 4), 0, 0, 255}; });
    sdl_test::writePng(folder / "right.png", 64, 48, [](int, int y) { return SDL_Color{0, Uint8(y * 5), 0, 255}; });
    const int left = images().loadImage("left.png").id, right = images().loadImage("right.png").id;
    EXPECT_EQ(images().pixelBytes(), 0u) << "nothing is decoded before it is drawn";
    frame({left, right});
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes);
    frame({left}, /*sceneWent=*/true);
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "the picture the last frame did not draw went with its scene";

    frame({left, right});
    images().prepare(right);  // the next scene wants it too
    frame({left}, true);
    frame({left}, true);
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes) << "prepared, its pixels wait for its next draw";
    frame({right});
    for (int i = 0; i < 300; ++i) frame({left});
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes) << "300 frames undrawn is not too long";
    frame({left});
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "undrawn for longer, it let go";
    frame({left, right});
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes) << "and is decoded again when drawn";
}

TEST_F(ImageLifeTest, TheOldScenesPicturesGoBeforeTheNewSceneDrawsItsFirstFrame) {
    for (const char* name : {"old.png", "both.png", "new.png"})
        sdl_test::writePng(folder / name, 64, 48, [](int x, int y) { return SDL_Color{Uint8(x * 4), Uint8(y * 5), 0, 255}; });
    const int old = images().loadImage("old.png").id, both = images().loadImage("both.png").id,
              fresh = images().loadImage("new.png").id;
    frame({old, both});
    // The new scene is made between frames and prepares what it shows; the old one goes.
    images().prepare(both);
    images().prepare(fresh);
    for (int i = 0; i < 5000 && images().pixelBytes() < 3 * kImageBytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(images().pixelBytes(), 3 * kImageBytes) << "the new picture decoded ahead beside the old scene's";
    images().letGoOfUnused();
    images().beginFrame(++frameNumber);
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes) << "the old scene's own picture went before the first draw";
    for (int id : {both, fresh}) {
        engine::sdl::TextureCache::Entry* e = images().entry(id);
        EXPECT_TRUE(e && images().own(*e));
    }
    images().endFrame();
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes);
}

TEST_F(ImageLifeTest, APictureTheNewSceneAskedForStaysThoughTheOldSceneDrewItSince) {
    for (const char* name : {"old.png", "both.png"})
        sdl_test::writePng(folder / name, 64, 48, [](int x, int y) { return SDL_Color{Uint8(x * 4), Uint8(y * 5), 0, 255}; });
    const int old = images().loadImage("old.png").id, both = images().loadImage("both.png").id;
    frame({old, both});
    // A tap makes the next scene, which asks for the background the old one shows; the old
    // scene draws once more before the new one comes.
    images().prepare(both);
    images().newSceneAsked();
    frame({old, both});
    images().letGoOfUnused();
    images().beginFrame(++frameNumber);
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "the old scene's own picture went, the one asked for stayed";
    images().endFrame();
}

TEST_F(ImageLifeTest, PicturesPreparedForASceneThatDidNotComeGoWhenAnotherIsAsked) {
    for (const char* name : {"menu.png", "again.png", "drawn.png", "game.png"})
        sdl_test::writePng(folder / name, 64, 48, [](int x, int y) { return SDL_Color{Uint8(x * 4), Uint8(y * 5), 0, 255}; });
    const int menu = images().loadImage("menu.png").id, again = images().loadImage("again.png").id,
              drawn = images().loadImage("drawn.png").id, game = images().loadImage("game.png").id;
    // The board prepares the menu's pictures; one of them is drawn before the player chooses.
    frame({});
    for (int id : {menu, again, drawn}) images().prepare(id);
    for (int i = 0; i < 5000 && images().pixelBytes() < 3 * kImageBytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(images().pixelBytes(), 3 * kImageBytes);
    frame({drawn});
    // Another scene is made: it prepares its own pictures, one of them among the menu's.
    images().prepare(game);
    images().prepare(again);
    images().newSceneAsked();
    for (int i = 0; i < 5000 && images().pixelBytes() < 3 * kImageBytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(images().pixelBytes(), 3 * kImageBytes) << "only the one prepared for the scene that did not come went";
    frame({again, drawn, game});
    EXPECT_EQ(images().pixelBytes(), 3 * kImageBytes);
}

TEST_F(ImageLifeTest, PicturesAStayingSceneHidesGoAfterItsNextFrameThoseAskedForSinceExcepted) {
    for (const char* name : {"shown.png", "hidden.png", "soon.png", "coming.png"})
        sdl_test::writePng(folder / name, 64, 48, [](int x, int y) { return SDL_Color{Uint8(x * 4), Uint8(y * 5), 0, 255}; });
    const int shown = images().loadImage("shown.png").id, hidden = images().loadImage("hidden.png").id,
              soon = images().loadImage("soon.png").id, coming = images().loadImage("coming.png").id;
    // The game draws two pictures and has asked for one it was about to show; then its
    // board covers it, and asks for the next scene's.
    images().prepare(soon);
    frame({shown, hidden});
    images().letGoOfUndrawn();
    images().prepare(coming);
    for (int i = 0; i < 5000 && images().pixelBytes() < 4 * kImageBytes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    images().beginFrame(++frameNumber);
    EXPECT_EQ(images().pixelBytes(), 4 * kImageBytes) << "nothing goes before the frame has drawn what it shows";
    engine::sdl::TextureCache::Entry* e = images().entry(shown);
    ASSERT_TRUE(e && images().own(*e));
    images().endFrame();
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes)
        << "the hidden picture and the one it was about to show went; the one asked for since waits";
    frame({});
    EXPECT_EQ(images().pixelBytes(), 2 * kImageBytes) << "only the next frame lets go: later ones keep what they skip";
}

TEST_F(ImageLifeTest, PixelsDecodedAheadForADrawThatDoesNotComeGoAsAnUndrawnPicturesDo) {
    sdl_test::writePng(folder / "left.png", 64, 48, [](int x, int) { return SDL_Color{Uint8(x * 4), 0, 0, 255}; });
    const int left = images().loadImage("left.png").id;
    images().prepare(left);
    // The decoder's thread takes its time; what it decoded counts once it is done.
    for (int i = 0; i < 5000 && images().pixelBytes() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "decoded ahead";
    for (int i = 0; i < 300; ++i) frame({}, /*sceneWent=*/i == 0);
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "it waits through a change of scene and 300 frames";
    frame({});
    EXPECT_EQ(images().pixelBytes(), 0u) << "not drawn for longer, it let go";
    frame({left});
    EXPECT_EQ(images().pixelBytes(), kImageBytes) << "and is decoded when it is drawn";
}

TEST_F(ImageLifeTest, APictureDrawnOnlyFromItsStretchedCopyLetsItsOwnPixelsGoUntilANewSizeNeedsThem) {
    sdl_test::writePng(folder / "left.png", 64, 48, [](int x, int) { return SDL_Color{Uint8(x * 4), 0, 0, 255}; });
    images().setCopiesAhead(false);  // copies made on the frame loop, from the picture's own pixels
    const int left = images().loadImage("left.png").id;
    // Drawn at half its size, frame after frame: once the size holds, a copy is made and drawn.
    auto drawAt = [&](float width, float height) {
        images().beginFrame(++frameNumber);
        engine::sdl::TextureCache::Entry* e = images().entry(left);
        ASSERT_NE(e, nullptr);
        images().sizedCopy(*e, {{0, 0, width, height}, SDL_FLIP_NONE}, frameNumber, 64 * 48);
        images().endFrame();
    };
    for (int i = 0; i < 10; ++i) drawAt(32, 24);
    EXPECT_EQ(images().pixelBytes(), kImageBytes + 32 * 24 * 4) << "the picture and its copy";
    for (int i = 0; i < 40; ++i) drawAt(32, 24);
    EXPECT_EQ(images().pixelBytes(), std::size_t(32 * 24 * 4)) << "only the copy is drawn: the picture went";
    for (int i = 0; i < 10; ++i) drawAt(48, 36);
    EXPECT_EQ(images().pixelBytes(), kImageBytes + (32 * 24 + 48 * 36) * 4) << "a new size is stretched from it again";

    // The next scene wants it at the same size: its copies stay, its own pixels are not decoded.
    for (int i = 0; i < 40; ++i) drawAt(48, 36);
    const std::size_t copies = images().pixelBytes();
    ASSERT_EQ(copies, std::size_t(32 * 24 + 48 * 36) * 4);
    images().prepare(left);
    for (int i = 0; i < 200 && images().pixelBytes() == copies; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    images().letGoOfUnused();
    drawAt(48, 36);
    EXPECT_EQ(images().pixelBytes(), copies);
}

/// A picture drawn at one size (and flip) frame after frame in a cache of its own.
class StretchedCopyTest : public ImageLifeTest {
protected:
    void SetUp() override {
        ImageLifeTest::SetUp();
        // A clear border (of a colour, as drawing programs leave it) around a gradient, partly
        // see-through: trimmed, made whole to be stretched.
        sdl_test::writePng(folder / "sprite.png", 40, 30, [](int x, int y) {
            const bool border = x < 6 || y < 4 || x >= 35 || y >= 27;
            return border ? SDL_Color{90, 40, 200, 0} : SDL_Color{Uint8(x * 6), Uint8(y * 8), 90, Uint8(100 + x * 3)};
        });
    }
    /// Draws the sprite at `size` with `flip` in frame `frame`; the copy drawn, or null.
    engine::sdl::TextureCache::SizedCopy* drawAt(engine::sdl::TextureCache& in, long frame, int id, SDL_FPoint size,
                                                 SDL_RendererFlip flip) {
        in.beginFrame(frame);
        engine::sdl::TextureCache::Entry* e = in.entry(id);
        EXPECT_NE(e, nullptr);
        engine::sdl::TextureCache::SizedCopy* copy =
            e ? in.sizedCopy(*e, {{0, 0, size.x, size.y}, flip}, frame, 64 * 48) : nullptr;
        in.endFrame();
        return copy;
    }
    /// The pixels of a copy, read through a target of its size.
    std::vector<Uint32> pixelsOf(const engine::sdl::TextureCache::SizedCopy& copy) {
        SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, copy.width,
                                                copy.height);
        SDL_SetRenderTarget(renderer, target);
        SDL_SetTextureBlendMode(copy.copy.texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer, copy.copy.texture, nullptr, nullptr);
        std::vector<Uint32> pixels(std::size_t(copy.width) * std::size_t(copy.height));
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), copy.width * 4);
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
        return pixels;
    }
};

TEST_F(StretchedCopyTest, APreparedPicturesCopiesAreMadeAgainBeforeItIsDrawnWithThePixelsTheyHadBefore) {
    const struct {
        SDL_FPoint size;
        SDL_RendererFlip flip;
    } cases[] = {{{23, 17}, SDL_FLIP_NONE}, {{37, 29}, SDL_FLIP_HORIZONTAL}, {{80, 60}, SDL_FLIP_VERTICAL}};
    for (bool ahead : {true, false})
        for (bool drawsNothing : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (ahead ? "made ahead, " : "on the frame loop, ")
                                            << (drawsNothing ? "prepared in a frame that draws nothing, " : "")
                                            << c.size.x << "x" << c.size.y << " flip " << int(c.flip));
            engine::sdl::TextureCache drawing(renderer, folder.path().string());
            drawing.setCopiesAhead(ahead);
            const int id = drawing.loadImage("sprite.png").id, other = drawing.loadImage("a.png").id;
            engine::sdl::TextureCache::SizedCopy* copy = nullptr;
            for (int i = 0; i < 8; ++i) copy = drawAt(drawing, ++frameNumber, id, c.size, c.flip);
            ASSERT_NE(copy, nullptr) << "made on the frame loop once the size held";
            const std::vector<Uint32> before = pixelsOf(*copy);
            // Its scene goes: the picture and its copy let go.
            drawing.beginFrame(++frameNumber);
            drawing.entry(other);
            drawing.letGoOfUnused();
            drawing.endFrame();
            drawing.beginFrame(++frameNumber);
            drawing.endFrame();
            ASSERT_EQ(drawing.entry(id)->sized.front().copy.texture, nullptr);
            // The scene that comes back prepares it.
            if (drawsNothing) {
                drawing.prepare(id);
                drawing.idle();
            } else {
                drawing.beginFrame(++frameNumber);
                drawing.prepare(id);
                drawing.endFrame();
            }
            EXPECT_EQ(drawing.entry(id)->sized.front().coming != nullptr, ahead) << "begun before it is drawn";
            copy = drawAt(drawing, ++frameNumber, id, c.size, c.flip);
            ASSERT_NE(copy, nullptr) << "its first draw is from the copy";
            EXPECT_EQ(pixelsOf(*copy), before);
        }
}

TEST_F(StretchedCopyTest, APictureDrawnOnlyFromItsCopyIsDecodedAheadForTheCopyAlone) {
    // Drawn from its copy until its own pixels went, its copy then goes with its scene as
    // its pixels would; prepared again, the copy is made ahead from a decoding of its own,
    // and no texture of the picture itself is made beside it.
    engine::sdl::TextureCache drawing(renderer, folder.path().string());
    const int id = drawing.loadImage("sprite.png").id, other = drawing.loadImage("a.png").id;
    const SDL_FPoint size{23, 17};
    for (int i = 0; i < 45; ++i) drawAt(drawing, ++frameNumber, id, size, SDL_FLIP_NONE);
    ASSERT_EQ(drawing.entry(id)->own.texture, nullptr) << "drawn only from its copy, its own pixels went";
    const std::vector<Uint32> before = pixelsOf(drawing.entry(id)->sized.front());
    drawing.beginFrame(++frameNumber);
    drawing.entry(other);
    drawing.letGoOfUnused();
    drawing.endFrame();
    drawing.beginFrame(++frameNumber);
    drawing.entry(other);
    drawing.endFrame();
    ASSERT_EQ(drawing.entry(id)->sized.front().copy.texture, nullptr) << "its copy went with its scene";
    const std::size_t otherBytes = drawing.pixelBytes();
    drawing.beginFrame(++frameNumber);
    drawing.prepare(id);
    drawing.entry(other);
    drawing.endFrame();
    engine::sdl::TextureCache::SizedCopy* copy = drawAt(drawing, ++frameNumber, id, size, SDL_FLIP_NONE);
    ASSERT_NE(copy, nullptr) << "its first draw is from the copy";
    EXPECT_EQ(pixelsOf(*copy), before) << "made from the file's rows as they came, clear where the picture is";
    for (int i = 0; i < 3; ++i) drawAt(drawing, ++frameNumber, id, size, SDL_FLIP_NONE);
    EXPECT_EQ(drawing.entry(id)->own.texture, nullptr);
    EXPECT_EQ(drawing.pixelBytes() - otherBytes, std::size_t(23 * 17 * 4)) << "the copy's pixels alone";
}

TEST_F(StretchedCopyTest, ACopyOfAPreparedPictureIsNotLetGoForRoomBeforeItIsDrawn) {
    // A robber's pose, say: drawn from its copy until its own pixels went, then prepared as
    // he comes in, while a large picture's copies fill the room they all share.
    sdl_test::writePng(folder / "large.png", 1200, 1000, [](int x, int y) {
        return SDL_Color{Uint8(x), Uint8(y), 90, 255};
    });
    engine::sdl::TextureCache drawing(renderer, folder.path().string());
    const int id = drawing.loadImage("sprite.png").id, large = drawing.loadImage("large.png").id;
    const SDL_FPoint size{23, 17};
    for (int i = 0; i < 45; ++i) drawAt(drawing, ++frameNumber, id, size, SDL_FLIP_NONE);
    ASSERT_EQ(drawing.entry(id)->own.texture, nullptr) << "drawn only from its copy, its own pixels went";
    drawing.beginFrame(++frameNumber);
    drawing.prepare(id);
    drawing.endFrame();
    // Three copies of 4.7 MB each: more than the room, so the one drawn longest ago goes.
    for (const SDL_FPoint largeSize : {SDL_FPoint{1190, 990}, SDL_FPoint{1180, 980}, SDL_FPoint{1170, 970}})
        for (int i = 0; i < 8; ++i) {
            drawing.beginFrame(++frameNumber);
            drawing.sizedCopy(*drawing.entry(large), {{0, 0, largeSize.x, largeSize.y}, SDL_FLIP_NONE}, frameNumber,
                              1200 * 1000);
            drawing.endFrame();
        }
    engine::sdl::TextureCache::SizedCopy* copy = drawAt(drawing, ++frameNumber, id, size, SDL_FLIP_NONE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(drawing.entry(id)->own.texture, nullptr) << "its first draw decoded it again to stretch a copy let go";
}

TEST_F(StretchedCopyTest, APictureDecodedBeforeIsDecodedAheadStraightIntoItsTexture) {
    // Prepared again after it went, it is decoded on the decoder's thread into the memory
    // of its texture: no decoding is held beside the texture, nothing is copied on the frame
    // loop, and it has the pixels it had. Trimmed or whole.
    sdl_test::writePng(folder / "opaque.png", 50, 20, [](int x, int y) { return SDL_Color{Uint8(x * 5), Uint8(y * 9), 7, 255}; });
    for (const char* name : {"sprite.png", "opaque.png"}) {
        SCOPED_TRACE(name);
        engine::sdl::TextureCache drawing(renderer, folder.path().string());
        const int id = drawing.loadImage(name).id, other = drawing.loadImage("a.png").id;
        auto pixelsOfOwn = [&] {
            engine::sdl::TextureCache::Entry* e = drawing.entry(id);
            engine::sdl::TextureCache::SizedCopy asCopy;
            asCopy.copy = *drawing.own(*e);
            asCopy.width = e->stored.w;
            asCopy.height = e->stored.h;
            return pixelsOf(asCopy);
        };
        drawing.beginFrame(++frameNumber);
        const std::vector<Uint32> before = pixelsOfOwn();
        engine::sdl::TextureCache::Entry& e = *drawing.entry(id);  // looked at from now on without a use
        drawing.endFrame();
        drawing.beginFrame(++frameNumber);
        drawing.entry(other);
        drawing.letGoOfUnused();
        drawing.endFrame();
        drawing.beginFrame(++frameNumber);
        drawing.entry(other);
        drawing.endFrame();
        ASSERT_EQ(e.own.texture, nullptr) << "it went with its scene";
        const std::size_t otherBytes = drawing.pixelBytes();
        const std::size_t textureBytes = std::size_t(e.stored.w) * std::size_t(e.stored.h) * 4;

        drawing.beginFrame(++frameNumber);
        drawing.prepare(id);
        drawing.entry(other);
        drawing.endFrame();
        // On a busy machine the decoder's thread may finish before the frame ends, and the
        // frame takes the texture at once.
        EXPECT_TRUE(e.ownComing || e.own.texture) << "its texture is being decoded into";
        EXPECT_EQ(e.arriving, nullptr) << "no decoding is copied in";
        for (int i = 0; i < 5000 && !e.own.texture; ++i) {
            EXPECT_EQ(e.arriving, nullptr) << "no decoding is copied in";
            EXPECT_LE(drawing.pixelBytes() - otherBytes, textureBytes) << "the texture alone";
            drawing.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        SDL_Texture* arrived = e.own.texture;
        ASSERT_NE(arrived, nullptr);
        EXPECT_TRUE(e.decodedInto) << "its texture was decoded into";
        drawing.beginFrame(++frameNumber);
        EXPECT_EQ(pixelsOfOwn(), before);
        EXPECT_EQ(e.own.texture, arrived) << "drawn from the texture decoded into";
        drawing.endFrame();
    }
}

TEST_F(StretchedCopyTest, AnOpaquePictureIsDecodedAheadStraightIntoItsTextureTheFirstTimeToo) {
    // Its file says it has no alpha: its texture holds all of it before it was ever decoded,
    // and is measured where it lies; one of one colour still keeps one row.
    // Written from pixels with no alpha: PNGs of colour alone, as the backgrounds are.
    for (const bool gradient : {true, false}) {
        SDL_Surface* opaque = SDL_CreateRGBSurfaceWithFormat(0, 50, 20, 24, SDL_PIXELFORMAT_RGB24);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x) {
                Uint8* pixel = static_cast<Uint8*>(opaque->pixels) + y * opaque->pitch + x * 3;
                pixel[0] = gradient ? Uint8(x * 5) : 90, pixel[1] = gradient ? Uint8(y * 9) : 90, pixel[2] = gradient ? 7 : 90;
            }
        std::string png, why;
        ASSERT_TRUE(engine::sdl::writePng(opaque, png, why)) << why;
        SDL_FreeSurface(opaque);
        // SDL_image's writer (Windows, the page) gives every picture an alpha channel.
        const int colourType = png.size() > 25 ? static_cast<unsigned char>(png[25]) : -1;
        if (colourType != 2) GTEST_SKIP() << "this system's PNG writer does not write colour alone";
        testing_support::writeFile(folder / (gradient ? "opaque.png" : "grey.png"), png);
    }
    const struct {
        const char* name;
        int rowsKept;
    } cases[] = {{"opaque.png", 20}, {"grey.png", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What a cache that decodes it on the frame loop draws.
        engine::sdl::TextureCache onTheLoop(renderer, folder.path().string());
        const int reference = onTheLoop.loadImage(c.name).id;
        onTheLoop.beginFrame(1);
        engine::sdl::TextureCache::Entry* r = onTheLoop.entry(reference);
        engine::sdl::TextureCache::SizedCopy asCopy;
        asCopy.copy = *onTheLoop.own(*r);
        asCopy.width = r->stored.w;
        asCopy.height = c.rowsKept;
        const std::vector<Uint32> expected = pixelsOf(asCopy);
        onTheLoop.endFrame();

        engine::sdl::TextureCache drawing(renderer, folder.path().string());
        const int id = drawing.loadImage(c.name).id;
        drawing.beginFrame(++frameNumber);
        drawing.prepare(id);
        drawing.endFrame();
        ASSERT_NE(drawing.peek(id), nullptr);
        for (int i = 0; i < 5000 && !drawing.peek(id)->own.texture; ++i) {
            drawing.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(drawing.pixelBytes(), std::size_t(50 * c.rowsKept * 4)) << "the texture alone, as it is kept";
        EXPECT_TRUE(drawing.peek(id)->decodedInto) << "its texture was decoded into";
        drawing.beginFrame(++frameNumber);
        engine::sdl::TextureCache::Entry* e = drawing.entry(id);
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->translucent);
        EXPECT_EQ(e->oneColour, c.rowsKept == 1);
        asCopy.copy = *drawing.own(*e);
        EXPECT_EQ(pixelsOf(asCopy), expected);
        drawing.endFrame();
    }
}

TEST_F(ImageLifeTest, ACopyForgottenBeforeItsTurnIsNotMadeAndOneFinishedIs) {
    // Behind a queue of pictures to decode, a copy waits its turn; then it is forgotten
    // (its scene will not come) or waited for.
    sdl_test::writePng(folder / "big.png", 1024, 768, [](int x, int y) {
        return SDL_Color{Uint8(x * 7 + y), Uint8(y * 3 ^ x), Uint8(x ^ y), Uint8(128 + (x + y) % 127)};
    });
    const auto big = std::make_shared<const std::string>(testing_support::readFile(folder / "big.png"));
    sdl_test::writePng(folder / "small.png", 64, 48, [](int x, int y) { return SDL_Color{Uint8(x * 4), Uint8(y * 5), 0, 255}; });
    const auto small = std::make_shared<const std::string>(testing_support::readFile(folder / "small.png"));
    constexpr Uint32 kSentinel = 0xdeadbeef;
    for (bool forgotten : {true, false}) {
        SCOPED_TRACE(forgotten ? "forgotten" : "waited for");
        engine::sdl::ImageDecoder decoder({SDL_PIXELFORMAT_ARGB8888});
        for (int id = 1; id <= 5; ++id) decoder.request(id, big);
        std::vector<Uint32> pixels(32 * 24, kSentinel);
        engine::sdl::StretchJob job;
        job.ticket = 1;
        job.id = 99;
        job.png = small;
        job.imageWidth = 64, job.imageHeight = 48, job.width = 32, job.height = 24;
        job.ownFormat = job.format = SDL_PIXELFORMAT_ARGB8888;
        job.pixels = pixels.data();
        job.pitch = 32 * 4;
        ASSERT_TRUE(decoder.requestStretch(job));
        if (forgotten)
            decoder.cancelStretch(1);
        else
            EXPECT_TRUE(decoder.finishStretch(1));
        for (int id = 1; id <= 5; ++id) SDL_FreeSurface(decoder.take(id, big).surface);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kSentinel) == std::ptrdiff_t(pixels.size()), forgotten);
    }
}

TEST_F(ImageLifeTest, APictureOfOneColourHoldsOneRow) {
    frame({images().loadImage("a.png").id});
    EXPECT_EQ(images().pixelBytes(), std::size_t(64 * 4));
}

TEST_F(ImageLifeTest, AnImageWhosePixelsDoNotDecodeIsThePlaceholderAtItsSizeSaidOnce) {
    testing_support::writeFile(folder / "broken.png", testing_support::pngHeaderOnly(64, 48));
    const engine::Texture broken = images().loadImage("broken.png");
    ASSERT_NE(broken.id, 0) << "its header is sound";
    EXPECT_EQ(broken.width, 64);
    frame({broken.id});
    frame({broken.id});
    EXPECT_NE(lineAbout("broken.png").find("cannot be decoded"), std::string::npos) << lineAbout("broken.png");
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const std::string& line) { return line.find("missing image: broken.png") != std::string::npos; }),
              1);
}

}  // namespace
