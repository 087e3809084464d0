// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iomanip>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

#include "errors/runtimeerror.h"
#include "files/filedevice.h"
#include "files/folderentries.h"
#include "files/names.h"
#include "files/posixfiles.h"
#include "files/recentfolders.h"
#include "rowname.h"
#include "temptree.h"

namespace forms {
namespace {

using namespace std::literals;
using fixtures::TempTree;

using fixtures::RowName;

// Tests for the file layer. The name codec turns raw file-name bytes into a QString and back,
// escaping invalid bytes, and is checked by fixed rows, random near-UTF-8 input and comparison
// with Qt's decoder. The listing, opening and refusal tests run against a TempTree of real files,
// links, FIFOs and sockets made by the helpers below, and check error numbers and leaked
// descriptors. RecentFolders is tested both as its own object and through the process-wide
// instance(), which each RecentFolderReads test clears first; that suite builds its tree once and
// sleeps so the folders' times settle before a read may be remembered.
QByteArray toBytes(std::string_view raw)
{
    // Built from pointer and length, so embedded NUL bytes stay in the array; the NulByte row
    // depends on this.
    return { raw.data(), static_cast<qsizetype>(raw.size()) };
}

QString toUnits(std::u16string_view units)
{
    // The view is given an explicit length, so NUL units and lone surrogates reach the QString
    // unchanged.
    return QStringView(units.data(), static_cast<qsizetype>(units.size())).toString();
}

// Only RuntimeError is caught; any other exception leaves through the test, and a normal return
// gives nullopt.
std::optional<RuntimeError> runtimeErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RuntimeError& error) {
        return error;
    }
    return std::nullopt;
}

