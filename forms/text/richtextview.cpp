// SPDX-License-Identifier: MIT
#include "text/richtextview.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>

#include "accessibility/accessibility.h"

namespace forms {

namespace {

// A text document's margin around its text.
constexpr qreal kMargin = 4;
// Documents of this few blocks, characters and changes of format are laid out whole, so their scroll bar is
// exact from the start; each change of format costs a text layout about as much as a hundred characters.
constexpr size_t kExactBlocks = 256;
constexpr qsizetype kExactCharacters = qsizetype { 64 } << 10;
constexpr size_t kExactRuns = 1024;
// ... and of this few formats, since each new font costs a layout time to find.
constexpr size_t kExactFormats = 64;
// Laid-out blocks kept around the view; the rest are laid out again when they come back into sight.
constexpr size_t kMostLayouts = 512;
// Blocks between looks whether a preparation on a second thread is to stop.
constexpr size_t kStopCheck = size_t { 1 } << 16;
// Fonts kept found and measured for later layouts: several screens of fonts all different.
constexpr qsizetype kMostKeptFonts = 512;

bool isBreakAfter(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar::LineSeparator;
}

using Estimate = RichTextView::Estimate;

/** The characters in a line and the height of a line of a format's text: the view's font's, scaled to its size. */
std::pair<qreal, qreal> lineMetrics(const RtfDocument& document, int format, const Estimate& estimate)
{
    const qreal scale = format < 0 || estimate.pointSize <= 0
        ? 1
        : document.formats[static_cast<size_t>(format)].halfPoints / 2.0 / estimate.pointSize;
    return { estimate.width / std::max<qreal>(0.1, estimate.charWidth * scale),
        std::ceil(estimate.lineHeight * scale) };
}

/** The height of a block of length characters (its LF counted): an estimate, which needs no look at the text. */
qreal estimatedHeight(qsizetype length, const std::pair<qreal, qreal>& metrics)
{
    const auto& [charactersPerLine, lineHeight] = metrics;
    return std::max<qreal>(1, std::ceil(static_cast<qreal>(length) / charactersPerLine)) * lineHeight;
}

/**
 * The estimated tops of every groupBlocks-th block and the total height, in one walk over the blocks and the
 * runs together, so a long document's estimates cost no searching; false when stop is requested meanwhile.
 */
bool estimateTops(const RtfDocument& document, const std::vector<qsizetype>& blocks, const Estimate& estimate,
    std::vector<qreal>& tops, qreal& total, const std::stop_token& stop)
{
    tops.assign(blocks.size() / RichTextView::groupBlocks + 2, kMargin);
    const std::vector<RtfRun>& runs = document.runs;
    size_t run = 0;
    int format = -1;
    std::pair<qreal, qreal> metrics = lineMetrics(document, format, estimate);
    qreal top = kMargin;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b % RichTextView::groupBlocks == 0) {
            tops[b / RichTextView::groupBlocks] = top;
            if (b % kStopCheck == 0 && stop.stop_requested())
                return false;
        }
        while (run < runs.size() && runs[run].start <= blocks[b])
            ++run;
        if (const int inForce = run == 0 ? -1 : runs[run - 1].format; inForce != format) {
            format = inForce;
            metrics = lineMetrics(document, format, estimate);
        }
        const qsizetype next = b + 1 < blocks.size() ? blocks[b + 1] : document.text.size();
        top += estimatedHeight(next - blocks[b], metrics);
    }
    total = top + kMargin;
    return true;
}

/**
 * Keeps a font that a layout draws in found and measured for the rest of the run: a font is looked for among
 * the system's once, however many documents and layouts use it.
 */
void keepFont(const QFont& font)
{
    static QSet<QFont> kept;
    if (kept.contains(font))
        return;
    if (kept.size() >= kMostKeptFonts)
        kept.clear();
    // Measuring loads the font, and the kept copy holds it loaded.
    static_cast<void>(QFontMetricsF(font).height());
    kept.insert(font);
}

