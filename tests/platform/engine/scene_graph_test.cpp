// The scene graph: drawing order, placement of centres and origins, bounding
// boxes, the visible size, and what drawing skips.

#include <gtest/gtest.h>

#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"

using engine_test::EngineTest;
using engine_test::Probe;

namespace {

// Checks the order, placement, size and drawing of nodes by building small trees and comparing
// them with exact numbers. Tests on the engine fixture run against a recording renderer: they
// build a scene, advance it with frames(), then read the quads and textures that reached the
// renderer. Image sizes are fixed by the test platform, so each expected box can be worked out by
// hand. Tests without the fixture use bare nodes, or a NullPlatform with an engine of their own.
// The death tests only check something when NDEBUG is not defined.
std::vector<std::string> namesInDrawOrder(const engine::Node& parent) {
    std::vector<std::string> names;
    for (const engine::Node* child : parent.childrenInDrawOrder()) names.push_back(child->name());
    return names;
}

// The caller owns the node until it moves it into a parent.
std::unique_ptr<engine::Node> named(const char* name) {
    auto node = std::make_unique<engine::Node>();
    node->setName(name);
    return node;
}

// Equal z-orders keep the order of addition: a0 and d0 both have 0 and stay in that order, between
// b-1 and c2.
TEST(SceneGraph, DrawOrderIsByZOrderThenOrderAdded) {
    engine::Node parent;
    parent.addChild(named("a0"));
    parent.addChild(named("b-1"), -1);
    parent.addChild(named("c2"), 2);
    parent.addChild(named("d0"));
    // This read comes before the next addition, so an order kept from here and not refreshed would
    // show up below as a missing e-1.
    EXPECT_EQ(namesInDrawOrder(parent), (std::vector<std::string>{"b-1", "a0", "d0", "c2"}));
    parent.addChild(named("e-1"), -1);  // the cached order follows a later addition
    EXPECT_EQ(namesInDrawOrder(parent), (std::vector<std::string>{"b-1", "e-1", "a0", "d0", "c2"}));
    EXPECT_EQ(parent.children().front()->name(), "a0") << "children() keeps the order added";
}

// The lower-left corner is the position less half the scaled size: 200 - 100/2 = 150 and 300 -
// 50/2 = 275.
TEST_F(EngineTest, BoundingBoxIsCentredAndScaledInTheParentsSpace) {
    auto sprite = engine::Sprite::create(*eng, "a.png");  // 100 x 50
    sprite->setPosition(200, 300);
    EXPECT_EQ(sprite->boundingBox(), (engine::Rect{{150, 275}, {100, 50}}));
    // The two axes scale separately: the size becomes 200 x 25, so the corner moves to 200 - 100 =
    // 100 and 300 - 12.5 = 287.5.
    sprite->setScale(2.0f, 0.5f);
    EXPECT_EQ(sprite->boundingBox(), (engine::Rect{{100, 287.5f}, {200, 25}}));
    // The single-argument form sets both axes, replacing 2 and 0.5. The box must keep a positive
    // width and height, with its origin still at the lower left.
    sprite->setScale(-1.0f);  // mirrored: the box is the same
    EXPECT_EQ(sprite->boundingBox(), (engine::Rect{{150, 275}, {100, 50}}));
}

// With both sizes zero the box's opposite edges coincide. Since edges count as inside, exactly one
// point is contained, and a step of 0.01 on either axis is already outside.
TEST_F(EngineTest, BoundingBoxOfScaleZeroIsThePointAtThePosition) {
    auto sprite = engine::Sprite::create(*eng, "a.png");
    sprite->setPosition(512, 100);
    sprite->setScale(0.0f);
    const engine::Rect box = sprite->boundingBox();
    EXPECT_EQ(box, (engine::Rect{{512, 100}, {0, 0}}));
    EXPECT_TRUE(box.containsPoint({512, 100}));
    EXPECT_FALSE(box.containsPoint({512.01f, 100}));
    EXPECT_FALSE(box.containsPoint({512, 99.99f}));
}

// A node of no kind that needs an engine, with a timer of its own.
class Loose : public engine::Node {
public:
    // Does nothing; it is only a member function that can be given to a timer.
    void tick(float) {}
};

// EXPECT_DEATH runs its statement in a child process and matches the text against what that
// process prints on dying. The node here is therefore unchanged after each check, and the three
// calls do not affect one another.
TEST(SceneGraphDeathTest, AnActionOrATimerOfANodeWithNoEngineStopsADebugBuild) {
#ifdef NDEBUG
    // With NDEBUG defined an assertion compiles to nothing, so the calls would not die and the
    // expectations would fail.
    GTEST_SKIP() << "the check is an assertion: debug builds only";
#else
    Loose loose;
    EXPECT_DEATH(loose.runAction(engine::MoveTo::create(1.0, {1, 1})), "make the node for one");
    EXPECT_DEATH(loose.schedule(&Loose::tick, 0.5), "make the node for one");
    EXPECT_DEATH(loose.scheduleOnce(&Loose::tick, 0.5), "make the node for one");
#endif
}

TEST(SceneGraphDeathTest, ATreeOfOneEngineCannotTakeANodeOfAnother) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is an assertion: debug builds only";
#else
    engine::NullPlatform platform;
    // Both engines share one platform, so what sets the nodes apart is the engine alone.
    engine::Engine first(platform, {});
    engine::Engine second(platform, {});
    auto scene = engine::Scene::create(first);
    EXPECT_DEATH(scene->add(engine::Scene::create(second)), "cannot join the tree of another");
    auto holder = std::make_unique<Loose>();  // no engine of its own, holding one of the second's
    holder->add(engine::Scene::create(second));
    // The holder itself would be acceptable, so the conflict has to be found among its
    // descendants. The move happens in the child process only.
    EXPECT_DEATH(scene->add(std::move(holder)), "cannot join the tree of another");
#endif
}

