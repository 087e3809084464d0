// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include <QTextCharFormat>
#include <QTextLayout>

#include "text/rtfdocument.h"
#include "text/scrollingtextview.h"

namespace forms {

/**
 * A read-only view of an RTF document of any shape: it lays out only the
 * paragraphs in sight, wrapped to its width, as a text document would draw
 * them, so neither half a million paragraphs nor one paragraph of a million
 * formatting runs keeps the window waiting. Until a paragraph has been laid
 * out its height is estimated from its length and its font size, and the
 * vertical scroll bar from those estimates; no font but the view's own is
 * looked at before a paragraph is laid out, so neither the fonts nor the
 * formats a document has make its first screen wait.
 * @note A paragraph longer than maxBlockLength characters, or with more
 * than maxBlockRuns changes of format, is laid out in parts of about that
 * size, each beginning a new line. Text is selected
 * with the mouse or Ctrl+A and copied with Ctrl+C, at most copyLimit
 * characters.
 */
class RichTextView : public ScrollingTextView {
public:
    static constexpr qsizetype maxBlockLength = 2000;
    /** Changes of format in one part at most: a text layout slows down with many of them. */
    static constexpr size_t maxBlockRuns = 200;
    static constexpr qsizetype copyLimit = qsizetype { 16 } << 20;

    explicit RichTextView(QWidget* parent);
    ~RichTextView() override;

    /** Shows a document from its start, with no selection. */
    void setDocument(RtfDocument document);
    /** Where the blocks of a document start; empty when stop is requested before the end. */
    static std::vector<qsizetype> blocksOf(const RtfDocument& document, const std::stop_token& stop = {});

    /** What the heights of blocks not laid out are estimated from: the view's width and its font. */
    struct Estimate {
        qreal width = 0;
        /** Of the view's font. */
        qreal lineHeight = 0;
        qreal charWidth = 0;
        qreal pointSize = 0;

        bool operator==(const Estimate&) const = default;
    };
    Estimate estimate() const;
    /**
     * The part of showing a document that grows with its length and not
     * with the view: its blocks, and the estimated tops of their groups.
     * Any thread may prepare it; it takes no font.
     */
    struct Prepared {
        std::vector<qsizetype> blocks;
        std::vector<qreal> groupTops;
        qreal total = 0;
        Estimate estimate;
    };
    /** A document prepared for a view whose estimate() is estimate; empty when stop is requested meanwhile. */
    static Prepared prepare(const RtfDocument& document, const Estimate& estimate, const std::stop_token& stop = {});
    /**
     * Shows the whole of a document whose first part is shown, prepared:
     * the text in view stays in view, and the selection stays.
     */
    void extendDocument(RtfDocument document, Prepared prepared);
    const RtfDocument& document() const { return m_document; }

    /** The character format drawn at a position of the document's text. */
    QTextCharFormat formatAt(qsizetype position) const;
    /** The parts of paragraphs the last paint laid out and drew: all the view lays out. */
    qsizetype paintedBlockCount() const { return m_paintedBlocks; }
    qsizetype blockCount() const { return static_cast<qsizetype>(m_blocks.size()); }
    /** Where in the text the block at the top of the view starts. */
    qsizetype topPosition() const { return m_blocks.empty() ? 0 : m_blocks[m_topBlock]; }
    /** Blocks whose positions are summed per group. */
    static constexpr size_t groupBlocks = 64;

    /** The selected text, line ends as LF, at most copyLimit characters. */
    QString selectedText() const override;
    void selectAll() override;
    /** The paragraphs in sight with the selection and the caret among them, for assistive technology. */
    VisibleText visibleText() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool hasSelection() const override { return m_anchor != m_cursor; }
    void adopt(RtfDocument document, std::vector<qsizetype> blocks);
    qsizetype blockLength(size_t block) const;
    int formatIndexAt(qsizetype position) const;
    /** The text format of a character format, made when first drawn. */
    const QTextCharFormat& charFormat(int index) const;
    qreal layoutWidth() const;
    /** Where a block's lines go: its paragraph's, less what only the paragraph's first or last part has. */
    RtfParagraphPixels placeOf(size_t block, const RtfParagraphFormat& paragraph) const;
    /** The tab stops of a block's lines, from where its first line starts. */
    QList<QTextOption::Tab> tabStopsOf(const RtfParagraphFormat& paragraph, const RtfParagraphPixels& place) const;
    /** The character formats of the runs over a block's text. */
    QList<QTextLayout::FormatRange> formatRangesOf(qsizetype start, qsizetype length) const;
    /** The block laid out at the view's width; kept while it stays near the view. */
    const QTextLayout& layoutOf(size_t block);
    qreal heightOf(size_t block)
    {
        const qreal known = knownHeight(block);
        return known > 0 ? known : laidOutHeight(block);
    }
    /** The height of a block laid out at the current width; 0 when it has not been. */
    qreal knownHeight(size_t block) const;
    qreal laidOutHeight(size_t block);
    /** The height a block counts with on the scroll bar: laid out in a short document, else estimated. */
    qreal plannedHeight(size_t block, int format) const;
    /** The estimated tops of the groups of blocks, unless those at the current estimate are known. */
    void planTops();
    /** The document position of a block's top, from the positions kept per group of blocks. */
    qreal topOf(size_t block) const;
    void relayout();
    void updateScrollBar();
    int barValueOfTop() const override;
    void scrollByPixels(qreal pixels);
    void jumpToBarValue(int value) override;
    void scrollLines(int lines) override { scrollByPixels(lines * fontMetrics().lineSpacing()); }
    void scrollPages(int pages) override { scrollByPixels(static_cast<qreal>(pages) * viewport()->height()); }
    void scrollBarSteps(int steps) override { scrollByPixels(steps * m_pixelsPerStep); }
    void showStart() override;
    void showEnd() override;
    void keepEndInView();
    /** The text position under a point of the viewport, -1 when there is no text. */
    qsizetype positionAt(QPoint point);
    void placeCaret(QPoint point, bool extend) override;

    RtfDocument m_document;
    mutable std::unordered_map<int, QTextCharFormat> m_charFormats;
    /** Where each block (a paragraph, or a part of a long one) starts in the text. */
    std::vector<qsizetype> m_blocks;
    /** Heights of the blocks laid out so far at the current width. */
    std::unordered_map<size_t, float> m_heights;
    Estimate m_estimate;
    /** Estimated document position of the top of every groupBlocks-th block, and of the end. */
    std::vector<qreal> m_groupTops;
    /** The estimate m_groupTops were reckoned at; none when they are exact. */
    Estimate m_topsEstimate;
    bool m_exact = false;
    qreal m_total = 0;
    std::unordered_map<size_t, std::unique_ptr<QTextLayout>> m_layouts;
    qreal m_laidOutWidth = -1;
    size_t m_topBlock = 0;
    /** Pixels of the top block above the view; below zero in the margin above the first. */
    qreal m_topOffset = 0;
    /** True when the last rows are in view: the bar then stands at its end. */
    bool m_atEnd = true;
    qreal m_pixelsPerStep = 1;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    qsizetype m_paintedBlocks = 0;
};

} // namespace forms
