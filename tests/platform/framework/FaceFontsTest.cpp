// The families a stored face asks for, in order: the face, its metric twin,
// then DejaVu, so a machine without the face lays text out the same way on
// every run instead of taking whatever the font configuration finds.
#include <gtest/gtest.h>

#include "FaceFonts.h"

namespace {

TEST(FaceFonts, EachFaceFallsBackToItsMetricTwinThenDejaVu) {
    const QStringList sans{"Liberation Sans", "Arimo", "DejaVu Sans"};
    const struct {
        const char* face;
        QStringList families;
    } cases[] = {
        {"Arial", QStringList{"Arial"} + sans},
        {"MS Sans Serif", QStringList{"MS Sans Serif"} + sans},
        {" Arial ", QStringList{"Arial"} + sans},
        {"", sans},
        {"Some Face Nobody Has", QStringList{"Some Face Nobody Has"} + sans},
        {"Times New Roman", {"Times New Roman", "Liberation Serif", "Tinos", "DejaVu Serif"}},
        {"courier new", {"courier new", "Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
        {"Liberation Sans", sans},
    };
    for (const auto& c : cases) EXPECT_EQ(qs::fw::FaceFamilies(QString::fromUtf8(c.face)), c.families) << c.face;
}

TEST(FaceFonts, TheFontAsksForTheWholeListAtTheSize) {
    const QFont font = qs::fw::FaceFont(QStringLiteral("Courier New"), 8.5);
    EXPECT_EQ(font.families(), qs::fw::FaceFamilies(QStringLiteral("Courier New")));
    EXPECT_EQ(font.pointSizeF(), 8.5);
    EXPECT_EQ(font.styleHint(), QFont::Monospace);
}

}  // namespace
