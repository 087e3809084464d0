// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "errors/runtimeerror.h"
#include "recorders.h"
#include "runtime/app.h"
#include "runtime/events.h"

using namespace forms;

namespace {

// Pairs an error number with the exact description RuntimeError must give for it.
struct DescriptionRow {
    int number;
    const char* description;
};

const DescriptionRow kDescriptionRows[] = {
    { 7, "Out of memory" },
    { 53, "File not found" },
    { 68, "Device unavailable" },
    { 70, "Permission denied" },
    { 75, "Path/File access error" },
    { 76, "Path not found" },
    { 321, "Invalid file format" },
    { 429, "Component can't create object" },
    { 481, "Invalid picture" },
    { 31337, "Application-defined or object-defined error" },
};

TEST(RuntimeErrors, EveryNumberHasItsDescription)
{
    for (const DescriptionRow& row : kDescriptionRows) {
        SCOPED_TRACE(row.number);
        const RuntimeError error(row.number, QStringLiteral("/some/path"));
        EXPECT_EQ(error.number(), row.number);
        EXPECT_EQ(error.description(), QString::fromLatin1(row.description));
        EXPECT_EQ(error.detail(), QStringLiteral("/some/path"));
        // what() must contain the number as decimal text, for example "429", so the message names
        // the error.
        EXPECT_NE(std::string(error.what()).find(std::to_string(row.number)), std::string::npos);
    }
}

class Dispatcher : public ::testing::Test {
protected:
    // Sets the title so the reported box can be checked to carry it.
    void SetUp() override { App::setTitle(QStringLiteral("Test title")); }
    // Drops any handler a test installed, so the next test starts with the default behaviour of
    // reporting and ending.
    void TearDown() override { setUnhandledErrorHandler(nullptr); }

    // These recorders take the place of the message box and End, letting tests count them without
    // a real dialog or exit.
    fixtures::RecordingMsgBox boxes;
    fixtures::RecordingEnd end;
};

TEST_F(Dispatcher, AnEscapedErrorIsReportedWithNumberAndDescriptionThenTheProgramEnds)
{
    bool after = false;
    dispatch([&] {
        throw RuntimeError(429);
        // Proves control left the handler at the throw.
        after = true; // never reached
    });
    // The default report is one critical box giving both number and description under the
    // application's title, followed by End.
    expectOneBox(boxes,
        fixtures::ExpectedBox()
            .promptContains(QStringLiteral("429"))
            .promptContains(QStringLiteral("Component can't create object"))
            .buttons(vbCritical)
            .title(QStringLiteral("Test title")));
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(after);
}

TEST_F(Dispatcher, NoEventRunsAfterEnd)
{
    int ran = 0;
    dispatch([&] {
        ++ran;
        End();
    });
    // Once End has run, a later dispatch must not call its handler at all.
    dispatch([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(end.count, 1);
    EXPECT_TRUE(hasEnded());
}

TEST_F(Dispatcher, AProgramMayReportEscapedErrorsItselfAndGoOn)
{
    std::vector<int> reported;
    // With a handler set, each escaped error goes to it in the order thrown; no box is shown and
    // the program does not end.
    setUnhandledErrorHandler([&](const RuntimeError& error) { reported.push_back(error.number()); });
    dispatch([] { throw RuntimeError(76); });
    dispatch([] { throw RuntimeError(53); });
    EXPECT_EQ(reported, (std::vector<int> { 76, 53 }));
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(end.count, 0);
}

TEST_F(Dispatcher, StandardExceptionsAreReportedAsOutOfMemoryAndTheProgramGoesOn)
{
    std::vector<std::pair<int, QString>> reported;
    setUnhandledErrorHandler([&](const RuntimeError& error) { reported.emplace_back(error.number(), error.detail()); });
    // Both standard exceptions become OutOfMemory, and the exception's what() text becomes the
    // detail, as checked with "vector too long".
    dispatch([] { throw std::bad_alloc(); });
    dispatch([] { throw std::length_error("vector too long"); });
    int ran = 0;
    dispatch([&] { ++ran; });
    ASSERT_EQ(reported.size(), 2U);
    EXPECT_EQ(reported[0].first, OutOfMemory);
    EXPECT_EQ(reported[1].first, OutOfMemory);
    EXPECT_EQ(reported[1].second, QStringLiteral("vector too long"));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(end.count, 0);
}

TEST_F(Dispatcher, WithoutAReporterOfItsOwnAStandardExceptionEndsTheProgramAsAnyError)
{
    // With no handler set, a standard exception takes the same route as a RuntimeError: a box,
    // then End.
    dispatch([] { throw std::bad_alloc(); });
    expectOneBox(boxes, fixtures::ExpectedBox().promptContains(QStringLiteral("Out of memory")));
    EXPECT_EQ(end.count, 1);
}

TEST_F(Dispatcher, AnErrorCaughtByTheHandlersOwnTrapReportsNothing)
{
    int trapped = 0;
    // An error the handler catches itself never leaves dispatch, so it is neither reported nor
    // ends the program.
    dispatch([&] {
        try {
            throw RuntimeError(481);
        } catch (const RuntimeError& error) {
            trapped = error.number();
        }
    });
    EXPECT_EQ(trapped, 481);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(end.count, 0);
}

} // namespace
