// SPDX-License-Identifier: MIT
// The media backend without its WAV parser: the component test must fail
// with a report that names the media player. GStreamer reads its plug-in
// path once per process, so this runs in a program of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "finisher.h"
#include "recorders.h"
#include "recordingshell.h"
#include "temptree.h"

using namespace forms;
using namespace run;

namespace {

/** Every installed GStreamer plug-in but the WAV parser, and a registry of its own. */
class WithoutWavParser : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QDir installed(QStringLiteral(ORBALUX_GST_PLUGIN_DIR));
        const QString folder = m_tree.folder(QStringLiteral("plugins"));
        for (const QString& plugin : installed.entryList({ QStringLiteral("*.so") }, QDir::Files)) {
            if (plugin != QStringLiteral("libgstwavparse.so"))
                QFile::link(installed.filePath(plugin), folder + QLatin1Char('/') + plugin);
        }
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", folder.toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", "");
        qputenv("GST_REGISTRY_1_0", (m_tree.path() + QStringLiteral("/registry.bin")).toUtf8());
    }

private:
    forms::fixtures::TempTree m_tree;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WithoutWavParser);

TEST(BrokenMediaBackend, TheComponentTestIsReportedNamingTheMediaPlayerAndNoSuccessFollows)
{
    forms::fixtures::ScopedManualClock clock;
    forms::fixtures::RecordingMsgBox boxes;
    forms::fixtures::RecordingEnd end;
    run::fixtures::RecordingShell shell;
    Finisher app;
    app.start();
    QTest::mouseClick(&app.form1->Command1, Qt::LeftButton);
    clock.advance(10000);

    expectOneBox(boxes,
        forms::fixtures::ExpectedBox()
            .promptStart(QStringLiteral("Run-time error '429':\n\nComponent can't create object\n"))
            .promptContains(QStringLiteral("media player"))
            .buttons(vbCritical));
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(app.form2.isLoaded());
    // The failing statement came before the one that stops the timer.
    EXPECT_TRUE(app.form1->Timer1.isRunning());

    clock.advance(60000);
    EXPECT_EQ(boxes.calls.size(), 1U);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
