/*
 * Drives CVeLights through an Irrlicht device with the null video driver, so light state can be
 * checked without a window or any drawing. The tests make lights by ID, change them through that
 * ID, and read the outcome from the light's scene node, from the linked list of visible lights or
 * from the forward light table. Rejected calls are checked through the last reported error and its
 * code. The order in which lights become visible matters throughout, because the forward table
 * keeps that order within each kind of light.
 */
#include "render/CVeLights.h"
#include "base/Reporter.h"
#include "engine/IdTable.h"
#include "tests/support/ReporterCapture.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cmath>

using namespace irr;

namespace {

class LightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = createDevice(video::EDT_NULL);
        ASSERT_NE(device, nullptr);
        table = IdTable::make(LIGHT_TABLE_CAPACITY);
        lights = std::make_unique<CVeLights>(device->getSceneManager(), table);
    }
    void TearDown() override
    {
        // The lights were built from the scene manager and the table, so they are destroyed while
        // both still exist.
        lights.reset();
        IdTable::destroy(table);
        device->drop();
    }
    // Follows the list links from the first visible light, so the result shows order as well as
    // membership; with nothing visible it is empty.
    std::vector<int> visibleIds() const
    {
        std::vector<int> ids;
        for (const SVeLight* l = lights->firstVisible(); l; l = l->next)
            ids.push_back(l->node->getID());
        return ids;
    }
    // The result of find is dereferenced unchecked, so the ID must belong to an existing light.
    video::SColorf diffuse(int id) const { return lights->find(id)->node->getLightData().DiffuseColor; }

    ReporterCapture capture;
    IrrlichtDevice* device = nullptr;
    IdTable* table = nullptr;
    std::unique_ptr<CVeLights> lights;
};

TEST_F(LightsTest, NewLightHasTheDefaultsAndIsVisible)
{
    ASSERT_EQ(lights->MakeLight(3), 0);
    const SVeLight* l = lights->find(3);
    EXPECT_EQ(l->node->getID(), 3);
    EXPECT_EQ(l->node->getRadius(), 10000000.0f);
    EXPECT_EQ(l->shadowMapSize, 512);
    EXPECT_EQ(diffuse(3).r, 1.0f);
    EXPECT_EQ(lights->LightVisible(3), 1);
    EXPECT_EQ(visibleIds(), std::vector<int>{3});

    EXPECT_EQ(lights->MakeLight(3), -1);
    int code = 0;
    EXPECT_STREQ(takeLastError(&code), "invalid Light ID 3 : id 3 already exist");
    EXPECT_EQ(code, 1);
    clearLastError();
    lights->SetLightRange(8, 5);
    EXPECT_STREQ(takeLastError(&code), "Light ID 8 does not exist. ");
    EXPECT_EQ(code, 1);
}