// Nodes made without an engine get one when an ancestor is attached to a tree that has one. From
// then on they can hold timers and actions like a node made for that engine.
TEST_F(EngineTest, ANodeTakesItsEngineFromTheTreeItJoinsAtAnyDepth) {
    auto top = std::make_unique<Loose>();
    // add() takes ownership and returns a plain pointer. It stays good when top is moved into the
    // probe below, since only the owning pointer moves and not the nodes.
    Loose* middle = top->add(std::make_unique<Loose>());
    Loose* leaf = middle->add(std::make_unique<Loose>());
    EXPECT_FALSE(leaf->hasEngine());

    Probe* probe = runProbeScene();
    probe->add(std::move(top));
    // Stops the test here on failure, because engine() and the timer calls below need an engine.
    ASSERT_TRUE(leaf->hasEngine());
    EXPECT_EQ(&leaf->engine(), eng.get());
    leaf->schedule(&Loose::tick, 0.5);
    leaf->runAction(engine::MoveTo::create(0.5, {7, 7}));
    // The action is not counted as a timer, so the count is 1 and not 2.
    EXPECT_EQ(eng->scheduler().timerCount(), 1);
    // 30 frames of 1/60 s make the 0.5 s the move takes.
    frames(30);
    EXPECT_EQ(leaf->position(), (engine::Vec2{7, 7}));
    // No frame runs between this addition and the check, so the engine has to be known as soon as
    // the node is added.
    Loose* late = middle->add(std::make_unique<Loose>());
    EXPECT_EQ(&late->engine(), eng.get()) << "a node added later to an adopted tree";
}

