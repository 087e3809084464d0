// SPDX-License-Identifier: MIT
#include "text/rtfreader.h"

#include <algorithm>
#include <climits>
#include <compare>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <QByteArray>
#include <QHashFunctions>

#include "text/codepage.h"

namespace forms {

namespace {

// Deeper groups share the state of this depth, so the state stack stays bounded.
constexpr size_t kMaxDepth = 4096;
constexpr int kDefaultHalfPoints = 24;
// The font sizes RTF writers can express: 1 to 1638 points.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
constexpr int kDefaultCodePage = 1252;
constexpr int kNoColor = -1;
// Indents and paragraph spacing past 22 inches (a page's width) are taken as 22 inches.
constexpr int kMaxTwips = 22 * 1440;
// As many tab stops as word processors let a paragraph have; more are dropped.
constexpr size_t kMaxTabStops = 64;
constexpr size_t kMaxWordLength = 32;
// Bytes a token may need ahead of it (a control word, its number and a space) before the window is refilled.
constexpr qsizetype kLookahead = 4096;
// The bytes read from a source at a time: a reader on a second thread checks between pieces whether to stop.
constexpr qsizetype kSourcePiece = qsizetype { 256 } << 10;
// What a distinct character format costs besides its key: its index entry, its resolved format and the view's
// text format.
constexpr qsizetype kFormatBytes = qsizetype { sizeof(RtfCharFormat) } + 160;
// What a font table entry, a paragraph format or a hash table entry costs besides its own size.
constexpr qsizetype kEntryBytes = 48;

enum class Destination : quint8 { Text, Dropped, FontTable, ColorTable };

/** A character format before the font and colour tables resolve it. */
struct FormatKey {
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    int foreground = kNoColor;
    int background = kNoColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    RtfCharFormat::Position position = RtfCharFormat::Position::Normal;

    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 flags the 0 of the defaulted comparison itself
    auto operator<=>(const FormatKey&) const = default;
};

/** The state a group starts with: its parent's, and what it changes lasts to its end. */
struct Group {
    Destination destination = Destination::Text;
    FormatKey format; ///< \plain resets it
    bool hidden = false; ///< \plain resets it
    int unicodeSkip = 1;
    RtfParagraphFormat paragraph; ///< \plain leaves it, \pard resets it
};

/** The fonts whose characters are pictures rather than letters, which a document may use for its list bullets. */
enum class SymbolFont : quint8 { None, Symbol, Wingdings };

struct FontEntry {
    QString name;
    SymbolFont symbols = SymbolFont::None;
    QFont::StyleHint styleHint = QFont::AnyStyle;
    /** 0 for the document's code page. */
    int codePage = 0;
};

enum class Word : quint8 {
    Paragraph,
    ParagraphDefaults,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstLineIndent,
    SpaceBefore,
    SpaceAfter,
    TabStop,
    TabCenter,
    TabRight,
    TabDecimal,
    LineBreak,
    Tab,
    Cell,
    Row,
    Character,
    Unicode,
    UnicodeSkip,
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    StrikeOut,
    Hidden,
    Font,
    FontSize,
    Foreground,
    Background,
    Superscript,
    Subscript,
    NoSuperSub,
    AnsiCodePage,
    Ansi,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    Binary,
    FontCharset,
    FontCodePage,
    FontClass,
    Red,
    Green,
    Blue,
    FontTable,
    ColorTable,
    SkippedDestination,
    DroppedDestination,
    UnicodeDestination,
    ReadDestination,
};

size_t hashOf(const RtfParagraphFormat& format)
{
    size_t seed = qHashMulti(0, static_cast<int>(format.alignment), format.leftIndent, format.rightIndent,
        format.firstLineIndent, format.spaceBefore, format.spaceAfter);
    for (const RtfTabStop& stop : format.tabs)
        seed = qHashMulti(seed, stop.position, static_cast<int>(stop.kind));
    return seed;
}

/** Adds a stop in order of position; one at the same place replaces it. */
void addTabStop(std::vector<RtfTabStop>& tabs, RtfTabStop stop)
{
    const auto at = std::lower_bound(tabs.begin(), tabs.end(), stop.position,
        [](const RtfTabStop& tab, int position) { return tab.position < position; });
    if (at != tabs.end() && at->position == stop.position)
        *at = stop;
    else if (tabs.size() < kMaxTabStops)
        tabs.insert(at, stop);
}

SymbolFont symbolFontNamed(const QString& name)
{
    if (name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return SymbolFont::Symbol;
    if (name.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0)
        return SymbolFont::Wingdings;
    return SymbolFont::None;
}

/**
 * The character that a symbol font's code draws, for the codes word
 * processors use as list bullets; 0 for the others, which keep their letter.
 */
char16_t symbolCharacter(SymbolFont font, quint8 code)
{
    static const std::unordered_map<quint8, char16_t> symbol = { { 0xB7, u'\u2022' } };
    static const std::unordered_map<quint8, char16_t> wingdings = { { 0x6C, u'\u25CF' }, { 0x6E, u'\u25A0' },
        { 0x71, u'\u2751' }, { 0x76, u'\u2756' }, { 0xA7, u'\u25AA' }, { 0xD8, u'\u27A2' }, { 0xFC, u'\u2713' } };
    const auto& table = font == SymbolFont::Wingdings ? wingdings : symbol;
    const auto found = font == SymbolFont::None ? table.end() : table.find(code);
    return found == table.end() ? 0 : found->second;
}

struct WordMeaning {
    Word word;
    char16_t character = 0;
};

using WordTable = std::unordered_map<std::string_view, WordMeaning>;

void addWords(WordTable& table, std::initializer_list<std::string_view> names, Word word)
{
    for (const std::string_view name : names)
        table.emplace(name, WordMeaning { word });
}

const WordTable& words()
{
    static const WordTable table = [] {
        WordTable t;
        addWords(t, { "par", "sect", "page" }, Word::Paragraph);
        addWords(t, { "pard" }, Word::ParagraphDefaults);
        addWords(t, { "ql" }, Word::AlignLeft);
        addWords(t, { "qc" }, Word::AlignCenter);
        addWords(t, { "qr" }, Word::AlignRight);
        addWords(t, { "qj", "qd" }, Word::AlignJustify);
        addWords(t, { "li", "lin" }, Word::LeftIndent);
        addWords(t, { "ri", "rin" }, Word::RightIndent);
        addWords(t, { "fi" }, Word::FirstLineIndent);
        addWords(t, { "sb" }, Word::SpaceBefore);
        addWords(t, { "sa" }, Word::SpaceAfter);
        addWords(t, { "tx" }, Word::TabStop);
        addWords(t, { "tqc" }, Word::TabCenter);
        addWords(t, { "tqr" }, Word::TabRight);
        addWords(t, { "tqdec" }, Word::TabDecimal);
        addWords(t, { "line" }, Word::LineBreak);
        addWords(t, { "tab" }, Word::Tab);
        addWords(t, { "cell", "nestcell" }, Word::Cell);
        addWords(t, { "row", "nestrow" }, Word::Row);
        const std::pair<std::string_view, char16_t> characters[] = { { "emdash", 0x2014 }, { "endash", 0x2013 },
            { "bullet", 0x2022 }, { "lquote", 0x2018 }, { "rquote", 0x2019 }, { "ldblquote", 0x201C },
            { "rdblquote", 0x201D }, { "emspace", 0x2003 }, { "enspace", 0x2002 }, { "qmspace", 0x2005 },
            { "zwj", 0x200D }, { "zwnj", 0x200C }, { "ltrmark", 0x200E }, { "rtlmark", 0x200F } };
        for (const auto& [name, character] : characters)
            t.emplace(name, WordMeaning { Word::Character, character });
        addWords(t, { "u" }, Word::Unicode);
        addWords(t, { "uc" }, Word::UnicodeSkip);
        addWords(t, { "plain" }, Word::Plain);
        addWords(t, { "b" }, Word::Bold);
        addWords(t, { "i" }, Word::Italic);
        addWords(t,
            { "ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
                "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave" },
            Word::Underline);
        addWords(t, { "ulnone" }, Word::UnderlineNone);
        addWords(t, { "strike", "striked" }, Word::StrikeOut);
        addWords(t, { "v" }, Word::Hidden);
        addWords(t, { "f" }, Word::Font);
        addWords(t, { "fs" }, Word::FontSize);
        addWords(t, { "cf" }, Word::Foreground);
        addWords(t, { "cb", "highlight", "chcbpat" }, Word::Background);
        addWords(t, { "super" }, Word::Superscript);
        addWords(t, { "sub" }, Word::Subscript);
        addWords(t, { "nosupersub" }, Word::NoSuperSub);
        addWords(t, { "ansicpg" }, Word::AnsiCodePage);
        addWords(t, { "ansi" }, Word::Ansi);
        addWords(t, { "mac" }, Word::Mac);
        addWords(t, { "pc" }, Word::Pc);
        addWords(t, { "pca" }, Word::Pca);
        addWords(t, { "deff" }, Word::DefaultFont);
        addWords(t, { "bin" }, Word::Binary);
        addWords(t, { "fcharset" }, Word::FontCharset);
        addWords(t, { "cpg" }, Word::FontCodePage);
        addWords(t, { "fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi" }, Word::FontClass);
        addWords(t, { "red" }, Word::Red);
        addWords(t, { "green" }, Word::Green);
        addWords(t, { "blue" }, Word::Blue);
        addWords(t, { "fonttbl" }, Word::FontTable);
        addWords(t, { "colortbl" }, Word::ColorTable);
        // Text that is not the document's: metadata, tables of styles and lists, pictures, objects, footnotes,
        // annotations, field instructions and the drawing layer. Headers and footers are kept: for some
        // documents they are all the text there is.
        addWords(t,
            { "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent", "atnref", "atntime", "atrfend",
                "atrfstart", "author", "buptim", "category", "colorschememapping", "comment", "company", "creatim",
                "datafield", "datastore", "defchp", "defpap", "do", "doccomm", "docvar", "falt", "ffdeftext",
                "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext", "file", "filetbl",
                "fldinst", "fname", "fontemb", "fontfile", "footnote", "formfield", "ftncn", "ftnsep", "ftnsepc",
                "aftncn", "aftnsep", "aftnsepc", "generator", "hlinkbase", "info", "keywords", "latentstyles",
                "leveltext", "levelnumbers", "lfolevel", "list", "listlevel", "listname", "listoverride",
                "listoverridetable", "listtable", "manager", "nonshppict", "objdata", "objclass", "objname", "operator",
                "panose", "pgdsctbl", "pict", "pn", "printim", "private", "revtbl", "revtim", "rsidtbl", "shp",
                "shpinst", "shppict", "stylesheet", "subject", "tc", "template", "themedata", "title", "txe",
                "userprops", "xe", "xmlnstbl" },
            Word::SkippedDestination);
        // Unicode-aware writers put the ANSI text in \upr and its Unicode twin in \ud.
        addWords(t, { "upr" }, Word::DroppedDestination);
        addWords(t, { "ud" }, Word::UnicodeDestination);
        // Meant for a nested row's properties, but some writers put the cells' text in it too.
        addWords(t, { "nesttableprops" }, Word::ReadDestination);
        return t;
    }();
    return table;
}

/** The code page of a font charset; 0 for the document's own. */
int charsetCodePage(int charset)
{
    static const std::unordered_map<int, int> codePages = { { 2, 1252 }, { 77, 10000 }, { 128, 932 }, { 129, 949 },
        { 134, 936 }, { 136, 950 }, { 161, 1253 }, { 162, 1254 }, { 163, 1258 }, { 177, 1255 }, { 178, 1256 },
        { 186, 1257 }, { 204, 1251 }, { 222, 874 }, { 238, 1250 }, { 254, 437 }, { 255, 850 } };
    const auto found = codePages.find(charset);
    return found == codePages.end() ? 0 : found->second;
}

QFont::StyleHint styleHintOf(std::string_view fontClass)
{
    if (fontClass == "froman")
        return QFont::Serif;
    if (fontClass == "fswiss")
        return QFont::SansSerif;
    if (fontClass == "fmodern")
        return QFont::Monospace;
    if (fontClass == "fscript")
        return QFont::Cursive;
    if (fontClass == "fdecor")
        return QFont::Decorative;
    return QFont::AnyStyle;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct ControlWord {
    std::string_view name;
    bool hasParameter = false;
    int parameter = 0;
};

/** An indent in twips, which may be negative. */
int indentOf(const ControlWord& control)
{
    return std::clamp(control.parameter, -kMaxTwips, kMaxTwips);
}

/** A space or a position in twips, never negative. */
int spaceOf(const ControlWord& control)
{
    return std::clamp(control.parameter, 0, kMaxTwips);
}

/** Replaces surrogates that do not form a pair, which a \u may leave. */
void repairSurrogates(QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else
            text[i] = QChar::ReplacementCharacter;
    }
}

/** One pass over an RTF document's bytes, with a stack of group states and no recursion. */
class RtfReader {
public:
    RtfReader(QByteArrayView bytes, const RtfLimits& limits)
        : m_bytes(bytes)
        , m_limits(limits)
    {
    }
    RtfReader(RtfSource source, const RtfLimits& limits)
        : m_source(std::move(source))
        , m_limits(limits)
    {
    }

    RtfDocument read();

private:
    char at(qsizetype i) const { return m_bytes[i]; }
    /** Makes at least lookahead bytes from m_pos readable, as far as the source has them. */
    void fill(qsizetype lookahead = kLookahead)
    {
        if (m_source && m_bytes.size() - m_pos < lookahead)
            refill();
    }
    void refill();
    void checkLimits();
    qsizetype heldBytes() const;
    Group& group() { return m_groups.back(); }

    void openGroup();
    void closeGroup();
    void textRun();
    void controlSequence();
    ControlWord readWord();
    void controlSymbol(char symbol);
    void controlWord(const ControlWord& word);
    void formatWord(Word word, const ControlWord& control);
    void documentWord(Word word, const ControlWord& control);
    void tableWord(Word word, const ControlWord& control);
    void textWord(const WordMeaning& meaning, const ControlWord& control);
    void skipGroup();
    void skipBytes(qsizetype count);
    bool consumeFallback();

    void textBytes(QByteArrayView bytes);
    /** Decodes the bytes pending; whole, a character they end in the middle of becomes U+FFFD, else waits. */
    void flushBytes(bool whole = false);
    void beginText();
    void ensureRun();
    void emitCharacter(char16_t character);
    void emitUnicode(int value);
    void breakParagraph();
    void endParagraph(const RtfParagraphFormat& format);
    /** The index of a paragraph format among the document's, added when new. */
    int paragraphFormatIndex(const RtfParagraphFormat& format);
    void endCell();
    void endRow();
    void fontTableText(QByteArrayView bytes);
    void colorTableText(QByteArrayView bytes);
    void commitFontName();
    bool writesText() { return group().destination == Destination::Text && !group().hidden; }

    const CodePage& codePage();
    /** The font the text is written in: the group's, else the document's default. */
    int fontInForce() const;
    SymbolFont symbolFont() const;
    const CodePage& codePageNumbered(int number);
    FormatKey currentKey();
    RtfCharFormat resolve(const FormatKey& key) const;
    RtfDocument finish();

    RtfSource m_source;
    QByteArray m_window;
    bool m_sourceDone = false;
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    RtfLimits m_limits;
    bool m_finished = false;
    std::vector<Group> m_groups;
    size_t m_extraDepth = 0;
    bool m_starred = false;
    bool m_groupStart = false;
    int m_fallback = 0;

    QByteArray m_pending;
    /** The code page of the bytes pending. */
    const CodePage* m_pendingPage = nullptr;
    RtfDocument m_document;
    std::vector<FormatKey> m_keys;
    std::map<FormatKey, int> m_formatIndex;
    /** The paragraph formats by their hash. */
    std::unordered_multimap<size_t, int> m_paragraphIndex;
    qsizetype m_paragraphFormatBytes = 0;
    /** The bytes of the font and colour tables. */
    qsizetype m_tableBytes = 0;
    qsizetype m_paragraphMarks = 0;
    int m_pendingBreaks = 0;
    qsizetype m_paragraphStart = 0; ///< where the paragraph being read starts, once its text comes
    RtfParagraphFormat m_textParagraph; ///< in force where the text of the paragraph being read began
    RtfTabStop::Kind m_tabKind = RtfTabStop::Kind::Left; ///< of the next \tx
    qsizetype m_cellEnd = -1;

    std::unordered_map<int, FontEntry> m_fonts;
    int m_tableFont = -1;
    QByteArray m_fontName;
    std::vector<QColor> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    int m_ansiCodePage = kDefaultCodePage;
    int m_defaultFont = -1;
    std::map<int, CodePage> m_codePages;
    const CodePage* m_codePage = nullptr;
    int m_codePageFont = INT_MIN;
};

void RtfReader::refill()
{
    if (m_sourceDone)
        return;
    // What is left moves to the front; the window never holds more than a piece and a lookahead.
    m_window.remove(0, m_pos);
    m_pos = 0;
    const qsizetype kept = m_window.size();
    m_window.resize(kept + kSourcePiece);
    const qsizetype got = std::max<qsizetype>(0, m_source(m_window.data() + kept, kSourcePiece));
    m_window.resize(kept + got);
    m_sourceDone = got == 0;
    m_bytes = m_window;
}

qsizetype RtfReader::heldBytes() const
{
    const auto bytesOf = [](const auto& vector) {
        return static_cast<qsizetype>(vector.size())
            * static_cast<qsizetype>(sizeof(typename std::decay_t<decltype(vector)>::value_type));
    };
    // Each paragraph mark is also a block of the view's index.
    return m_document.text.size() * qsizetype { sizeof(QChar) } + m_paragraphMarks * qsizetype { sizeof(qsizetype) }
    + bytesOf(m_document.runs) + bytesOf(m_document.paragraphs) + bytesOf(m_keys)
        + static_cast<qsizetype>(m_keys.size()) * kFormatBytes + m_paragraphFormatBytes + m_tableBytes
        + m_fontName.size() + m_pending.size();
}

void RtfReader::checkLimits()
{
    if (heldBytes() > m_limits.maxBytes) {
        m_document.overBudget = true;
        m_finished = true;
    }
}

RtfDocument RtfReader::read()
{
    while (true) {
        checkLimits();
        fill();
        if (m_finished || m_pos >= m_bytes.size())
            break;
        switch (at(m_pos)) {
        case '{':
            ++m_pos;
            openGroup();
            break;
        case '}':
            ++m_pos;
            closeGroup();
            break;
        case '\\':
            controlSequence();
            break;
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default:
            textRun();
            break;
        }
    }
    return finish();
}

void RtfReader::openGroup()
{
    flushBytes();
    m_fallback = 0;
    m_starred = false;
    m_groupStart = true;
    if (m_groups.empty())
        m_groups.emplace_back();
    else if (m_groups.size() < kMaxDepth)
        m_groups.push_back(m_groups.back());
    else
        ++m_extraDepth;
}

void RtfReader::closeGroup()
{
    // The end of the document ends a character cut short.
    flushBytes(m_groups.size() == 1 && m_extraDepth == 0);
    m_fallback = 0;
    m_starred = false;
    m_groupStart = false;
    if (m_extraDepth > 0) {
        --m_extraDepth;
        return;
    }
    if (m_groups.empty())
        return;
    if (group().destination == Destination::FontTable)
        commitFontName();
    m_groups.pop_back();
    m_codePage = nullptr;
    // Whatever follows the outer group is not part of the document.
    m_finished = m_groups.empty();
}

void RtfReader::textRun()
{
    const qsizetype start = m_pos;
    const qsizetype size = m_bytes.size();
    while (m_pos < size) {
        const char c = at(m_pos);
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++m_pos;
    }
    if (m_groups.empty())
        return;
    m_starred = false;
    m_groupStart = false;
    QByteArrayView run = m_bytes.sliced(start, m_pos - start);
    const qsizetype dropped = std::min<qsizetype>(m_fallback, run.size());
    m_fallback -= static_cast<int>(dropped);
    textBytes(run.sliced(dropped));
}

void RtfReader::controlSequence()
{
    ++m_pos;
    if (m_pos >= m_bytes.size())
        return;
    const char next = at(m_pos);
    if (isLetter(next)) {
        const ControlWord word = readWord();
        if (!m_groups.empty())
            controlWord(word);
        return;
    }
    ++m_pos;
    if (m_groups.empty())
        return;
    if (next == '\'') {
        const int high = m_pos < m_bytes.size() ? hexValue(at(m_pos)) : -1;
        const int low = high >= 0 && m_pos + 1 < m_bytes.size() ? hexValue(at(m_pos + 1)) : -1;
        // A broken escape takes its one hex digit along, so the digit does not show as text.
        if (high < 0 || low < 0) {
            m_pos += high >= 0 ? 1 : 0;
            return;
        }
        m_pos += 2;
        m_starred = false;
        m_groupStart = false;
        if (!consumeFallback()) {
            const char byte = static_cast<char>(high * 16 + low);
            textBytes(QByteArrayView(&byte, 1));
        }
        return;
    }
    if (next == '\r' || next == '\n') {
        controlWord(ControlWord { "par" });
        return;
    }
    controlSymbol(next);
}

ControlWord RtfReader::readWord()
{
    const qsizetype size = m_bytes.size();
    const qsizetype start = m_pos;
    while (m_pos < size && isLetter(at(m_pos)))
        ++m_pos;
    ControlWord word;
    const auto length = static_cast<size_t>(m_pos - start);
    // Longer words are no RTF words; they stay unknown however they begin.
    word.name = length <= kMaxWordLength ? std::string_view(m_bytes.data() + start, length) : std::string_view();
    const bool negative = m_pos + 1 < size && at(m_pos) == '-' && isDigit(at(m_pos + 1));
    if (negative)
        ++m_pos;
    if (m_pos < size && isDigit(at(m_pos))) {
        word.hasParameter = true;
        long long value = 0;
        while (m_pos < size && isDigit(at(m_pos))) {
            value = std::min<long long>(value * 10 + (at(m_pos) - '0'), INT_MAX);
            ++m_pos;
        }
        word.parameter = static_cast<int>(negative ? -value : value);
    }
    if (m_pos < size && at(m_pos) == ' ')
        ++m_pos;
    return word;
}

bool RtfReader::consumeFallback()
{
    if (m_fallback <= 0)
        return false;
    --m_fallback;
    return true;
}

void RtfReader::controlSymbol(char symbol)
{
    flushBytes();
    if (symbol == '*') {
        // Only a \* that opens a group marks a destination; elsewhere it just asks to ignore an unknown word.
        m_starred = std::exchange(m_groupStart, false);
        return;
    }
    m_starred = false;
    m_groupStart = false;
    if (consumeFallback())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textBytes(QByteArrayView(&symbol, 1));
        break;
    case '~':
        emitCharacter(0x00A0);
        break;
    case '_':
        emitCharacter(0x2011);
        break;
    default:
        // \- (optional hyphen), \| and \: show nothing.
        break;
    }
}

void RtfReader::controlWord(const ControlWord& control)
{
    flushBytes();
    const bool starred = std::exchange(m_starred, false);
    m_groupStart = false;
    const auto found = words().find(control.name);
    const bool unicode = found != words().end() && found->second.word == Word::Unicode;
    // A \u that comes where a fallback is due has none; it is a character of its own.
    if (unicode)
        m_fallback = 0;
    else if (consumeFallback())
        return;
    if (found == words().end()) {
        if (starred)
            skipGroup();
        return;
    }
    const WordMeaning& meaning = found->second;
    switch (meaning.word) {
    case Word::FontTable:
        group().destination = Destination::FontTable;
        m_tableFont = -1;
        m_fontName.clear();
        return;
    case Word::ColorTable:
        group().destination = Destination::ColorTable;
        m_colors.clear();
        m_colorSet = false;
        m_red = m_green = m_blue = 0;
        return;
    case Word::SkippedDestination:
        skipGroup();
        return;
    case Word::DroppedDestination:
        group().destination = Destination::Dropped;
        return;
    case Word::UnicodeDestination:
        group().destination = Destination::Text;
        return;
    case Word::ReadDestination:
        return;
    default:
        break;
    }
    if (starred) {
        skipGroup();
        return;
    }
    switch (group().destination) {
    case Destination::FontTable:
    case Destination::ColorTable:
        tableWord(meaning.word, control);
        break;
    case Destination::Text:
    case Destination::Dropped:
        textWord(meaning, control);
        break;
    }
    documentWord(meaning.word, control);
}

void RtfReader::textWord(const WordMeaning& meaning, const ControlWord& control)
{
    switch (meaning.word) {
    case Word::Paragraph:
        breakParagraph();
        break;
    case Word::LineBreak:
        emitCharacter(QChar::LineSeparator);
        break;
    case Word::Tab:
        emitCharacter(u'\t');
        break;
    case Word::Cell:
        endCell();
        break;
    case Word::Row:
        endRow();
        break;
    case Word::Character:
        emitCharacter(meaning.character);
        break;
    case Word::Unicode:
        emitUnicode(control.parameter);
        m_fallback = group().unicodeSkip;
        break;
    case Word::UnicodeSkip:
        group().unicodeSkip = std::max(0, control.parameter);
        break;
    default:
        formatWord(meaning.word, control);
        break;
    }
}

void RtfReader::formatWord(Word word, const ControlWord& control)
{
    Group& g = group();
    // A switch without a parameter, or with one other than 0, turns the property on.
    const bool on = !control.hasParameter || control.parameter != 0;
    switch (word) {
    case Word::Plain:
        g.format = FormatKey();
        g.hidden = false;
        break;
    case Word::Bold:
        g.format.bold = on;
        break;
    case Word::Italic:
        g.format.italic = on;
        break;
    case Word::Underline:
        g.format.underline = on;
        break;
    case Word::UnderlineNone:
        g.format.underline = false;
        break;
    case Word::StrikeOut:
        g.format.strikeOut = on;
        break;
    case Word::Hidden:
        g.hidden = on;
        break;
    case Word::Font:
        g.format.font = control.parameter;
        break;
    case Word::FontSize:
        g.format.halfPoints
            = control.hasParameter ? std::clamp(control.parameter, kMinHalfPoints, kMaxHalfPoints) : kDefaultHalfPoints;
        break;
    case Word::Foreground:
        g.format.foreground = control.parameter;
        break;
    case Word::Background:
        g.format.background = control.parameter > 0 ? control.parameter : kNoColor;
        break;
    case Word::Superscript:
        g.format.position = RtfCharFormat::Position::Superscript;
        break;
    case Word::Subscript:
        g.format.position = RtfCharFormat::Position::Subscript;
        break;
    case Word::NoSuperSub:
        g.format.position = RtfCharFormat::Position::Normal;
        break;
    case Word::ParagraphDefaults:
        g.paragraph = RtfParagraphFormat();
        break;
    case Word::AlignLeft:
        g.paragraph.alignment = RtfAlignment::Left;
        break;
    case Word::AlignCenter:
        g.paragraph.alignment = RtfAlignment::Center;
        break;
    case Word::AlignRight:
        g.paragraph.alignment = RtfAlignment::Right;
        break;
    case Word::AlignJustify:
        g.paragraph.alignment = RtfAlignment::Justify;
        break;
    case Word::LeftIndent:
        g.paragraph.leftIndent = indentOf(control);
        break;
    case Word::RightIndent:
        g.paragraph.rightIndent = indentOf(control);
        break;
    case Word::FirstLineIndent:
        g.paragraph.firstLineIndent = indentOf(control);
        break;
    case Word::SpaceBefore:
        g.paragraph.spaceBefore = spaceOf(control);
        break;
    case Word::SpaceAfter:
        g.paragraph.spaceAfter = spaceOf(control);
        break;
    case Word::TabCenter:
        m_tabKind = RtfTabStop::Kind::Center;
        break;
    case Word::TabRight:
        m_tabKind = RtfTabStop::Kind::Right;
        break;
    case Word::TabDecimal:
        m_tabKind = RtfTabStop::Kind::Decimal;
        break;
    case Word::TabStop:
        addTabStop(g.paragraph.tabs, RtfTabStop { spaceOf(control), m_tabKind });
        m_tabKind = RtfTabStop::Kind::Left;
        break;
    default:
        break;
    }
}

void RtfReader::tableWord(Word word, const ControlWord& control)
{
    const int value = std::clamp(control.parameter, 0, 255);
    switch (word) {
    case Word::ParagraphDefaults:
        // The body has begun in a font table that was never closed.
        if (group().destination == Destination::FontTable)
            group().destination = Destination::Text;
        return;
    case Word::Font:
        commitFontName();
        m_tableFont = control.parameter;
        if (m_fonts.insert_or_assign(m_tableFont, FontEntry()).second)
            m_tableBytes += qsizetype { sizeof(FontEntry) } + kEntryBytes;
        break;
    case Word::FontCharset:
        if (m_fonts.count(m_tableFont) > 0)
            m_fonts[m_tableFont].codePage = charsetCodePage(control.parameter);
        break;
    case Word::FontCodePage:
        if (m_fonts.count(m_tableFont) > 0)
            m_fonts[m_tableFont].codePage = control.parameter;
        break;
    case Word::FontClass:
        if (m_fonts.count(m_tableFont) > 0)
            m_fonts[m_tableFont].styleHint = styleHintOf(control.name);
        break;
    case Word::Red:
        m_red = value;
        m_colorSet = true;
        break;
    case Word::Green:
        m_green = value;
        m_colorSet = true;
        break;
    case Word::Blue:
        m_blue = value;
        m_colorSet = true;
        break;
    default:
        return;
    }
    m_codePage = nullptr;
}

void RtfReader::documentWord(Word word, const ControlWord& control)
{
    switch (word) {
    case Word::AnsiCodePage:
        m_ansiCodePage = control.parameter;
        break;
    case Word::Ansi:
        m_ansiCodePage = kDefaultCodePage;
        break;
    case Word::Mac:
        m_ansiCodePage = 10000;
        break;
    case Word::Pc:
        m_ansiCodePage = 437;
        break;
    case Word::Pca:
        m_ansiCodePage = 850;
        break;
    case Word::DefaultFont:
        m_defaultFont = control.parameter;
        break;
    case Word::Binary:
        skipBytes(control.parameter);
        return;
    default:
        return;
    }
    m_codePage = nullptr;
}

void RtfReader::skipBytes(qsizetype count)
{
    while (count > 0) {
        const qsizetype step = std::min(count, m_bytes.size() - m_pos);
        m_pos += step;
        count -= step;
        if (count > 0) {
            fill(1);
            if (m_pos >= m_bytes.size())
                return;
        }
    }
}

void RtfReader::skipGroup()
{
    int depth = 1;
    while (true) {
        fill();
        if (m_pos >= m_bytes.size())
            return;
        const char c = at(m_pos++);
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                closeGroup();
                return;
            }
        } else if (c == '\\' && m_pos < m_bytes.size()) {
            if (!isLetter(at(m_pos))) {
                ++m_pos;
                continue;
            }
            const ControlWord word = readWord();
            if (word.name == "bin" && word.hasParameter)
                skipBytes(word.parameter);
        }
    }
}