/** Adds the blocks of a paragraph, nextRun the first run that may start after its start. */
void addParagraph(
    const RtfDocument& document, qsizetype start, qsizetype end, size_t& nextRun, std::vector<qsizetype>& blocks)
{
    const QString& text = document.text;
    const std::vector<RtfRun>& runs = document.runs;
    while (true) {
        // A part ends after maxBlockLength characters or maxBlockRuns changes of format, whichever comes first.
        while (nextRun < runs.size() && runs[nextRun].start <= start)
            ++nextRun;
        qsizetype limit = start + RichTextView::maxBlockLength;
        if (nextRun + RichTextView::maxBlockRuns < runs.size())
            limit = std::min(limit, runs[nextRun + RichTextView::maxBlockRuns].start);
        if (end <= limit)
            break;
        // Cut after a space near the limit, else at the limit between characters.
        qsizetype split = limit;
        for (qsizetype at = limit; at > start + (limit - start) * 9 / 10; --at) {
            if (isBreakAfter(text.at(at - 1))) {
                split = at;
                break;
            }
        }
        if (text.at(split).isLowSurrogate() && split - 1 > start)
            --split;
        blocks.push_back(start);
        start = split;
    }
    blocks.push_back(start);
}

} // namespace

std::vector<qsizetype> RichTextView::blocksOf(const RtfDocument& document, const std::stop_token& stop)
{
    std::vector<qsizetype> blocks;
    const QString& text = document.text;
    if (text.isEmpty())
        return blocks;
    // One allocation of about the size needed: growing by copies would hold the blocks one and a half times.
    blocks.reserve(static_cast<size_t>(text.count(u'\n')) + 1 + static_cast<size_t>(text.size() / maxBlockLength));
    size_t nextRun = 0;
    qsizetype start = 0;
    for (size_t paragraph = 1;; ++paragraph) {
        const qsizetype end = text.indexOf(u'\n', start);
        addParagraph(document, start, end < 0 ? text.size() : end, nextRun, blocks);
        if (end < 0)
            break;
        start = end + 1;
        if (paragraph % kStopCheck == 0 && stop.stop_requested())
            return {};
    }
    return blocks;
}

RichTextView::Estimate RichTextView::estimate() const
{
    const QFont& shown = font();
    const QFontMetricsF metrics(shown);
    const qreal points = shown.pointSizeF() > 0 ? shown.pointSizeF() : shown.pixelSize() * 72.0 / logicalDpiY();
    // Estimates are for documents longer than the view: the width beside the vertical scroll bar, whether it
    // shows yet or not, so that a document prepared before the bar came keeps its estimate.
    const QScrollBar* bar = verticalScrollBar();
    const int barWidth = bar->isVisibleTo(this) ? 0 : bar->sizeHint().width();
    return { std::max<qreal>(1, layoutWidth() - barWidth), metrics.height() + metrics.leading(),
        metrics.averageCharWidth(), points };
}

RichTextView::Prepared RichTextView::prepare(
    const RtfDocument& document, const Estimate& estimate, const std::stop_token& stop)
{
    Prepared prepared;
    prepared.blocks = blocksOf(document, stop);
    if (stop.stop_requested()
        || !estimateTops(document, prepared.blocks, estimate, prepared.groupTops, prepared.total, stop))
        return {};
    prepared.estimate = estimate;
    return prepared;
}

RichTextView::RichTextView(QWidget* parent)
    : ScrollingTextView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

RichTextView::~RichTextView() = default;

void RichTextView::setDocument(RtfDocument document)
{
    std::vector<qsizetype> blocks = blocksOf(document);
    adopt(std::move(document), std::move(blocks));
    m_topBlock = 0;
    m_topOffset = -kMargin;
    m_anchor = m_cursor = 0;
    relayout();
    viewport()->update();
}

void RichTextView::extendDocument(RtfDocument document, Prepared prepared)
{
    const qsizetype top = m_blocks.empty() ? 0 : m_blocks[m_topBlock];
    adopt(std::move(document), std::move(prepared.blocks));
    m_groupTops = std::move(prepared.groupTops);
    m_total = prepared.total;
    m_topsEstimate = prepared.estimate;
    // The block that now holds the text at the top; the first part's text begins the whole document's.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), top);
    m_topBlock = after == m_blocks.begin() ? 0 : static_cast<size_t>(after - m_blocks.begin() - 1);
    const qsizetype size = m_document.text.size();
    m_anchor = std::min(m_anchor, size);
    m_cursor = std::min(m_cursor, size);
    relayout();
    viewport()->update();
}