// The box spans 10 to 40 across and 20 to 60 up. The cases take corners, an inner point, and
// points 0.01 beyond the left, right and top edges.
TEST(SceneGraph, ContainsPointCountsTheEdgesAsInside) {
    const engine::Rect box{{10, 20}, {30, 40}};
    struct Case {
        engine::Vec2 p;
        bool inside;
    };
    for (const Case c : {Case{{10, 20}, true}, Case{{40, 60}, true}, Case{{10, 60}, true}, Case{{25, 40}, true},
                         Case{{9.99f, 30}, false}, Case{{40.01f, 30}, false}, Case{{20, 60.01f}, false}})
        EXPECT_EQ(box.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
}

class SmallScreen : public EngineTest {
protected:
    // The surface size is handed to the fixture, so the sizes expected below can be traced to it.
    SmallScreen() : EngineTest({480, 320}) {}
};

// The engine, the renderer's view, the scene and the layer must all agree on one size. The scene
// and layer already have it before the scene runs.
TEST_F(SmallScreen, VisibleSizeComesFromTheSurfaceWithTheOriginAtTheLowerLeft) {
    EXPECT_EQ(eng->visibleSize(), (engine::Size{480, 320}));
    EXPECT_EQ(platform.renderer.viewSize, (engine::Size{480, 320}));
    auto scene = engine::Scene::create(*eng);
    auto* layer = scene->add(std::make_unique<engine::Layer>(*eng));
    EXPECT_EQ(layer->contentSize(), (engine::Size{480, 320}));
    EXPECT_EQ(scene->contentSize(), (engine::Size{480, 320}));

    // A sprite's position is its centre: one at the origin covers the lower-left corner.
    auto* sprite = layer->add(engine::Sprite::create(*eng, "b.png"));  // 20 x 20
    sprite->setPosition(0, 0);
    eng->runWithScene(std::move(scene));
    frames(1);
    // The scene and the layer draw nothing of their own, so the sprite's quad is the only one. The
    // assertion also guards the indexing below.
    ASSERT_EQ(platform.renderer.draws.size(), 1u);
    const engine::Quad q = platform.renderer.draws[0].quad;
    EXPECT_EQ((engine::Rect{{q.x, q.y}, {q.width, q.height}}), (engine::Rect{{-10, -10}, {20, 20}}));
}

// The size has to be usable before a surface exists, when the renderer is still null. The surface
// is then made for that same frame, so the size does not change when it appears.
TEST(SceneGraph, VisibleSizeIsTheConfiguredDesignFrameUntilASurfaceMadeForIt) {
    engine::NullPlatform platform;  // no size of its own: a surface takes the frame it is made for
    engine::EngineConfig config;
    config.designFrame = {600, 800};
    engine::Engine eng(platform, config);
    EXPECT_EQ(eng.visibleSize(), (engine::Size{600, 800}));
    EXPECT_EQ(eng.renderer(), nullptr);
    ASSERT_TRUE(eng.createSurface("Window"));
    EXPECT_EQ(eng.surface()->visibleSize(), (engine::Size{600, 800}));
}

// Adds up the offsets through layer, sprite and child, then through layer, menu and item. A wrong
// anchor at one level shifts the final sum.
TEST_F(EngineTest, ChildrenOfOriginNodesAndOfSpritesArePlacedFromTheRightPoint) {
    auto scene = engine::Scene::create(*eng);
    auto* layer = scene->add(std::make_unique<engine::Layer>(*eng));
    layer->setPosition(5, 5);  // a layer's position is its origin

    auto* sprite = layer->add(engine::Sprite::create(*eng, "a.png"));  // 100 x 50
    sprite->setPosition(200, 100);
    // The sprite now measures 200 x 100, so its lower-left corner lies at 200 - 100 = 100 and 100
    // - 50 = 50 in the layer.
    sprite->setScale(2.0f);
    // A sprite's children are placed from its lower-left corner, in its scaled space.
    auto* child = sprite->add(engine::Sprite::create(*eng, "b.png"));
    child->setPosition(10, 10);
    // A node's own space starts at its lower-left corner. The child's position of 10, 10 counts
    // double in the sprite's scaled space, giving the 20 in each sum: 125 and 75 in world space.
    const engine::Vec2 childCentre = child->nodeToWorld().apply({10, 10});  // the centre of its 20 x 20
    EXPECT_EQ(childCentre, (engine::Vec2{5 + 100 + 20, 5 + 50 + 20}));
    // The inverse transform must undo all three levels, the scale included.
    EXPECT_EQ(child->worldToNode(childCentre), (engine::Vec2{10, 10}));

    // Menu items are placed from the menu's origin.
    auto item = engine::MenuItem::create(*eng, "item.png", "item.png");
    item->setPosition(300, 140);
    // Taken before the move into the menu, after which item is empty.
    auto* itemRaw = item.get();
    auto* menu = layer->add(engine::Menu::create(*eng, std::move(item)));
    menu->setPosition(2, 5);
    // The point 40, 20 is the item's centre in its own space, and lands on its position: 300 + 2
    // from the menu, then 5 from the layer, and likewise 140 + 5 + 5.
    EXPECT_EQ(itemRaw->nodeToWorld().apply({40, 20}), (engine::Vec2{5 + 302, 5 + 145}));
    EXPECT_EQ(menu->itemAt({302, 145}), itemRaw) << "itemAt takes a point in the menu's parent space";
}

TEST_F(EngineTest, TheTraceKnowsASceneByItsNameOrItsLayersName) {
    struct Case {
        const char* scene;   // the scene's own name
        // Null and an empty string differ here: one adds no layer, the other adds a layer without
        // a name. Both end in the fallback "Scene".
        const char* layer;   // its one child's name; null: no child
        const char* traced;
    };
    const Case cases[] = {{"Title", "Layer_Name", "Title"},
                          {"", "Layer_Name", "Layer_Name"},
                          {"", "", "Scene"},
                          {"", nullptr, "Scene"}};
    // Each pass runs one frame, in which the replaced scene enters, so the trace line carries the
    // number of passes so far: 1 to 4.
    long frame = 0;
    for (const Case& c : cases) {
        auto scene = engine::Scene::create(*eng);
        scene->setName(c.scene);
        if (c.layer) scene->add(std::make_unique<engine::Layer>(*eng))->setName(c.layer);
        eng->replaceScene(std::move(scene));
        frames();
        ++frame;
        EXPECT_EQ(records("scene").back(), std::to_string(frame) + " " + c.traced);
    }
}

// Hiding the middle node leaves the leaf's own flag set; only the question about the whole chain
// changes its answer.
TEST_F(EngineTest, VisibleInTreeNeedsEveryAncestorVisible) {
    engine::Node root;
    auto* mid = root.addChild(std::make_unique<engine::Node>());
    auto* leaf = mid->addChild(std::make_unique<engine::Node>());
    EXPECT_TRUE(leaf->isVisibleInTree());
    mid->setVisible(false);
    EXPECT_FALSE(leaf->isVisibleInTree());
    EXPECT_TRUE(leaf->isVisible());
}

TEST_F(EngineTest, DrawingFollowsZOrderAndSkipsHiddenSubtreesAndTransparentNodes) {
    auto scene = engine::Scene::create(*eng);
    auto* layer = scene->add(std::make_unique<engine::Layer>(*eng));
    auto* parent = layer->add(engine::Sprite::create(*eng, "a.png"), 1);
    // A negative z-order puts a child behind its own parent, while a child at 0 is drawn after it.
    parent->add(engine::Sprite::create(*eng, "b.png"), -1);
    parent->add(engine::Sprite::create(*eng, "item.png"), 0);
    auto* hidden = layer->add(engine::Sprite::create(*eng, "a.png"), 2);
    hidden->add(engine::Sprite::create(*eng, "b.png"));
    hidden->setVisible(false);
    auto* clear = layer->add(engine::Sprite::create(*eng, "item.png"), 3);
    clear->setOpacity(0);
    clear->add(engine::Sprite::create(*eng, "b.png"));
    // A sprite scaled to nothing must not reach the renderer. If it did, the list below would end
    // with one more b.
    auto* squashed = layer->add(engine::Sprite::create(*eng, "b.png"), 4);
    squashed->setScale(0.0f);
    eng->runWithScene(std::move(scene));
    frames(1);

    std::vector<int> drawn;
    for (const auto& d : platform.renderer.draws) drawn.push_back(d.texture);
    const int a = 10, b = 11, item = 12;  // the recording renderer's ids
    // behind (z -1) before its parent, then the parent, then front; the hidden
    // sprite and its child not at all; the transparent one not, but its child yes.
    EXPECT_EQ(drawn, (std::vector<int>{b, a, item, b}));
    // The last quad is the child of the transparent sprite. Its full opacity shows that a parent's
    // opacity is not passed down.
    EXPECT_EQ(platform.renderer.draws.back().quad.opacity, 255);
}

// The size follows the new image at once, with no frame in between.
TEST_F(EngineTest, SpriteChangesImageAndItsSize) {
    auto sprite = engine::Sprite::create(*eng, "a.png");
    EXPECT_EQ(sprite->contentSize(), (engine::Size{100, 50}));
    sprite->setTexture("b.png");
    EXPECT_EQ(sprite->imageFile(), "b.png");
    EXPECT_EQ(sprite->contentSize(), (engine::Size{20, 20}));
}

// Two sprites of one file cause a single load. A missing file still gives a usable sprite, 64 x
// 64.
TEST_F(EngineTest, ImagesLoadOnceAndAMissingOneIsLoggedOnceAndDrawnAsAPlaceholder) {
    auto first = engine::Sprite::create(*eng, "a.png");
    auto second = engine::Sprite::create(*eng, "a.png");
    EXPECT_EQ(platform.renderer.loads, 1);

    auto missing = engine::Sprite::create(*eng, "nope.png");
    auto again = engine::Sprite::create(*eng, "nope.png");
    EXPECT_EQ(missing->contentSize(), (engine::Size{64, 64}));
    // The leading 0 is the frame number, as no frame has run. Comparing the whole list shows that
    // the second sprite added no line.
    EXPECT_EQ(records("log"), std::vector<std::string>{"0 missing image: nope.png"});
}

// Making text costs a texture, so setting the same string again must not make another, and a new
// string must free the one it replaces.
TEST_F(EngineTest, LabelRendersOnlyWhenItsTextChangesAndDrawsInItsColour) {
    auto* layer = runProbeScene();
    auto* label = layer->add(engine::Label::create(*eng, "12", "font.ttf", 20));
    EXPECT_EQ(platform.renderer.texts, 1);
    // The recording renderer gives each character half the font size: 2 x 10 = 20 here, and 4 x 10
    // = 40 for "1234".
    EXPECT_EQ(label->contentSize(), (engine::Size{20, 20}));
    label->setString("12");
    EXPECT_EQ(platform.renderer.texts, 1);
    label->setString("1234");
    EXPECT_EQ(platform.renderer.texts, 2);
    EXPECT_EQ(platform.renderer.releases, 1) << "the old text's texture is freed";
    EXPECT_EQ(label->contentSize(), (engine::Size{40, 20}));

    label->setColor({255, 0, 0});
    frames(1);
    // The probe draws nothing, so the one quad is the label's.
    ASSERT_EQ(platform.renderer.draws.size(), 1u);
    EXPECT_EQ(platform.renderer.draws[0].quad.color, (engine::Color3{255, 0, 0}));
}

TEST(NullPlatform, KnowsDeclaredImageSizesAndMeasuresText) {
    engine::NullPlatform platform({320, 200});
    engine::Engine eng(platform, {});
    ASSERT_TRUE(eng.createSurface("name"));
    EXPECT_EQ(platform.surfaceName, "name");
    platform.renderer().setImageSize("x.png", 30, 40);
    EXPECT_EQ(eng.image("x.png").width, 30);
    EXPECT_EQ(eng.image("x.png").height, 40);
    EXPECT_EQ(eng.image("y.png").width, 64) << "an undeclared image is the placeholder";
    const engine::Texture text = platform.renderer().makeText("f.ttf", 10, "abcde");
    // Width here is 6 for each of the five characters at size 10, and the height is the font size.
    EXPECT_EQ(text.width, 30);
    EXPECT_EQ(text.height, 10);
}

}  // namespace