void RtfReader::textBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    switch (group().destination) {
    case Destination::Text:
        if (!group().hidden) {
            // Bytes in another code page end a character left cut short in the last one.
            const CodePage& page = codePage();
            if (m_pendingPage != &page)
                flushBytes(true);
            m_pending.append(bytes);
            m_pendingPage = &page;
            // A long run of text is decoded as it goes, so its bytes are not held twice.
            if (m_pending.size() >= kSourcePiece)
                flushBytes();
        }
        break;
    case Destination::FontTable:
        fontTableText(bytes);
        break;
    case Destination::ColorTable:
        colorTableText(bytes);
        break;
    case Destination::Dropped:
        break;
    }
}

void RtfReader::fontTableText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c == ';')
            commitFontName();
        else
            m_fontName.append(c);
    }
}

void RtfReader::commitFontName()
{
    const auto entry = m_fonts.find(m_tableFont);
    const QByteArray name = m_fontName.trimmed();
    m_fontName.clear();
    if (entry == m_fonts.end() || name.isEmpty())
        return;
    const int codePage = entry->second.codePage > 0 ? entry->second.codePage : m_ansiCodePage;
    m_tableBytes -= entry->second.name.size() * qsizetype { sizeof(QChar) };
    entry->second.name = codePageNumbered(codePage).decode(name);
    m_tableBytes += entry->second.name.size() * qsizetype { sizeof(QChar) };
    entry->second.symbols = symbolFontNamed(entry->second.name);
}