void RichTextView::adopt(RtfDocument document, std::vector<qsizetype> blocks)
{
    m_document = std::move(document);
    m_blocks = std::move(blocks);
    m_charFormats.clear();
    m_topsEstimate = Estimate();
}

const QTextCharFormat& RichTextView::charFormat(int index) const
{
    const auto [found, added] = m_charFormats.try_emplace(index);
    if (added)
        found->second = textCharFormat(m_document.formats[static_cast<size_t>(index)]);
    return found->second;
}

qsizetype RichTextView::blockLength(size_t block) const
{
    const QString& text = m_document.text;
    if (block + 1 == m_blocks.size())
        return text.size() - m_blocks[block];
    const qsizetype next = m_blocks[block + 1];
    // A paragraph's last block ends before its LF; the other parts of a long one end where the next begins.
    return (text.at(next - 1) == u'\n' ? next - 1 : next) - m_blocks[block];
}

int RichTextView::formatIndexAt(qsizetype position) const
{
    const std::vector<RtfRun>& runs = m_document.runs;
    const auto after = std::upper_bound(
        runs.begin(), runs.end(), position, [](qsizetype at, const RtfRun& run) { return at < run.start; });
    return after == runs.begin() ? -1 : (after - 1)->format;
}

QTextCharFormat RichTextView::formatAt(qsizetype position) const
{
    const int index = formatIndexAt(position);
    return index < 0 ? QTextCharFormat() : charFormat(index);
}

qreal RichTextView::layoutWidth() const
{
    return std::max<qreal>(1, viewport()->width() - 2 * kMargin);
}

RtfParagraphPixels RichTextView::placeOf(size_t block, const RtfParagraphFormat& paragraph) const
{
    RtfParagraphPixels place = paragraphPixels(paragraph, logicalDpiX());
    // The later parts of a long paragraph continue it: no first-line indent, no space above.
    const qsizetype start = m_blocks[block];
    if (start > 0 && m_document.text.at(start - 1) != u'\n') {
        place.firstLeft = place.left;
        place.above = 0;
    }
    if (block + 1 < m_blocks.size() && m_document.text.at(m_blocks[block + 1] - 1) != u'\n')
        place.below = 0;
    return place;
}

QList<QTextOption::Tab> RichTextView::tabStopsOf(
    const RtfParagraphFormat& paragraph, const RtfParagraphPixels& place) const
{
    // Stops count from the margin, a line's tabs from where the line starts: the first line's, where tabs mostly are.
    const qreal dpi = logicalDpiX();
    QList<QTextOption::Tab> tabs;
    for (const RtfTabStop& stop : paragraph.tabs) {
        const qreal position = twipsToPixels(stop.position, dpi) - place.firstLeft;
        if (position <= 0)
            continue;
        switch (stop.kind) {
        case RtfTabStop::Kind::Left:
            tabs.append(QTextOption::Tab(position, QTextOption::LeftTab));
            break;
        case RtfTabStop::Kind::Center:
            tabs.append(QTextOption::Tab(position, QTextOption::CenterTab));
            break;
        case RtfTabStop::Kind::Right:
            tabs.append(QTextOption::Tab(position, QTextOption::RightTab));
            break;
        case RtfTabStop::Kind::Decimal:
            tabs.append(QTextOption::Tab(position, QTextOption::DelimiterTab, QLatin1Char('.')));
            break;
        }
    }
    // A tab after a hanging first line's bullet or number goes to the left indent unless a stop comes first,
    // as word processors set it.
    const qreal hanging = place.left - place.firstLeft;
    if (hanging > 0 && (tabs.isEmpty() || tabs.front().position > hanging))
        tabs.prepend(QTextOption::Tab(hanging, QTextOption::LeftTab));
    return tabs;
}