TEST_F(LightsTest, ColourIsRawColourTimesIntensity)
{
    ASSERT_EQ(lights->MakeLight(1), 0);
    lights->SetLightRawColor(1, 0.5f, 0.25f, 1.0f);
    lights->SetLightIntensity(1, 2.0f);
    // 0.5 times 2 gives 1 and 0.25 times 2 gives 0.5. Blue reaches 2, which shows that the product
    // is not clamped to 1.
    EXPECT_FLOAT_EQ(diffuse(1).r, 1.0f);
    EXPECT_FLOAT_EQ(diffuse(1).g, 0.5f);
    EXPECT_FLOAT_EQ(diffuse(1).b, 2.0f);
    lights->ColorLight(1, 0x336699); // resets the intensity to 1
    EXPECT_FLOAT_EQ(lights->find(1)->intensity, 1.0f);
    // Red is the high byte: 0x33 is 51, and 51 / 255 is 0.2.
    EXPECT_FLOAT_EQ(diffuse(1).r, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(diffuse(1).b, 0x99 / 255.0f);
    lights->ColorLightShadow(1, 0xFF0000);
    EXPECT_FLOAT_EQ(lights->find(1)->shadowColour[0], 1.0f);
    lights->ColorAmbientLight(0x102030);
    // The ambient colour is set without a light ID, yet it is read back from light 1's node, with
    // full alpha added.
    EXPECT_EQ(lights->find(1)->node->getLightData().AmbientColor.toSColor().color, 0xFF102030u);
}

TEST_F(LightsTest, VisibleListJoinsOnceAndLeavesQuietly)
{
    for (int id : {1, 2, 3})
        ASSERT_EQ(lights->MakeLight(id), 0);
    lights->ShowLight(1); // already visible: keeps its place
    EXPECT_EQ(visibleIds(), (std::vector<int>{1, 2, 3}));
    // Hiding gives up the light's place, so showing it again appends it: 1, 2, 3 becomes 2, 3, 1.
    lights->HideLight(1);
    lights->ShowLight(1);
    EXPECT_EQ(visibleIds(), (std::vector<int>{2, 3, 1}));
    lights->HideLight(2);
    lights->HideLight(3);
    lights->HideLight(1);
    EXPECT_TRUE(visibleIds().empty());
    lights->DeleteLight(2); // hidden already: no report
    EXPECT_FALSE(capture.contains("no visible light present"));
    EXPECT_EQ(lights->LightExist(2), 0);
    lights->DeleteLight(2); // free ID: silent
    EXPECT_EQ(takeLastError(nullptr), nullptr);
}

// Entries are grouped as directional, point, then spot, each group in visible order. IDs 0 to 6
// are therefore sorted as 2, 5, 0, 3, 4, 1, 6, and the cut after five drops both spots.
TEST_F(LightsTest, ForwardTableOrdersByKindAndKeepsFive)
{
    // Visible order: point, spot, directional, point, point, directional, spot
    const char kinds[] = "psdppds";
    for (int i = 0; kinds[i]; ++i) {
        ASSERT_EQ(lights->MakeLight(i), 0);
        // The ID doubles as the red value, so an entry's colour tells which light filled it.
        lights->SetLightRawColor(i, float(i), 0, 0);
        if (kinds[i] == 'p')
            lights->SetPointLight(i, float(i), 0, 0);
        else if (kinds[i] == 'd')
            lights->SetDirectionalLight(i, 0, 90, 0);
        else
            lights->SetSpotLight(i, 30, 60);
    }
    lights->SetLightRange(1, 4);
    const SVeForwardLightTable& t = lights->forwardLightTable();
    EXPECT_EQ(t.firstDistant, 0);
    EXPECT_EQ(t.distantCount, 2);
    EXPECT_EQ(t.firstPoint, 2);
    EXPECT_EQ(t.pointCount, 3);
    EXPECT_EQ(t.firstSpot, 5);
    EXPECT_EQ(t.spotCount, 0); // only five entries
    const float expectedColour[5] = {2, 5, 0, 3, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(t.entries[i].colour[0], expectedColour[i]) << i;
    EXPECT_NEAR(t.entries[0].direction[0], 1.0f, 1e-5f); // rotated 90 degrees about Y: +Z turns to +X
    EXPECT_FLOAT_EQ(t.entries[3].position[0], 3.0f);

    // With the three point lights hidden, the order is 2, 5, 1, 6, so entry 2 is now spot light 1.
    lights->HideLight(0);
    lights->HideLight(3);
    lights->HideLight(4);
    const SVeForwardLightTable& u = lights->forwardLightTable();
    EXPECT_EQ(u.pointCount, 0);
    EXPECT_EQ(u.spotCount, 2);
    EXPECT_FLOAT_EQ(u.entries[2].colour[0], 1.0f);
    // The range of 4 set above is stored as 1 / (4 * 4).
    EXPECT_FLOAT_EQ(u.entries[2].invRadiusSqr, 1.0f / 16.0f);
    // The spot angles of 30 and 60 degrees are kept as cosines, about 0.866 and 0.5.
    EXPECT_NEAR(u.entries[2].spotAngles[0], std::cos(30 * core::DEGTORAD), 1e-6f);
    EXPECT_NEAR(u.entries[2].spotAngles[1], 0.5f, 1e-6f);
}

} // namespace