int RtfReader::fontInForce() const
{
    const int font = m_groups.back().format.font;
    return font >= 0 ? font : m_defaultFont;
}

SymbolFont RtfReader::symbolFont() const
{
    const auto entry = m_fonts.find(fontInForce());
    return entry == m_fonts.end() ? SymbolFont::None : entry->second.symbols;
}

void RtfReader::colorTableText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c != ';')
            continue;
        m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
        m_tableBytes += qsizetype { sizeof(QColor) };
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
    }
}

void RtfReader::flushBytes(bool whole)
{
    if (m_pending.isEmpty())
        return;
    const CodePage& page = *m_pendingPage;
    const qsizetype length = whole ? m_pending.size() : page.completeLength(m_pending);
    if (length == 0)
        return;
    beginText();
    const qsizetype from = m_document.text.size();
    page.appendDecoded(m_document.text, QByteArrayView(m_pending).first(length));
    m_pending.remove(0, length);
    // A symbol font's bytes decode as Latin letters; those it draws as bullets become the bullets.
    if (const SymbolFont font = symbolFont(); font != SymbolFont::None) {
        for (qsizetype at = from; at < m_document.text.size(); ++at) {
            const char16_t unit = m_document.text.at(at).unicode();
            if (const char16_t bullet = unit < 0x100 ? symbolCharacter(font, static_cast<quint8>(unit)) : 0)
                m_document.text[at] = QChar(bullet);
        }
    }
}