QList<QTextLayout::FormatRange> RichTextView::formatRangesOf(qsizetype start, qsizetype length) const
{
    QList<QTextLayout::FormatRange> ranges;
    const std::vector<RtfRun>& runs = m_document.runs;
    auto run
        = std::upper_bound(runs.begin(), runs.end(), start, [](qsizetype at, const RtfRun& r) { return at < r.start; });
    if (run != runs.begin())
        --run;
    const qsizetype end = start + length;
    for (; run != runs.end() && run->start < end; ++run) {
        const qsizetype runEnd = run + 1 != runs.end() ? (run + 1)->start : m_document.text.size();
        const qsizetype from = std::max(run->start, start);
        const qsizetype to = std::min(runEnd, end);
        if (from < to)
            ranges.append({ static_cast<int>(from - start), static_cast<int>(to - from), charFormat(run->format) });
    }
    return ranges;
}

const QTextLayout& RichTextView::layoutOf(size_t block)
{
    if (const auto found = m_layouts.find(block); found != m_layouts.end())
        return *found->second;
    if (m_layouts.size() >= kMostLayouts) {
        std::erase_if(m_layouts, [this](const auto& entry) {
            return entry.first + 64 < m_topBlock || entry.first > m_topBlock + kMostLayouts / 2;
        });
    }
    const qsizetype start = m_blocks[block];
    const qsizetype length = blockLength(block);
    const RtfParagraphFormat& paragraph = m_document.paragraphFormatAt(start);
    const RtfParagraphPixels place = placeOf(block, paragraph);
    auto layout = std::make_unique<QTextLayout>(m_document.text.mid(start, length), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(textAlignment(paragraph.alignment));
    option.setTabs(tabStopsOf(paragraph, place));
    layout->setTextOption(option);
    const QList<QTextLayout::FormatRange> ranges = formatRangesOf(start, length);
    for (const QTextLayout::FormatRange& range : ranges)
        keepFont(range.format.font().resolve(font()));
    layout->setFormats(ranges);
    layout->setCacheEnabled(true);
    // Lines as a text document lays them out: leading included, each line's height rounded up.
    qreal y = place.above;
    const qreal width = layoutWidth();
    // Indents meant for a page wider than the view still leave a quarter of it to the text.
    const qreal least = std::max<qreal>(1, width / 4);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        const qreal x = std::min(line.lineNumber() == 0 ? place.firstLeft : place.left, width - least);
        line.setLineWidth(std::max(least, width - x - place.right));
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(x, y));
        y += std::ceil(line.height());
    }
    layout->endLayout();
    y += place.below;
    m_heights[block] = static_cast<float>(std::max<qreal>(1, y));
    return *m_layouts.emplace(block, std::move(layout)).first->second;
}

qreal RichTextView::laidOutHeight(size_t block)
{
    layoutOf(block);
    return m_heights.at(block);
}

qreal RichTextView::knownHeight(size_t block) const
{
    const auto found = m_heights.find(block);
    return found == m_heights.end() ? 0 : found->second;
}

qreal RichTextView::plannedHeight(size_t block, int format) const
{
    if (m_exact)
        return knownHeight(block);
    const qsizetype next = block + 1 < m_blocks.size() ? m_blocks[block + 1] : m_document.text.size();
    return estimatedHeight(next - m_blocks[block], lineMetrics(m_document, format, m_estimate));
}

qreal RichTextView::topOf(size_t block) const
{
    const size_t group = block / groupBlocks;
    qreal top = m_groupTops[group];
    for (size_t b = group * groupBlocks; b < block; ++b)
        top += plannedHeight(b, formatIndexAt(m_blocks[b]));
    return top;
}

void RichTextView::relayout()
{
    m_layouts.clear();
    m_laidOutWidth = layoutWidth();
    m_heights.clear();
    m_estimate = estimate();
    m_exact = m_blocks.size() <= kExactBlocks && m_document.text.size() <= kExactCharacters
        && m_document.runs.size() <= kExactRuns && m_document.formats.size() <= kExactFormats;
    planTops();
    m_topBlock = std::min(m_topBlock, m_blocks.empty() ? size_t { 0 } : m_blocks.size() - 1);
    updateScrollBar();
}