/** Root reads anything; a test of a refusal can only run where permissions hold. */
bool permissionsHold(const QString& path)
{
    // Called after the mode bits are cleared: a failed open means the bits are enforced.
    // O_NONBLOCK keeps a FIFO from blocking here. A failure for any other reason, a missing path
    // for one, also counts as holding.
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

/** The descriptor the next open gets; unchanged after a failed open unless that open leaked one. */
int lowestFreeDescriptor()
{
    // POSIX gives out the lowest unused descriptor, so opening and closing /dev/null shows the
    // number the next open will get; a rise after some call means that call left a descriptor
    // open.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

void makeSymlink(const QString& target, const QString& link)
{
    // A fatal assertion in a void helper returns only from the helper; the calling test carries
    // on.
    ASSERT_EQ(::symlink(encodeName(target).constData(), encodeName(link).constData()), 0) << link.toStdString();
}

void makeFifo(const QString& path)
{
    // Owner read and write only; nothing opens the FIFO here, so a later open may wait for the
    // other end.
    ASSERT_EQ(::mkfifo(encodeName(path).constData(), 0600), 0) << path.toStdString();
}

/** A listening socket's name in the file system; the socket itself is closed again, the name stays. */
QString makeSocket(const QString& path)
{
    // Binding creates the socket's name in the file system, and closing the descriptor leaves that
    // name behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = encodeName(path);
    // At most sizeof(sun_path) - 1 bytes are copied, so the zeroed address keeps a terminating
    // NUL.
    std::memcpy(address.sun_path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof(address.sun_path) - 1));
    // EXPECT rather than ASSERT, so the path is still returned to the row that asked for it.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path.toStdString();
    ::close(fd);
    return path;
}

void makeUnreadable(const QString& path)
{
    // Mode 0 clears every permission bit; used on files and on folders alike.
    ASSERT_EQ(::chmod(encodeName(path).constData(), 0), 0) << path.toStdString();
}

// --- decodeName and encodeName ------------------------------------------------------------------

struct CodecCase {
    // Row label, printed by PrintTo.
    const char* name;
    // The raw name bytes as a file system holds them.
    std::string_view bytes;
    // The exact UTF-16 units decodeName must give and encodeName must turn back into bytes.
    std::u16string_view units;
};

// gtest prints parameters with PrintTo; printing only the label keeps binary bytes out of test
// names and failure output.
void PrintTo(const CodecCase& row, std::ostream* out)
{
    *out << row.name;
}

class NameCodecTest : public ::testing::TestWithParam<CodecCase> { };

TEST_P(NameCodecTest, DecodesAndEncodesBack)
{
    const CodecCase& row = GetParam();
    // Both directions per row, so each row is a full round trip: bytes to units and the same units
    // back to the same bytes.
    EXPECT_EQ(decodeName(toBytes(row.bytes)), toUnits(row.units));
    EXPECT_EQ(encodeName(toUnits(row.units)), toBytes(row.bytes));
}

// The valid rows sit at the edges of each sequence length. In the invalid rows each byte that is
// not part of a valid sequence becomes its own unit, 0xDC00 plus the byte (0x80 gives 0xDC80, 0xFF
// gives 0xDCFF), while a valid sequence after a cut one still decodes normally.
const std::vector<CodecCase> kCodecCases = {
    { "Ascii", "plain.txt"sv, u"plain.txt"sv },
    { "NulByte", "a\0b"sv, u"a\0b"sv },
    { "TwoBytes", "\xC4\x8D"sv, u"\u010D"sv },
    { "ThreeBytes", "\xE2\x82\xAC"sv, u"\u20AC"sv },
    { "FourBytes", "\xF0\x9F\x98\x80"sv, u"\U0001F600"sv },
    { "PairEndingInEscapeRange", "\xF0\x90\x82\x80"sv, u"\U00010080"sv },
    { "HighestCodePoint", "\xF4\x8F\xBF\xBF"sv, u"\U0010FFFF"sv },
    { "LastBeforeSurrogates", "\xED\x9F\xBF"sv, u"\uD7FF"sv },
    { "FirstAfterSurrogates", "\xEE\x80\x80"sv, u"\uE000"sv },
    { "LeadingByteOrderMarkKept",
        "\xEF\xBB\xBF"
        "a"sv,
        u"\uFEFFa"sv },
    { "Windows1250",
        "\x9A"
        "al\xE1"
        "t"sv,
        u"\xDC9A"
        u"al\xDCE1"
        u"t"sv },
    { "LoneContinuation", "\x80"sv, u"\xDC80"sv },
    { "HighestByte", "\xFF"sv, u"\xDCFF"sv },
    { "OverlongTwoBytes", "\xC0\xAF"sv, u"\xDCC0\xDCAF"sv },
    { "OverlongThreeBytes", "\xE0\x80\xAF"sv, u"\xDCE0\xDC80\xDCAF"sv },
    { "OverlongFourBytes", "\xF0\x8F\xBF\xBF"sv, u"\xDCF0\xDC8F\xDCBF\xDCBF"sv },
    { "EncodedSurrogate", "\xED\xA0\x80"sv, u"\xDCED\xDCA0\xDC80"sv },
    { "BeyondHighestCodePoint", "\xF4\x90\x80\x80"sv, u"\xDCF4\xDC90\xDC80\xDC80"sv },
    { "LeadByteF5", "\xF5\x80\x80\x80"sv, u"\xDCF5\xDC80\xDC80\xDC80"sv },
    { "TruncatedAtEnd", "a\xE2\x82"sv, u"a\xDCE2\xDC82"sv },
    { "TruncatedBeforeAscii",
        "\xE2\x82"
        "b"sv,
        u"\xDCE2\xDC82"
        u"b"sv },
    { "TruncatedBeforeValidSequence", "\xE2\x82\xC4\x8D"sv, u"\xDCE2\xDC82\u010D"sv },
};

INSTANTIATE_TEST_SUITE_P(Names, NameCodecTest, ::testing::ValuesIn(kCodecCases), RowName());

// These units lie outside what decodeName yields (high surrogates without a following low one, low
// surrogates outside 0xDC80 to 0xDCFF, a pair in reverse order), so encodeName writes the
// three-byte replacement sequence for each such unit, twice for the reversed pair.
TEST(EncodeName, GivesReplacementForSurrogatesDecodeNeverMakes)
{
    struct Row {
        const char* name;
        std::u16string_view units;
        std::string_view bytes;
    };
    const std::vector<Row> rows = {
        { "lone high surrogate", u"\xD800x"sv, "\xEF\xBF\xBDx"sv },
        { "high surrogate at end", u"x\xDBFF"sv, "x\xEF\xBF\xBD"sv },
        { "low surrogate below escapes", u"\xDC7F"sv, "\xEF\xBF\xBD"sv },
        { "low surrogate above escapes", u"\xDD00"sv, "\xEF\xBF\xBD"sv },
        { "pair in reverse order", u"\xDC00\xD800"sv, "\xEF\xBF\xBD\xEF\xBF\xBD"sv },
    };
    for (const auto& row : rows) {
        // Adds the row's label to any failure in this iteration.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeName(toUnits(row.units)), toBytes(row.bytes));
    }
}

/** The UTF-8 bit pattern of value in length bytes, whether or not that is valid UTF-8. */
std::string utf8Pattern(char32_t value, int length)
{
    // Lead-byte prefixes indexed by length; entries 0 and 1 are unused because a one-byte pattern
    // is value itself, and at() throws for a length above 4.
    static constexpr std::array<unsigned char, 5> kLeads = { 0, 0, 0xC0, 0xE0, 0xF0 };
    std::string bytes(static_cast<size_t>(length), '\0');
    // Fills from the last byte backwards: each continuation byte takes the low six bits under the
    // 10 prefix, then value shifts down. For 0x3FF in two bytes the last byte is 0x80 | 0x3F =
    // 0xBF and 0xF remains for the lead, giving 0xCF.
    for (int index = length - 1; index > 0; --index) {
        bytes[static_cast<size_t>(index)] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    // The lead byte ORs in what remains of value unmasked, so the caller's ranges keep value
    // within the bits the length carries; a value smaller than the length needs comes out as an
    // overlong form.
    bytes[0] = static_cast<char>(length == 1 ? value : kLeads.at(static_cast<size_t>(length)) | value);
    return bytes;
}

/** Bytes that are mostly near-UTF-8: overlong forms, surrogates, too high values, cut sequences, stray bytes. */
QByteArray randomNameBytes(std::mt19937& random)
{
    // Zero pieces is possible, so the empty name is among the samples.
    std::uniform_int_distribution<int> pieces(0, 24);
    // Kinds 0 and 1 give an ASCII byte, 2 and 3 any byte, 4 to 7 a multi-byte pattern, and 7 also
    // cuts that pattern short: half the pieces are sequences and one in eight is truncated.
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> length(2, 4);
    std::string bytes;
    for (int count = pieces(random); count > 0; --count) {
        const int chosen = kind(random);
        if (chosen < 2) {
            bytes += static_cast<char>(anyByte(random) & 0x7F);
        } else if (chosen < 4) {
            bytes += static_cast<char>(anyByte(random));
        } else {
            const int bytesLong = length(random);
            // An n-byte pattern holds exactly 1 + 5n value bits: 11, 16 and 21 for two, three and
            // four bytes. The full range therefore yields overlong values, encoded surrogates and
            // values above 0x10FFFF (four bytes reach 0x1FFFFF) without spilling out of the lead
            // byte.
            const int valueBits = 1 + 5 * bytesLong;
            const auto value = std::uniform_int_distribution<std::uint32_t>(0, (1u << valueBits) - 1)(random);
            std::string sequence = utf8Pattern(static_cast<char32_t>(value), bytesLong);
            if (chosen == 7)
                sequence.resize(static_cast<size_t>(std::uniform_int_distribution<int>(1, bytesLong - 1)(random)));
            bytes += sequence;
        }
    }
    return toBytes(bytes);
}

/** Whether name holds a byte escape, that is a low surrogate of the escape range with no high surrogate before it. */
bool hasByteEscape(const QString& name)
{
    for (qsizetype index = 0; index < name.size(); ++index) {
        const char16_t unit = name.at(index).unicode();
        // A unit right after a high surrogate is the second half of a real pair, not an escape;
        // the pair for U+10080 ends in 0xDC80 (the PairEndingInEscapeRange row).
        const bool paired = index > 0 && name.at(index - 1).isHighSurrogate();
        if (unit >= 0xDC80 && unit <= 0xDCFF && !paired)
            return true;
    }
    return false;
}

TEST(NameCodec, RoundTripsRandomBytesAndAgreesWithStrictDecoder)
{
    // A fixed seed makes every run draw the same samples.
    std::mt19937 random(20240611);
    int validCount = 0;
    int invalidCount = 0;
    for (int sample = 0; sample < 5000; ++sample) {
        const QByteArray bytes = randomNameBytes(random);
        const QString name = decodeName(bytes);
        // A fatal assertion: the first sample that fails to round-trip ends the test before the
        // comparison with Qt.
        ASSERT_EQ(encodeName(name), bytes) << "sample " << sample;

        // A fresh stateless decoder per sample; ConvertInitialBom turns a leading byte order mark
        // into a U+FEFF unit instead of dropping it, matching decodeName, which keeps it.
        QStringDecoder strict(
            QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString reference = strict.decode(bytes);
        // Bytes Qt rejects must have produced at least one escape; bytes it accepts must decode to
        // exactly what Qt gives.
        if (strict.hasError()) {
            ++invalidCount;
            EXPECT_TRUE(hasByteEscape(name)) << "sample " << sample;
        } else {
            ++validCount;
            EXPECT_EQ(name, reference) << "sample " << sample;
        }
    }
    // The generator must have reached both sides for the comparison to mean anything.
    EXPECT_GT(validCount, 500);
    EXPECT_GT(invalidCount, 500);
}

TEST(NameCodec, ValidUtf8DecodesAsQtDoes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 20);
    // Draws ASCII, the rest of the basic plane, or the supplementary planes with equal chance.
    std::uniform_int_distribution<int> plane(0, 2);
    std::uniform_int_distribution<std::uint32_t> ascii(0, 0x7F);
    std::uniform_int_distribution<std::uint32_t> basic(0x80, 0xFFFF);
    std::uniform_int_distribution<std::uint32_t> supplementary(0x10000, 0x10FFFF);
    for (int sample = 0; sample < 2000; ++sample) {
        std::u32string codePoints;
        for (int count = length(random); count > 0; --count) {
            const int chosen = plane(random);
            const auto codePoint = static_cast<char32_t>(chosen == 0 ? ascii(random)
                    : chosen == 1                                    ? basic(random)
                                                                     : supplementary(random));
            // fromUtf8 drops a leading byte order mark, which a name must keep.
            const bool unwanted
                = (codePoint >= 0xD800 && codePoint <= 0xDFFF) || (codePoints.empty() && codePoint == 0xFEFF);
            // Surrogate code points have no UTF-8 form, so they are skipped as well; a skipped
            // pick is not redrawn, so a sample can be shorter than its drawn length.
            if (!unwanted)
                codePoints += codePoint;
        }
        // fromUcs4 writes supplementary code points as surrogate pairs, and toUtf8 then gives
        // valid UTF-8 bytes.
        const QString text = QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
        const QByteArray bytes = text.toUtf8();
        // Three checks per sample: agreement with Qt, recovery of the original text, and encoding
        // back to the same bytes.
        EXPECT_EQ(decodeName(bytes), QString::fromUtf8(bytes)) << "sample " << sample;
        EXPECT_EQ(decodeName(bytes), text) << "sample " << sample;
        EXPECT_EQ(encodeName(text), bytes) << "sample " << sample;
    }
}

// --- names on disk ------------------------------------------------------------------------------

struct DiskNameCase {
    // Row label, printed by PrintTo.
    std::string name;
    // The raw bytes of the one file name written to disk.
    std::string bytes;
};

void PrintTo(const DiskNameCase& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<DiskNameCase> diskNameCases()
{
    // Two-byte letters as far as they fit, then ASCII up to exactly NAME_MAX bytes.
    const std::string suffix = "x.txt";
    std::string longest;
    // Adds another two-byte letter while it and the suffix still fit. Where NAME_MAX is 255 the
    // loop stops at 125 letters (250 bytes), no 'y' is appended, and the suffix brings the name to
    // exactly 255 bytes.
    while (longest.size() + 2 + suffix.size() <= NAME_MAX)
        longest += "\xC4\x8D";
    longest.append(NAME_MAX - suffix.size() - longest.size(), 'y');
    longest += suffix;
    return {
        { "PlainAscii", "notes.txt" },
        { "SlovakUtf8",
            "\xC4\x8D"
            "ere\xC5\xA1\xC5\x88"
            "a.txt" },
        { "Windows1250",
            "\x9A"
            "al\xE1"
            "t.txt" },
        { "Newline", "first\nsecond.txt" },
        { "NameMax", longest },
    };
}

class DiskNameTest : public ::testing::TestWithParam<DiskNameCase> { };

/** Deletes a file by its raw name: the tree's own clean-up goes through Qt's names and misses one that is not UTF-8. */
class RawNamedFile {
public:
    // Takes the path already encoded to bytes, so the unlink below reaches a name Qt cannot spell.
    explicit RawNamedFile(QByteArray path)
        : m_path(std::move(path))
    {
    }
    // The unlink result is ignored; a file already gone leaves nothing to do.
    ~RawNamedFile() { ::unlink(m_path.constData()); }
    // Not copyable, so the file is unlinked exactly once.
    RawNamedFile(const RawNamedFile&) = delete;
    RawNamedFile& operator=(const RawNamedFile&) = delete;

private:
    QByteArray m_path;
};

TEST_P(DiskNameTest, ListsAndOpensByteExactly)
{
    const QByteArray raw = toBytes(GetParam().bytes);
    const QByteArray content = "content of " + raw;
    TempTree tree;
    // Declared after the tree, so it is destroyed first and the file is gone before the tree
    // removes its folder.
    const RawNamedFile cleanup(encodeName(tree.fileWithRawName(raw, content)));

    // The tree holds only this file, so exactly one entry is expected.
    const QStringList listed = listFolder(tree.path(), EntryKind::Files);
    ASSERT_EQ(listed.size(), 1);
    // The listed name must match decodeName of the raw bytes and encode back to them byte for
    // byte.
    EXPECT_EQ(listed.front(), decodeName(raw));
    EXPECT_EQ(encodeName(listed.front()), raw);
    // Opening through the decoded name must reach the same file, so the round trip holds for real
    // paths too.
    OpenFile file(tree.path() + QLatin1Char('/') + listed.front());
    EXPECT_EQ(file.readAll(), content);
}

INSTANTIATE_TEST_SUITE_P(Names, DiskNameTest, ::testing::ValuesIn(diskNameCases()), RowName());

// --- errno to error numbers ---------------------------------------------------------------------

struct ErrnoCase {
    const char* name;
    // The errno value is passed in directly; no system call produces it.
    int error;
    bool inTree; ///< path is relative to a tree holding docs/file.txt
    const char* path;
    // The runtime error number both functions must give.
    int expected;
};

void PrintTo(const ErrnoCase& row, std::ostream* out)
{
    *out << row.name;
}

class ErrnoNumberTest : public ::testing::TestWithParam<ErrnoCase> { };

TEST_P(ErrnoNumberTest, MapsToRuntimeNumber)
{
    const ErrnoCase& row = GetParam();
    TempTree tree;
    // ENOENT rows depend on what exists on disk, so docs/file.txt is created before the mapping is
    // asked.
    tree.file(QStringLiteral("docs/file.txt"));
    const QString path
        = row.inTree ? tree.path() + QLatin1Char('/') + QString::fromUtf8(row.path) : QString::fromUtf8(row.path);

    // The plain mapping and the throwing form must agree, and the thrown error must carry the path
    // unchanged as its detail.
    EXPECT_EQ(errorNumberForErrno(row.error, path), row.expected);
    const std::optional<RuntimeError> raised = runtimeErrorOf([&] { raiseForErrno(row.error, path); });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->number(), row.expected);
    EXPECT_EQ(raised->detail(), path);
}

// ENOENT gives FileNotFound when the folder part exists (docs, the root, a bare name) and
// PathNotFound when that folder is missing or is a file. The other values fall into groups:
// access, device and I/O, memory, and the remaining listed errors go to PathFileAccessError.
const std::vector<ErrnoCase> kErrnoCases = {
    { "MissingFileFolderExists", ENOENT, true, "docs/missing.txt", FileNotFound },
    { "MissingFileFolderMissing", ENOENT, true, "nofolder/missing.txt", PathNotFound },
    { "MissingFileFolderIsAFile", ENOENT, true, "docs/file.txt/missing.txt", PathNotFound },
    { "MissingFileAtRoot", ENOENT, false, "/orbalux-missing.txt", FileNotFound },
    { "MissingFileBareName", ENOENT, false, "orbalux-missing.txt", FileNotFound },
    { "NotAFolder", ENOTDIR, true, "docs/file.txt/x", PathNotFound },
    { "AccessDenied", EACCES, true, "docs/file.txt", PermissionDenied },
    { "NotPermitted", EPERM, true, "docs/file.txt", PermissionDenied },
    { "NoMedium", ENOMEDIUM, true, "docs/file.txt", DeviceUnavailable },
    { "NoSuchDevice", ENXIO, true, "docs/file.txt", DeviceUnavailable },
    { "NoDevice", ENODEV, true, "docs/file.txt", DeviceUnavailable },
    { "InputOutput", EIO, true, "docs/file.txt", DeviceUnavailable },
    { "LostConnection", ENOTCONN, true, "docs/file.txt", DeviceUnavailable },
    { "OutOfMemory", ENOMEM, true, "docs/file.txt", OutOfMemory },
    { "IsAFolder", EISDIR, true, "docs", PathFileAccessError },
    { "NameTooLong", ENAMETOOLONG, true, "docs/file.txt", PathFileAccessError },
    { "TooManyLinks", ELOOP, true, "docs/file.txt", PathFileAccessError },
    { "TooManyOpenFiles", EMFILE, true, "docs/file.txt", PathFileAccessError },
};

INSTANTIATE_TEST_SUITE_P(Errno, ErrnoNumberTest, ::testing::ValuesIn(kErrnoCases), RowName());

// --- OpenFile and listFolder refusals -----------------------------------------------------------

struct RefusalCase {
    const char* name;
    // A plain function pointer, so the table's captureless lambdas convert to it; it builds the
    // path inside the test's own tree.
    QString (*makePath)(TempTree& tree);
    int expected;
    // Rows marked true are skipped where permissionsHold says the refusal cannot happen.
    bool needsPermissions = false;
};

void PrintTo(const RefusalCase& row, std::ostream* out)
{
    *out << row.name;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    /** The row's path, or nothing when the row cannot run here. */
    std::optional<QString> preparePath()
    {
        // gtest makes a new fixture for each test, so each row builds its path in a fresh tree.
        const QString path = GetParam().makePath(m_tree);
        // Only rows that need permissions probe them; other rows run everywhere.
        if (GetParam().needsPermissions && !permissionsHold(path))
            return std::nullopt;
        return path;
    }

    // A fatal assertion returns from this helper only. The detail must be the very path that was
    // refused.
    static void expectRefusal(const std::optional<RuntimeError>& error, const QString& path, int expected)
    {
        ASSERT_TRUE(error.has_value()) << "no error for " << path.toStdString();
        EXPECT_EQ(error->number(), expected);
        EXPECT_EQ(error->detail(), path);
    }

private:
    TempTree m_tree;
};

class OpenRefusalTest : public RefusalTest { };

TEST_P(OpenRefusalTest, ThrowsNumberAndClosesWhatItOpened)
{
    const std::optional<QString> path = preparePath();
    if (!path)
        GTEST_SKIP() << "this process reads files whatever their permissions (root), so no refusal to test";
    // Taken before the failing open, so a descriptor that open left behind shows up as a higher
    // number afterwards.
    const int freeBefore = lowestFreeDescriptor();
    // A FIFO row that hangs here means the open blocked waiting for a writer.
    expectRefusal(runtimeErrorOf([&] { OpenFile file(*path); }), *path, GetParam().expected);
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
}

// Anything that is not a regular file (FIFO, folder, device, socket) is refused as
// PathFileAccessError, as are an over-long component and an embedded NUL; only missing targets
// give FileNotFound or PathNotFound.
const std::vector<RefusalCase> kOpenRefusals = {
    { "MissingFileInFolder", [](TempTree& tree) { return tree.folder(QStringLiteral("docs")) + "/missing.txt"; },
        FileNotFound },
    { "MissingFolder", [](TempTree& tree) { return tree.path() + "/nofolder/missing.txt"; }, PathNotFound },
    { "FileUsedAsFolder", [](TempTree& tree) { return tree.file(QStringLiteral("file.txt"), "x") + "/x"; },
        PathNotFound },
    { "DanglingLink",
        [](TempTree& tree) {
            QString link = tree.path() + "/dangling.txt";
            // The link points at an absolute path in the tree that is never created, so it
            // dangles.
            makeSymlink(tree.path() + "/missing.txt", link);
            return link;
        },
        FileNotFound },
    { "PermissionDenied",
        [](TempTree& tree) {
            QString path = tree.file(QStringLiteral("secret.txt"), "x");
            // The file is made with content first and only then locked, so it exists but cannot be
            // read.
            makeUnreadable(path);
            return path;
        },
        PermissionDenied, true },
    { "Fifo",
        [](TempTree& tree) {
            QString path = tree.path() + "/pipe";
            // A FIFO with no writer; an open waiting for one would hang the test.
            makeFifo(path);
            return path;
        },
        PathFileAccessError },
    { "Folder", [](TempTree& tree) { return tree.folder(QStringLiteral("sub")); }, PathFileAccessError },
    { "Device", [](TempTree&) { return QStringLiteral("/dev/null"); }, PathFileAccessError },
    { "Socket", [](TempTree& tree) { return makeSocket(tree.path() + "/socket"); }, PathFileAccessError },
    { "NameOverNameMax", [](TempTree& tree) { return tree.path() + '/' + QString(NAME_MAX + 1, u'a'); },
        PathFileAccessError },
    // The system would read the path only up to the NUL, which names another file.
    { "EmbeddedNul", [](TempTree& tree) { return tree.file(QStringLiteral("a.txt"), "x") + QChar(u'\0') + "b"; },
        PathFileAccessError },
};

INSTANTIATE_TEST_SUITE_P(Files, OpenRefusalTest, ::testing::ValuesIn(kOpenRefusals), RowName());

class ListRefusalTest : public RefusalTest { };

TEST_P(ListRefusalTest, ThrowsNumber)
{
    const std::optional<QString> path = preparePath();
    if (!path)
        GTEST_SKIP() << "this process reads folders whatever their permissions (root), so no refusal to test";
    expectRefusal(runtimeErrorOf([&] { listFolder(*path, EntryKind::Files); }), *path, GetParam().expected);
}

// A regular file given as the folder is PathNotFound here, while OpenFile gives
// PathFileAccessError for a folder.
const std::vector<RefusalCase> kListRefusals = {
    // Unlike a missing file, a missing folder is 76 even when its parent exists.
    { "MissingFolderInFolder", [](TempTree& tree) { return tree.path() + "/missing"; }, PathNotFound },
    { "MissingParent", [](TempTree& tree) { return tree.path() + "/nofolder/missing"; }, PathNotFound },
    { "File", [](TempTree& tree) { return tree.file(QStringLiteral("file.txt"), "x"); }, PathNotFound },
    { "UnreadableFolder",
        [](TempTree& tree) {
            QString path = tree.folder(QStringLiteral("locked"));
            // Mode 0 on a folder blocks reading its entries while the folder itself still exists.
            makeUnreadable(path);
            return path;
        },
        PermissionDenied, true },
};

INSTANTIATE_TEST_SUITE_P(Folders, ListRefusalTest, ::testing::ValuesIn(kListRefusals), RowName());

// --- listFolder ---------------------------------------------------------------------------------

QStringList sorted(QStringList names)
{
    // Listing order is not compared, so both sides are sorted before comparing.
    names.sort();
    return names;
}

// Links are followed: file_link and link_to_link count as files and folder_link as a folder, while
// the dangling link, the FIFO and the link to it are in neither list.
TEST(ListFolder, SeparatesFilesFromFoldersFollowingLinks)
{
    TempTree tree;
    tree.file(QStringLiteral("a.txt"), "a");
    tree.file(QStringLiteral("b.bin"), "b");
    tree.folder(QStringLiteral("sub1"));
    tree.file(QStringLiteral("sub2/inner.txt"), "inner");
    // A relative target, resolved from the folder holding the link.
    makeSymlink(QStringLiteral("a.txt"), tree.path() + "/file_link");
    makeSymlink(QStringLiteral("file_link"), tree.path() + "/link_to_link");
    makeSymlink(QStringLiteral("sub1"), tree.path() + "/folder_link");
    makeSymlink(QStringLiteral("missing"), tree.path() + "/dangling");
    makeFifo(tree.path() + "/pipe");
    makeSymlink(QStringLiteral("pipe"), tree.path() + "/pipe_link");

    EXPECT_EQ(sorted(listFolder(tree.path(), EntryKind::Files)),
        (QStringList { "a.txt", "b.bin", "file_link", "link_to_link" }));
    EXPECT_EQ(sorted(listFolder(tree.path(), EntryKind::Folders)), (QStringList { "folder_link", "sub1", "sub2" }));
}

TEST(ListFolder, EmptyFolderHasNoEntries)
{
    TempTree tree;
    EXPECT_TRUE(listFolder(tree.path(), EntryKind::Files).isEmpty());
    EXPECT_TRUE(listFolder(tree.path(), EntryKind::Folders).isEmpty());
}

// Past a few thousand entries the folder is read on a second thread: every name must still come exactly once.
TEST(ListFolder, LargeFolderListsEveryNameOnce)
{
    // 9000 files and 3000 folders, so both kinds pass the size at which reading moves to a second
    // thread.
    TempTree tree;
    QStringList files;
    for (int serial = 0; serial < 9000; ++serial) {
        files.append(QStringLiteral("file %1.txt").arg(serial));
        tree.file(files.back(), "");
    }
    QStringList folders;
    for (int serial = 0; serial < 3000; ++serial)
        folders.append(QFileInfo(tree.folder(QStringLiteral("sub%1").arg(serial))).fileName());

    EXPECT_EQ(sorted(listFolder(tree.path(), EntryKind::Files)), sorted(files));
    EXPECT_EQ(sorted(listFolder(tree.path(), EntryKind::Folders)), sorted(folders));
}

// The throw must reach the caller as the same exception type, and no name may reach the callback
// after it: seen stays at 2000 of the 6000 files.
TEST(ForEachEntryName, ACallbackThatThrowsStopsTheReadingCleanly)
{
    TempTree tree;
    for (int serial = 0; serial < 6000; ++serial)
        tree.file(QString::number(serial), "");
    int seen = 0;
    const auto failAtTwoThousand = [&seen](const QByteArray&) {
        if (++seen == 2000)
            throw std::runtime_error("stop");
    };
    EXPECT_THROW(forEachEntryName(tree.path(), EntryKind::Files, failAtTwoThousand), std::runtime_error);
    EXPECT_EQ(seen, 2000);
}

QStringList namesOf(const PackedNames& names)
{
    QStringList all;
    // fromLatin1 suits the ASCII names used with it; the order is whatever forEach yields.
    names.forEach([&all](const QByteArray& bytes) { all << QString::fromLatin1(bytes); });
    return all;
}

TEST(PackedNames, KeepIfKeepsTheChosenNamesInOrderInPlace)
{
    // Names of different lengths, so keeping some in place means moving bytes of varying size
    // down.
    const QStringList names { "a", "bb", "ccc", "d", "eeeee", "ff", "g" };
    // Which of the names to keep, as a mask: runs dropped at the start, the end, the middle, or all.
    const std::vector<std::string> masks { "1111111", "0000000", "0111111", "1111110", "1010101", "1100011", "0011100",
        "1000000" };
    for (const std::string& mask : masks) {
        SCOPED_TRACE(mask);
        PackedNames packed;
        for (const QString& name : names)
            packed.add(name.toLatin1().constData(), name.size());
        QStringList seen;
        QStringList expected;
        // The predicate learns its index from how many names it has seen; seen == names below
        // proves each name is offered once, in order.
        packed.keepIf([&](const QByteArray& bytes) {
            const auto index = seen.size();
            seen << QString::fromLatin1(bytes);
            return mask[static_cast<std::size_t>(index)] == '1';
        });
        for (qsizetype index = 0; index < names.size(); ++index) {
            if (mask[static_cast<std::size_t>(index)] == '1')
                expected << names[index];
        }
        EXPECT_EQ(seen, names);
        EXPECT_EQ(packed.size(), expected.size());
        EXPECT_EQ(namesOf(packed), expected);
        // Names added afterwards follow the kept ones.
        packed.add("z", 1);
        // The added name must come right after the kept ones, with no trace of the dropped ones in
        // between.
        EXPECT_EQ(namesOf(packed), expected + QStringList { "z" });
    }
}

TEST(EntryNamesWhere, SiftsTheNamesASharedReadKeptAsAReadOfTheDiskWould)
{
    TempTree tree;
    for (int serial = 0; serial < 6000; ++serial)
        tree.file(QStringLiteral("%1.txt").arg(serial), "");
    for (int serial = 0; serial < 30; ++serial)
        tree.folder(QStringLiteral("sub%1").arg(serial));
    // Every third name is dropped, so most kept names move down.
    const auto keep = [](int& calls) {
        return [&calls](const QByteArray& bytes) {
            ++calls;
            return bytes.left(bytes.indexOf('.')).toInt() % 3 != 0;
        };
    };
    int fromDiskCalls = 0;
    // The baseline: a plain read from disk, with no shared read alive.
    const QStringList fromDisk = sorted(namesOf(entryNamesWhere(tree.path(), EntryKind::Files, keep(fromDiskCalls))));
    EXPECT_EQ(fromDiskCalls, 6000);
    EXPECT_EQ(fromDisk.size(), 4000);

    // Lives to the end of the test; while it does, the folders pass and the files pass below must
    // still give what a disk read gives.
    const SharedFolderRead share(tree.path());
    int folders = 0;
    forEachEntryName(tree.path(), EntryKind::Folders, [&folders](const QByteArray&) { ++folders; });
    EXPECT_EQ(folders, 30);
    int sharedCalls = 0;
    EXPECT_EQ(sorted(namesOf(entryNamesWhere(tree.path(), EntryKind::Files, keep(sharedCalls)))), fromDisk);
    // The predicate still sees all 6000 names, not just names kept from an earlier pass.
    EXPECT_EQ(sharedCalls, 6000);
    // The kept names are handed out once; a second read goes to the disk and finds the file made since.
    tree.file(QStringLiteral("6001.txt"), "");
    int againCalls = 0;
    EXPECT_EQ(sorted(namesOf(entryNamesWhere(tree.path(), EntryKind::Files, keep(againCalls)))),
        sorted(fromDisk + QStringList { "6001.txt" }));
    // 6001 calls shows this read went to the disk and saw the file made after the shared read.
    EXPECT_EQ(againCalls, 6001);
}

// --- Recent folders -------------------------------------------------------------------------------

PackedNames packedOf(const QStringList& names)
{
    PackedNames packed;
    for (const QString& name : names)
        packed.add(name.toLatin1().constData(), name.size());
    return packed;
}

// Held as shared_ptr to const, the form RecentFolders keeps and returns.
std::shared_ptr<const FolderNames> folderNamesOf(const QStringList& files, const QStringList& folders = {})
{
    return std::make_shared<FolderNames>(FolderNames { packedOf(files), packedOf(folders) });
}

// Device, inode and modification time are fixed; only the change time's nanoseconds vary, and size
// and links keep their defaults.
FolderStamp stampAt(long changedNanoseconds)
{
    FolderStamp stamp;
    stamp.device = 1;
    stamp.inode = 2;
    stamp.changed = { 1000, changedNanoseconds };
    stamp.modified = { 1000, 0 };
    return stamp;
}

TEST(RecentFolders, ServesAFolderOnlyUnderTheStampItWasReadUnder)
{
    // Each field of the stamp on its own marks the folder as changed.
    const std::vector<std::pair<const char*, std::function<void(FolderStamp&)>>> changes {
        { "change time", [](FolderStamp& stamp) { stamp.changed.tv_nsec += 1; } },
        { "modification time", [](FolderStamp& stamp) { stamp.modified.tv_sec += 1; } },
        { "inode", [](FolderStamp& stamp) { stamp.inode += 1; } },
        { "device", [](FolderStamp& stamp) { stamp.device += 1; } },
        { "size", [](FolderStamp& stamp) { stamp.size += 4096; } },
        { "links", [](FolderStamp& stamp) { stamp.links += 1; } },
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        RecentFolders recent;
        const auto names = folderNamesOf({ "a.jpg", "b.jpg" }, { "sub" });
        recent.keep("/pictures", stampAt(5), names);
        // EXPECT_EQ on shared pointers compares identity, so the very object kept is what comes
        // back.
        EXPECT_EQ(recent.find("/pictures", stampAt(5)), names);
        EXPECT_EQ(recent.find("/elsewhere", stampAt(5)), nullptr);
        FolderStamp changed = stampAt(5);
        change(changed);
        // Each single field changed on its own must make the lookup miss.
        EXPECT_EQ(recent.find("/pictures", changed), nullptr);
        // A stale entry is dropped, not kept for its old stamp.
        EXPECT_EQ(recent.find("/pictures", stampAt(5)), nullptr);
    }
}

TEST(RecentFolders, DropsTheLeastRecentlyUsedPastItsLimits)
{
    RecentFolders recent;
    const auto folder = [](std::size_t serial) { return QStringLiteral("/f%1").arg(serial); };
    // Fills the cache to exactly kMaxFolders entries.
    for (std::size_t serial = 0; serial < RecentFolders::kMaxFolders; ++serial)
        recent.keep(folder(serial), stampAt(0), folderNamesOf({ "x" }));
    // Using the oldest makes the second oldest the one to go.
    EXPECT_NE(recent.find(folder(0), stampAt(0)), nullptr);
    // One folder past the limit evicts one entry: folder(1), since folder(0) was just used.
    recent.keep(folder(RecentFolders::kMaxFolders), stampAt(0), folderNamesOf({ "x" }));
    EXPECT_NE(recent.find(folder(0), stampAt(0)), nullptr);
    EXPECT_EQ(recent.find(folder(1), stampAt(0)), nullptr);
    EXPECT_NE(recent.find(folder(RecentFolders::kMaxFolders), stampAt(0)), nullptr);

    // Names past the byte limit are not kept at all; a half of it pushes out what it does not fit beside.
    const auto namesOfSize = [](std::size_t bytes) {
        auto names = std::make_shared<FolderNames>();
        const QByteArray name(1000, 'n');
        // Adds 1000-byte names until bytes() reports at least the target, so each value is at
        // least its requested size.
        while (names->bytes() < bytes)
            names->files.add(name.constData(), name.size());
        return names;
    };
    // More than kMaxBytes on its own is refused outright rather than emptying the cache.
    recent.keep("/huge", stampAt(0), namesOfSize(RecentFolders::kMaxBytes + 1));
    EXPECT_EQ(recent.find("/huge", stampAt(0)), nullptr);
    recent.keep("/half1", stampAt(0), namesOfSize(RecentFolders::kMaxBytes / 2));
    // Each half is at least kMaxBytes / 2, so half1, half2 and the earlier entries cannot all fit;
    // keeping half2 pushes out the least recently used, half1 and the small folders among them.
    recent.keep("/half2", stampAt(0), namesOfSize(RecentFolders::kMaxBytes / 2));
    EXPECT_NE(recent.find("/half2", stampAt(0)), nullptr);
    EXPECT_EQ(recent.find("/half1", stampAt(0)), nullptr);
    EXPECT_EQ(recent.find(folder(0), stampAt(0)), nullptr);
}

/** The stamp of a folder as a read begun at now would see it. */
std::optional<FolderStamp> stampOf(const QString& folder, std::chrono::system_clock::time_point now)
{
    // A folder that cannot be opened gives nullopt, the same answer as one whose stamp has not
    // settled.
    const int fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The read's start time is passed in, so tests can ask as if the read began later.
    std::optional<FolderStamp> stamp = settledStamp(fd, now);
    ::close(fd);
    return stamp;
}

TEST(SettledStamp, OnlyAFolderUnchangedForAWhileOnAFileSystemThatKeepsItsTimes)
{
    TempTree tree;
    const auto now = std::chrono::system_clock::now();
    // If even an hour later gives no stamp, this file system's folder times are not usable and the
    // rest cannot run.
    if (!stampOf(tree.path(), now + 1h))
        GTEST_SKIP() << "the temporary folder's file system keeps no folder times to trust";
    // The tree was made just now, so at once and one second later the stamp is not yet settled,
    // while three seconds later it is.
    EXPECT_FALSE(stampOf(tree.path(), now)) << "changed just now";
    EXPECT_FALSE(stampOf(tree.path(), now + 1s)) << "changed a moment ago";
    EXPECT_TRUE(stampOf(tree.path(), now + 3s));
    // /proc keeps no such folder times, so no stamp at any time.
    EXPECT_FALSE(stampOf(QStringLiteral("/proc/self"), now + 1h)) << "a file system without such times";
}

/** A large folder of files and subfolders, and another whose subfolder is a link. */
class RecentFolderReads : public testing::Test {
protected:
    // Built once for the whole suite and held by a raw pointer, deleted in TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_tree = new TempTree;
        for (int serial = 0; serial < 1500; ++serial) {
            s_tree->file(QStringLiteral("large/%1.txt").arg(serial));
            s_tree->file(QStringLiteral("linked/%1.txt").arg(serial));
        }
        s_tree->folder(QStringLiteral("large/sub"));
        // The folder named linked holds a link to a folder elsewhere in the tree, next to its 1500
        // files.
        makeSymlink(s_tree->folder(QStringLiteral("target")), s_tree->path() + "/linked/link");
        s_tree->file(QStringLiteral("small/a.txt"));
        // The folders' times must settle before a read may be remembered, and they cannot be set back.
        std::this_thread::sleep_for(2100ms);
    }
    static void TearDownTestSuite() { delete s_tree; }

    // Skips when the tree's stamp is not settled yet; clearing the shared instance keeps each test
    // from seeing another's entries.
    void SetUp() override
    {
        if (!stampOf(s_tree->path(), std::chrono::system_clock::now()))
            GTEST_SKIP() << "the temporary folder's file system keeps no folder times to trust";
        RecentFolders::instance().clear();
    }

    static QString path(const char* relative) { return s_tree->path() + '/' + relative; }
    static FolderStamp stamp(const char* relative)
    {
        // The stamp a read begun now would see, the key a test hands to find().
        return *stampOf(path(relative), std::chrono::system_clock::now());
    }

    static TempTree* s_tree;
};

TempTree* RecentFolderReads::s_tree = nullptr;

TEST_F(RecentFolderReads, AnUnchangedLargeFolderIsServedFromItsLastRead)
{
    // A first listing of the large, settled folder, which RecentFolders is then expected to
    // remember.
    const QStringList files = sorted(listFolder(path("large"), EntryKind::Files));
    ASSERT_EQ(files.size(), 1500);
    // Looked up under the folder's current stamp; the kept files and folders must match the disk.
    const auto kept = RecentFolders::instance().find(path("large"), stamp("large"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(sorted(namesOf(kept->files)), files);
    EXPECT_EQ(namesOf(kept->folders), QStringList { "sub" });

    // What the folder list and the file list get when they share the read comes from memory too.
    RecentFolders::instance().keep(path("large"), stamp("large"), folderNamesOf({ "kept.txt" }, { "kept" }));
    const SharedFolderRead share(path("large"));
    EXPECT_EQ(listFolder(path("large"), EntryKind::Folders), QStringList { "kept" });
    EXPECT_EQ(namesOf(entryNamesWhere(path("large"), EntryKind::Files, [](const QByteArray&) { return true; })),
        QStringList { "kept.txt" });
}

TEST_F(RecentFolderReads, AnyChangeOfTheFolderSendsTheNextReadToTheDisk)
{
    struct Change {
        const char* what;
        std::function<int()> make; ///< 0 when it went through
        qsizetype added;
    };
    // The encoded byte path of a name inside the large folder, for the raw system calls below.
    const auto inLarge = [](const char* name) { return encodeName(path("large/") + name); };
    // The rows run in order: the second removes the file the first made, the third renames 0.txt.
    // close() of a failed open's -1 fails too, so 0 means the change went through.
    const std::vector<Change> changes {
        { "a file added", [&] { return ::close(::open(inLarge("new.txt").constData(), O_CREAT | O_WRONLY, 0644)); },
            1 },
        { "a file removed", [&] { return ::unlink(inLarge("new.txt").constData()); }, -1 },
        { "a file renamed", [&] { return ::rename(inLarge("0.txt").constData(), inLarge("zero.txt").constData()); },
            0 },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The stale entry below is kept under the folder's stamp taken as if an hour had passed,
        // so it counts as settled though the previous iteration changed the folder moments ago.
        const QStringList before = sorted(listFolder(path("large"), EntryKind::Files));
        // Whatever was kept for the folder as it stands is stale once it changes.
        RecentFolders::instance().keep(path("large"), *stampOf(path("large"), std::chrono::system_clock::now() + 1h),
            folderNamesOf({ "stale.txt" }));
        ASSERT_EQ(change.make(), 0);
        // After the change the folder's stamp differs, so this read must come from the disk.
        const QStringList after = sorted(listFolder(path("large"), EntryKind::Files));
        EXPECT_FALSE(after.contains("stale.txt"));
        EXPECT_NE(after, before);
        // The count moves by the row's added value: +1, -1, or 0 for the rename.
        EXPECT_EQ(after.size(), before.size() + change.added);
    }
}

TEST_F(RecentFolderReads, FoldersWithLinksAndSmallFoldersAreNotRemembered)
{
    // Both listings still give the disk's contents.
    EXPECT_EQ(sorted(listFolder(path("linked"), EntryKind::Folders)), QStringList { "link" });
    EXPECT_EQ(listFolder(path("small"), EntryKind::Files), QStringList { "a.txt" });
    // A link's target can change without the folder that holds it changing.
    EXPECT_EQ(RecentFolders::instance().find(path("linked"), stamp("linked")), nullptr);
    // Too few entries to be worth remembering.
    EXPECT_EQ(RecentFolders::instance().find(path("small"), stamp("small")), nullptr);
}

TEST(IsFolder, FollowsLinksAndRejectsTheRest)
{
    TempTree tree;
    const QString folder = tree.folder(QStringLiteral("sub"));
    const QString file = tree.file(QStringLiteral("a.txt"), "a");
    makeSymlink(folder, tree.path() + "/link");
    // A link to a folder counts as a folder; a file, a missing path and a path with an embedded
    // NUL do not.
    EXPECT_TRUE(isFolder(folder));
    EXPECT_TRUE(isFolder(tree.path() + "/link"));
    EXPECT_FALSE(isFolder(file));
    EXPECT_FALSE(isFolder(tree.path() + "/missing"));
    // Not cut short at the NUL, which would name the existing folder.
    EXPECT_FALSE(isFolder(folder + QChar(u'\0') + "x"));
}

// --- OpenFile -----------------------------------------------------------------------------------

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = static_cast<char>((index * 7 + index / 251) & 0xFF);
    return bytes;
}

struct ReadCase {
    const char* name;
    // Size of the file written.
    qsizetype size;
    // The cap passed to readAll; negative means no cap.
    qint64 maxBytes;
};

void PrintTo(const ReadCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReadAllTest : public ::testing::TestWithParam<ReadCase> { };

TEST_P(ReadAllTest, ReadsUpToTheCap)
{
    const ReadCase& row = GetParam();
    const QByteArray content = patternBytes(row.size);
    TempTree tree;
    OpenFile file(tree.file(QStringLiteral("data.bin"), content));
    EXPECT_EQ(file.size(), row.size);
    // left() with a cap beyond the size gives the whole content, as the SmallCapBeyondSize row
    // expects.
    const QByteArray expected = row.maxBytes < 0 ? content : content.left(row.maxBytes);
    EXPECT_EQ(file.readAll(row.maxBytes), expected);
}

// 300001 bytes span several reads and end inside one.
const std::vector<ReadCase> kReadCases = {
    { "EmptyFile", 0, -1 },
    { "SmallWhole", 10, -1 },
    { "SmallCapZero", 10, 0 },
    { "SmallCapped", 10, 4 },
    { "SmallCapAtSize", 10, 10 },
    { "SmallCapBeyondSize", 10, 100 },
    { "LargeWhole", 300001, -1 },
    { "LargeCapped", 300001, 100000 },
    { "LargeCapAtSize", 300001, 300001 },
};

INSTANTIATE_TEST_SUITE_P(Files, ReadAllTest, ::testing::ValuesIn(kReadCases), RowName());

TEST(OpenFile, EveryWholeReadStopsAtTheSizeFoundAtTheOpen)
{
    // A log another program is still writing would otherwise be read for ever.
    struct Row {
        const char* name;
        qsizetype newSize;
    };
    const std::vector<Row> rows = { { "grown past the size at open", 200000 }, { "shrunk", 3 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        // 1000 bytes at the open; that size is the limit for every whole read of this OpenFile.
        const QString path = tree.file(QStringLiteral("data.bin"), patternBytes(1000));
        OpenFile file(path);
        const QByteArray now = patternBytes(row.newSize);
        // Rewrites the file under the open object, either longer or shorter than before.
        tree.file(QStringLiteral("data.bin"), now);
        // For the shrunk row, left(1000) of three bytes is just those three bytes.
        const QByteArray expected = now.left(1000);
        EXPECT_EQ(file.readAll(), expected);
        EXPECT_EQ(file.readAll(), expected) << "a second read starts at the beginning again";
        // The device over the open file reports the size found at the open, not the file's current
        // size.
        FileDevice device(file);
        EXPECT_EQ(device.size(), 1000);
        EXPECT_EQ(device.readAll(), expected);
        EXPECT_TRUE(device.seek(990));
        // A read of 100 from 990 stops at 1000 and gives 10 bytes; in the shrunk row nothing is
        // there and it gives none.
        EXPECT_EQ(device.read(100), expected.mid(990));
    }
}

TEST(OpenFile, DescriptorBlocksForReadsClosesOnExecAndClosesWithTheObject)
{
    TempTree tree;
    const QString path = tree.file(QStringLiteral("a.txt"), "a");
    int fd = -1;
    {
        OpenFile file(path);
        fd = file.descriptor();
        ASSERT_GE(fd, 0);
        // O_NONBLOCK is clear on the descriptor, so reads block normally, and close-on-exec is
        // set.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    // Cleared first, so an EBADF left over from before cannot pass the check.
    errno = 0;
    // Once the object is destroyed the number is no longer an open descriptor.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
} // namespace forms
