// The node dump: one JSON object per node, in the parent's space, children nested.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/node_dump.h"
#include "platform/engine/sprite.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs without image files: the null platform's renderer is told the sizes of the pictures, and
// sprites and menu items are built from those names.
class NodeDump : public ::testing::Test {
protected:
    NodeDump() : eng(platform, {}) {
        platform.renderer().setImageSize("cop.png", 40, 80);
        platform.renderer().setImageSize("play.png", 100, 50);
        platform.renderer().setImageSize("play_down.png", 100, 50);
    }
    // Members are constructed in the order of declaration, and the engine's constructor takes the
    // platform, so the platform has to stay first.
    engine::NullPlatform platform;
    engine::Engine eng;
};

// Builds one sprite, one label and one menu under a layer, then parses the dump and checks each of
// them. The tree is given to the dump directly and never run as a scene.
TEST_F(NodeDump, EachNodeHasItsFieldsInOrderAndItsChildrenNested) {
    auto scene = engine::Scene::create(eng);
    auto* layer = scene->add(std::make_unique<engine::Layer>(eng));
    layer->setName("MainScreen");

    auto* cop = layer->add(engine::Sprite::create(eng, "cop.png"), 2);
    cop->setName("Cop_Pose[Left_up]");
    // 0.1f has no exact binary form; widened to double it is about 0.100000001. The check below
    // expects 0.1, so the dump must not write the widened value.
    cop->setPosition(512.5f, 0.1f);
    cop->setScale(1.5f, 0.75f);
    cop->setVisible(false);
    cop->setOpacity(128);

    // The font does not exist, yet the label is created and its text dumped.
    auto* score = layer->add(engine::Label::create(eng, "05", "missing_font.ttf", 30), -1);
    score->setName("Score_Label");

    auto menu = engine::Menu::create(eng, engine::MenuItem::create(eng, "play.png", "play_down.png"));
    // The item is named through its menu here, before the menu is moved into the layer.
    menu->children().front()->setName("Play_Item");
    layer->add(std::move(menu))->setName("Menu");

    const std::string text = engine::dumpNodeTree(*scene);
    EXPECT_TRUE(text.starts_with("{\n  \"name\": ")) << "pretty-printed with two spaces";
    EXPECT_TRUE(text.ends_with("}\n"));

    const Json root = Json::parse(text);
    EXPECT_EQ(root["type"], "Scene");
    const Json& layerJson = root["children"][0];
    EXPECT_EQ(layerJson["name"], "MainScreen");
    // The lookups below use a const Json, where indexing a missing element is undefined behaviour,
    // so a wrong count has to end the test here.
    ASSERT_EQ(layerJson["children"].size(), 3u);

    // Children come in the order they were added: the sprite with z 2 is first, the label with z
    // -1 second.
    const Json& copJson = layerJson["children"][0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : copJson.items()) keys.push_back(key);
    // The key order can be checked because ordered_json keeps the order of the text, while
    // nlohmann::json would sort the keys. The image key follows the type.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "type", "image", "x", "y", "scale_x", "scale_y", "visible",
                                              "opacity", "z", "children"}));
    EXPECT_EQ(copJson["name"], "Cop_Pose[Left_up]");
    EXPECT_EQ(copJson["type"], "Sprite");
    EXPECT_EQ(copJson["image"], "cop.png");
    EXPECT_EQ(copJson["x"], 512.5);
    EXPECT_EQ(copJson["y"], 0.1) << "floats are written in their shortest form";
    EXPECT_EQ(copJson["scale_x"], 1.5);
    EXPECT_EQ(copJson["scale_y"], 0.75);
    EXPECT_EQ(copJson["visible"], false);
    EXPECT_EQ(copJson["opacity"], 128);
    EXPECT_EQ(copJson["z"], 2);
    EXPECT_TRUE(copJson["children"].empty());

    const Json& labelJson = layerJson["children"][1];
    EXPECT_EQ(labelJson["type"], "Label");
    EXPECT_EQ(labelJson["text"], "05");
    // A label has a text key where a sprite has an image key; the layer, checked at the end, has
    // neither.
    EXPECT_FALSE(labelJson.contains("image"));
    EXPECT_EQ(labelJson["z"], -1);

    const Json& itemJson = layerJson["children"][2]["children"][0];
    EXPECT_EQ(itemJson["type"], "MenuItem");
    EXPECT_EQ(itemJson["name"], "Play_Item");
    // A menu item reports its normal picture, not the pressed one.
    EXPECT_EQ(itemJson["image"], "play.png");
    EXPECT_FALSE(layerJson.contains("image") || layerJson.contains("text"));
}

TEST_F(NodeDump, NamesThatAreNotUtf8DoNotStopTheDump) {
    engine::Node node;
    // The bytes ff and fe cannot occur in UTF-8, and nlohmann's dump throws on them by default.
    // The result must still parse, with the readable start of the name kept.
    node.setName("bad\xff\xfename");
    const Json parsed = Json::parse(engine::dumpNodeTree(node));
    EXPECT_EQ(parsed["type"], "Node");
    EXPECT_TRUE(parsed["name"].get<std::string>().starts_with("bad"));
}

}  // namespace