void RtfReader::beginText()
{
    // Once a paragraph: a last paragraph without a mark takes the format its text began with.
    if (m_document.text.size() + m_pendingBreaks == m_paragraphStart)
        m_textParagraph = group().paragraph;
    ensureRun();
    if (m_pendingBreaks > 0) {
        m_document.text.append(QString(m_pendingBreaks, u'\n'));
        m_pendingBreaks = 0;
    }
}

FormatKey RtfReader::currentKey()
{
    return group().format;
}

void RtfReader::ensureRun()
{
    const FormatKey key = currentKey();
    std::vector<RtfRun>& runs = m_document.runs;
    if (!runs.empty() && m_keys[static_cast<size_t>(runs.back().format)] == key)
        return;
    const auto [found, added] = m_formatIndex.try_emplace(key, static_cast<int>(m_keys.size()));
    if (added)
        m_keys.push_back(key);
    if (!runs.empty() && runs.back().start == m_document.text.size())
        runs.back().format = found->second;
    else
        runs.push_back(RtfRun { m_document.text.size(), found->second });
}

void RtfReader::emitCharacter(char16_t character)
{
    if (!writesText())
        return;
    flushBytes(true);
    beginText();
    m_document.text.append(QChar(character));
}

void RtfReader::emitUnicode(int value)
{
    if (!writesText())
        return;
    // \u takes a signed 16-bit number: negative values are the upper half of the BMP.
    char32_t code = value < 0 ? static_cast<char32_t>(value + 65536) : static_cast<char32_t>(value);
    if (code > 0x10FFFF)
        return;
    // A symbol font's character in the private area that mirrors its codes.
    if (code >= 0xF020 && code <= 0xF0FF) {
        if (const char16_t bullet = symbolCharacter(symbolFont(), static_cast<quint8>(code & 0xFF)))
            code = bullet;
    }
    flushBytes(true);
    beginText();
    if (QChar::requiresSurrogates(code)) {
        m_document.text.append(QChar(QChar::highSurrogate(code)));
        m_document.text.append(QChar(QChar::lowSurrogate(code)));
    } else {
        m_document.text.append(QChar(static_cast<char16_t>(code)));
    }
}