void RichTextView::planTops()
{
    if (!m_exact) {
        // A document prepared on a second thread comes with its tops at the estimate it was prepared for.
        if (!(m_topsEstimate == m_estimate)) {
            estimateTops(m_document, m_blocks, m_estimate, m_groupTops, m_total, {});
            m_topsEstimate = m_estimate;
        }
        return;
    }
    m_topsEstimate = Estimate();
    m_groupTops.assign(m_blocks.size() / groupBlocks + 2, kMargin);
    qreal top = kMargin;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (b % groupBlocks == 0)
            m_groupTops[b / groupBlocks] = top;
        top += laidOutHeight(b);
    }
    m_total = top + kMargin;
}

void RichTextView::updateScrollBar()
{
    const qreal range = std::max<qreal>(0, m_total - viewport()->height());
    m_pixelsPerStep = std::max<qreal>(1, range / static_cast<qreal>(mostBarSteps));
    QScrollBar* bar = verticalScrollBar();
    const QScopedValueRollback settingBars(m_settingBars, true);
    bar->setRange(0, static_cast<int>(std::ceil(range / m_pixelsPerStep)));
    bar->setPageStep(std::max(1, static_cast<int>(viewport()->height() / m_pixelsPerStep)));
    bar->setSingleStep(std::max(1, static_cast<int>(fontMetrics().lineSpacing() / m_pixelsPerStep)));
    keepEndInView();
    m_barValue = barValueOfTop();
    bar->setValue(m_barValue);
}

int RichTextView::barValueOfTop() const
{
    const int maximum = verticalScrollBar()->maximum();
    if (m_atEnd || m_blocks.empty())
        return maximum;
    const qreal estimated = plannedHeight(m_topBlock, formatIndexAt(m_blocks[m_topBlock]));
    const qreal known = knownHeight(m_topBlock);
    const qreal actual = known > 0 ? known : estimated;
    const qreal offset = m_topOffset < 0 ? m_topOffset : m_topOffset * estimated / actual;
    const qreal y = topOf(m_topBlock) + offset;
    return static_cast<int>(std::clamp<qreal>(std::round(y / m_pixelsPerStep), 0, maximum));
}

void RichTextView::keepEndInView()
{
    m_atEnd = false;
    const size_t count = m_blocks.size();
    if (count == 0) {
        m_atEnd = true;
        return;
    }
    const qreal height = viewport()->height();
    qreal bottom = -m_topOffset;
    size_t block = m_topBlock;
    while (block < count && bottom < height)
        bottom += heightOf(block++);
    if (block < count || bottom + kMargin > height)
        return;
    // The end is in sight above the bottom: the last block and the margin below it end at the bottom.
    const qreal room = height - kMargin;
    qreal used = 0;
    size_t last = count;
    while (last > 0 && used + heightOf(last - 1) <= room) {
        used += heightOf(last - 1);
        --last;
    }
    if (last == 0) {
        m_topBlock = 0;
        m_topOffset = -kMargin;
    } else {
        m_topBlock = last - 1;
        m_topOffset = heightOf(last - 1) - (room - used);
    }
    m_atEnd = true;
}

void RichTextView::scrollByPixels(qreal pixels)
{
    if (m_blocks.empty())
        return;
    m_topOffset += pixels;
    while (m_topBlock + 1 < m_blocks.size() && m_topOffset >= heightOf(m_topBlock)) {
        m_topOffset -= heightOf(m_topBlock);
        ++m_topBlock;
    }
    while (m_topBlock > 0 && m_topOffset < 0) {
        --m_topBlock;
        m_topOffset += heightOf(m_topBlock);
    }
    if (m_topBlock == 0)
        m_topOffset = std::max(m_topOffset, -kMargin);
    keepEndInView();
    viewport()->update();
}

void RichTextView::showStart()
{
    m_topBlock = 0;
    m_topOffset = -kMargin;
    keepEndInView();
    viewport()->update();
}

void RichTextView::showEnd()
{
    jumpToBarValue(verticalScrollBar()->maximum());
}

