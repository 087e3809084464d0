// SPDX-License-Identifier: MIT
// Bounds-checked reading of little- and big-endian numbers from a file in memory.
#pragma once

#include <cstdint>

#include <QByteArrayView>

namespace forms::readers {

/** A read position in a byte range; every read past the end fails instead of reading. */
class Cursor {
public:
    explicit Cursor(QByteArrayView data, qsizetype at = 0)
        : m_data(data)
        , m_at(at)
    {
    }

    qsizetype position() const { return m_at; }
    qsizetype size() const { return m_data.size(); }
    qsizetype left() const { return m_at <= m_data.size() ? m_data.size() - m_at : 0; }
    bool has(qint64 bytes) const { return bytes >= 0 && bytes <= left(); }
    bool seek(qint64 at)
    {
        if (at < 0 || at > m_data.size())
            return false;
        m_at = qsizetype(at);
        return true;
    }
    bool skip(qint64 bytes) { return has(bytes) && seek(m_at + bytes); }
    const uchar* here() const { return reinterpret_cast<const uchar*>(m_data.data()) + m_at; }

    /** Each read returns false at the end and leaves value as it was. */
    bool u8(uint32_t& value) { return number(value, 1, false); }
    bool le16(uint32_t& value) { return number(value, 2, false); }
    bool le32(uint32_t& value) { return number(value, 4, false); }
    bool be16(uint32_t& value) { return number(value, 2, true); }
    bool be32(uint32_t& value) { return number(value, 4, true); }
    bool be64(uint64_t& value)
    {
        uint32_t high = 0;
        uint32_t low = 0;
        if (!has(8))
            return false;
        be32(high);
        be32(low);
        value = (uint64_t(high) << 32) | low;
        return true;
    }
    /** A view of the next bytes, moving past them. */
    bool take(qint64 bytes, QByteArrayView& view)
    {
        if (!has(bytes))
            return false;
        view = m_data.sliced(m_at, qsizetype(bytes));
        m_at += qsizetype(bytes);
        return true;
    }
    /**
     * A section behind its big-endian length of lengthBytes (1, 2, 4 or 8):
     * a view of its bytes, moving past it. `counted` says how many bytes of
     * the length field the length itself counts (a region's size counts its
     * own word). False when the section runs past the end or is shorter than that.
     */
    bool takeSection(int lengthBytes, QByteArrayView& view, qint64 counted = 0)
    {
        uint64_t length = 0;
        if (!lengthOf(lengthBytes, length))
            return false;
        if (length < uint64_t(counted) || length - uint64_t(counted) > uint64_t(left()))
            return false;
        return take(qint64(length - uint64_t(counted)), view);
    }
    /** The same, only moving past the section. */
    bool skipSection(int lengthBytes, qint64 counted = 0)
    {
        QByteArrayView ignored;
        return takeSection(lengthBytes, ignored, counted);
    }

private:
    bool lengthOf(int lengthBytes, uint64_t& length)
    {
        if (lengthBytes == 8)
            return be64(length);
        uint32_t value = 0;
        if (lengthBytes != 1 && lengthBytes != 2 && lengthBytes != 4)
            return false;
        if (!number(value, lengthBytes, true))
            return false;
        length = value;
        return true;
    }

    bool number(uint32_t& value, int bytes, bool bigEndian)
    {
        if (!has(bytes))
            return false;
        const uchar* p = here();
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(p[i]) << (8 * (bigEndian ? bytes - 1 - i : i));
        value = v;
        m_at += bytes;
        return true;
    }

    QByteArrayView m_data;
    qsizetype m_at = 0;
};

inline uint32_t le16At(const uchar* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
inline uint32_t le32At(const uchar* p)
{
    return le16At(p) | (le16At(p + 2) << 16);
}
/** A four-character code as the big-endian number a file stores: fourCc("8BIM") is 0x3842494d. */
constexpr uint32_t fourCc(const char (&code)[5])
{
    return (uint32_t(uchar(code[0])) << 24) | (uint32_t(uchar(code[1])) << 16) | (uint32_t(uchar(code[2])) << 8)
        | uint32_t(uchar(code[3]));
}

inline uint32_t be16At(const uchar* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t be32At(const uchar* p)
{
    return (be16At(p) << 16) | be16At(p + 2);
}

} // namespace forms::readers