void RtfReader::breakParagraph()
{
    // A paragraph mark ends a paragraph; only text after it opens the next, so a final \par adds no empty one.
    if (group().destination == Destination::Text) {
        flushBytes(true);
        endParagraph(group().paragraph);
    }
}

void RtfReader::endParagraph(const RtfParagraphFormat& format)
{
    // A paragraph takes the format in force at its mark. An empty one draws nothing, so it needs none of its
    // own, and the paragraph runs never outnumber the characters.
    std::vector<RtfParagraphRun>& paragraphs = m_document.paragraphs;
    static const RtfParagraphFormat plain;
    const RtfParagraphFormat& before
        = paragraphs.empty() ? plain : m_document.paragraphFormats[static_cast<size_t>(paragraphs.back().format)];
    if (!(format == before) && m_document.text.size() > m_paragraphStart)
        paragraphs.push_back({ m_paragraphStart, paragraphFormatIndex(format) });
    ++m_pendingBreaks;
    ++m_paragraphMarks;
    m_paragraphStart = m_document.text.size() + m_pendingBreaks;
}

int RtfReader::paragraphFormatIndex(const RtfParagraphFormat& format)
{
    std::vector<RtfParagraphFormat>& formats = m_document.paragraphFormats;
    const size_t hash = hashOf(format);
    for (auto [at, end] = m_paragraphIndex.equal_range(hash); at != end; ++at) {
        if (formats[static_cast<size_t>(at->second)] == format)
            return at->second;
    }
    const int index = static_cast<int>(formats.size());
    formats.push_back(format);
    m_paragraphIndex.emplace(hash, index);
    m_paragraphFormatBytes += qsizetype { sizeof(RtfParagraphFormat) } + 2 * kEntryBytes
        + static_cast<qsizetype>(format.tabs.size() * sizeof(RtfTabStop));
    return index;
}

