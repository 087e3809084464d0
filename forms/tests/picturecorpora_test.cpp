// SPDX-License-Identifier: MIT
// Every file of the public picture test suites beside the project, good, odd
// and deliberately broken, goes through the picture loader: each one shows or
// is refused with the loader's own numbers, and none crashes or hangs it.
// Skipped where the suites are absent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "errors/runtimeerror.h"
#include "pictures/loadpicture.h"
#include "picturetestkit.h"

using namespace forms;

TEST(PictureSuites, EveryFileShowsOrIsRefusedWithTheLoadersNumber)
{
    if (!QDir(QStringLiteral(ORBALUX_CORPORA)).exists())
        GTEST_SKIP() << "public test suites not present at " ORBALUX_CORPORA;
    int shown = 0;
    int refused = 0;
    for (const char* suite : fixtures::kSuites) {
        for (const QString& path : fixtures::suiteFiles(QStringLiteral(ORBALUX_CORPORA), QString::fromLatin1(suite))) {
            SCOPED_TRACE(path.toStdString());
            try {
                const Picture picture = LoadPicture(path);
                EXPECT_FALSE(picture.isNull());
                ++shown;
            } catch (const RuntimeError& error) {
                EXPECT_TRUE(error.number() == InvalidPicture || error.number() == OutOfMemory) << error.number();
                ++refused;
            }
        }
    }
    // The suites are mostly valid pictures: a loader refusing nearly all of them is broken.
    EXPECT_GT(shown, refused);
    std::printf("shown %d, refused %d\n", shown, refused);
}