void RichTextView::jumpToBarValue(int value)
{
    if (m_blocks.empty())
        return;
    const qreal y = value * m_pixelsPerStep;
    // The group by its kept top, then the block within it.
    const auto after = std::upper_bound(m_groupTops.begin(), m_groupTops.end() - 1, y);
    size_t block
        = after == m_groupTops.begin() ? 0 : static_cast<size_t>(after - m_groupTops.begin() - 1) * groupBlocks;
    block = std::min(block, m_blocks.size() - 1);
    qreal top = topOf(block);
    while (block + 1 < m_blocks.size()) {
        const qreal height = plannedHeight(block, formatIndexAt(m_blocks[block]));
        if (top + height > y)
            break;
        top += height;
        ++block;
    }
    m_topBlock = block;
    const qreal estimated = plannedHeight(block, formatIndexAt(m_blocks[block]));
    m_topOffset = y < kMargin ? y - kMargin : (y - top) * heightOf(block) / estimated;
    if (value >= verticalScrollBar()->maximum()) {
        m_topBlock = m_blocks.size() - 1;
        m_topOffset = heightOf(m_topBlock);
    }
    keepEndInView();
    m_barValue = value;
    viewport()->update();
}

void RichTextView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setPen(palette().text().color());
    const qsizetype from = std::min(m_anchor, m_cursor);
    const qsizetype to = std::max(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(palette().highlight());
    selected.setForeground(palette().highlightedText());
    qreal y = -m_topOffset;
    m_paintedBlocks = 0;
    for (size_t block = m_topBlock; block < m_blocks.size() && y < viewport()->height(); ++block) {
        const QTextLayout& layout = layoutOf(block);
        const qsizetype blockStart = m_blocks[block];
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = std::max(from, blockStart);
        const qsizetype end = std::min(to, blockStart + blockLength(block));
        if (start < end)
            selections.append({ static_cast<int>(start - blockStart), static_cast<int>(end - start), selected });
        layout.draw(&painter, QPointF(kMargin, y), selections);
        y += heightOf(block);
        ++m_paintedBlocks;
    }
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (layoutWidth() != m_laidOutWidth)
        relayout();
    else
        updateScrollBar();
}

void RichTextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        viewport()->update();
    }
}

qsizetype RichTextView::positionAt(QPoint point)
{
    if (m_blocks.empty())
        return -1;
    qreal y = -m_topOffset;
    if (point.y() < y)
        return m_blocks[m_topBlock];
    for (size_t block = m_topBlock; block < m_blocks.size(); ++block) {
        const qreal height = heightOf(block);
        if (point.y() < y + height || block + 1 == m_blocks.size()) {
            const QTextLayout& layout = layoutOf(block);
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                if (point.y() < y + line.y() + line.height() || i + 1 == layout.lineCount())
                    return m_blocks[block] + line.xToCursor(point.x() - kMargin);
            }
            return m_blocks[block];
        }
        y += height;
    }
    return m_document.text.size();
}

void RichTextView::placeCaret(QPoint point, bool extend)
{
    const qsizetype position = positionAt(point);
    if (position < 0)
        return;
    m_cursor = position;
    if (!extend)
        m_anchor = m_cursor;
}

QString RichTextView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_cursor);
    const qsizetype to = std::max(m_anchor, m_cursor);
    QString text = m_document.text.mid(from, std::min(to - from, copyLimit));
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void RichTextView::selectAll()
{
    m_anchor = 0;
    m_cursor = m_document.text.size();
    viewport()->update();
}

VisibleText RichTextView::visibleText()
{
    VisibleText shown;
    if (m_blocks.empty())
        return shown;
    size_t block = m_topBlock;
    for (qreal y = -m_topOffset; block < m_blocks.size() && y < viewport()->height(); ++block)
        y += heightOf(block);
    const qsizetype start = m_blocks[m_topBlock];
    const qsizetype end = block < m_blocks.size() ? m_blocks[block] : m_document.text.size();
    shown.text = m_document.text.mid(start, end - start);
    shown.text.replace(QChar::LineSeparator, u'\n');
    shown.text.replace(QChar::ParagraphSeparator, u'\n');
    const auto inSight = [&](qsizetype position) { return std::clamp(position, start, end) - start; };
    shown.selectionStart = inSight(std::min(m_anchor, m_cursor));
    shown.selectionEnd = inSight(std::max(m_anchor, m_cursor));
    shown.caret = inSight(m_cursor);
    return shown;
}

} // namespace forms