void RtfReader::endCell()
{
    emitCharacter(u'\t');
    m_cellEnd = m_document.text.size();
}

void RtfReader::endRow()
{
    if (group().destination != Destination::Text)
        return;
    flushBytes(true);
    // The last cell needs no separator after it.
    if (m_pendingBreaks == 0 && m_cellEnd == m_document.text.size() && m_cellEnd > 0) {
        m_document.text.chop(1);
        if (!m_document.runs.empty() && m_document.runs.back().start == m_document.text.size())
            m_document.runs.pop_back();
    }
    m_cellEnd = -1;
    // A row's cells are one line of tab-separated text, which only reads as a row from the left.
    endParagraph(RtfParagraphFormat());
}

const CodePage& RtfReader::codePageNumbered(int number)
{
    auto found = m_codePages.find(number);
    if (found == m_codePages.end())
        found = m_codePages.emplace(number, CodePage(number)).first;
    if (!found->second.isValid() && number != kDefaultCodePage)
        return codePageNumbered(kDefaultCodePage);
    return found->second;
}

const CodePage& RtfReader::codePage()
{
    const int font = fontInForce();
    if (m_codePage && m_codePageFont == font)
        return *m_codePage;
    const auto entry = m_fonts.find(font);
    const int fontCodePage = entry == m_fonts.end() ? 0 : entry->second.codePage;
    m_codePage = &codePageNumbered(fontCodePage > 0 ? fontCodePage : m_ansiCodePage);
    m_codePageFont = font;
    return *m_codePage;
}

RtfCharFormat RtfReader::resolve(const FormatKey& key) const
{
    RtfCharFormat format;
    const auto font = m_fonts.find(key.font >= 0 ? key.font : m_defaultFont);
    // A symbol font's text is turned into Unicode characters, which a font of that name need not have:
    // a system font may take the name and draw nothing for them.
    if (font != m_fonts.end() && font->second.symbols == SymbolFont::None) {
        format.family = font->second.name;
        format.styleHint = font->second.styleHint;
    }
    format.halfPoints = key.halfPoints;
    format.bold = key.bold;
    format.italic = key.italic;
    format.underline = key.underline;
    format.strikeOut = key.strikeOut;
    format.position = key.position;
    const auto color = [this](int index) {
        return index >= 0 && static_cast<size_t>(index) < m_colors.size() ? m_colors[static_cast<size_t>(index)]
                                                                          : QColor();
    };
    format.foreground = color(key.foreground);
    format.background = color(key.background);
    return format;
}

RtfDocument RtfReader::finish()
{
    // A document cut at its budget keeps only whole characters; one that ends in a character cut short shows it.
    if (!m_groups.empty())
        flushBytes(!m_document.overBudget);
    // The last paragraph may end without a mark.
    if (m_document.text.size() > m_paragraphStart)
        endParagraph(m_textParagraph);
    checkLimits();
    m_document.heldBytes = heldBytes();
    repairSurrogates(m_document.text);
    m_document.formats.reserve(m_keys.size());
    for (const FormatKey& key : m_keys)
        m_document.formats.push_back(resolve(key));
    return std::move(m_document);
}

} // namespace

bool isRtf(QByteArrayView bytes)
{
    return bytes.startsWith("{\\rtf");
}

RtfDocument readRtf(QByteArrayView bytes, const RtfLimits& limits)
{
    return RtfReader(bytes, limits).read();
}

RtfDocument readRtf(const RtfSource& source, const RtfLimits& limits)
{
    return RtfReader(source, limits).read();
}

} // namespace forms
