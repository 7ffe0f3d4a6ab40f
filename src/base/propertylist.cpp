/*
 * Looks up one string in the top-level dictionary of a property list. The leading bytes choose the
 * form: the XML form is streamed through once, while the binary form is read by following offsets
 * within the byte array. In the binary form open() checks the trailer first, and each later read
 * relies on the bounds it set. When a key occurs more than once, both forms let the last entry
 * decide.
 */
#include "base/propertylist.h"

#include <cstdint>

#include <QFile>
#include <QXmlStreamReader>

namespace brimtile {

namespace {

// ---- XML form ----

std::optional<QString> xmlString(const QByteArray &bytes, const QString &key)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;

    std::optional<QString> found;
    // Each turn takes one key element and the value element after it, and the loop ends at the
    // dictionary's end tag or on an error. Finding the key does not end it, since later entries
    // may still repeat the key or be malformed.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString entry = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError() || !xml.readNextStartElement())
            return std::nullopt; // a key without a value
        if (entry == key) {
            if (xml.name() == QLatin1String("string")) {
                found = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else {
                // A repeated key whose later value is not a string clears the text found earlier.
                found.reset();
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
        if (xml.hasError())
            return std::nullopt;
    }
    // The rest of the document must be well formed too, with nothing after
    // the top-level dictionary.
    if (xml.hasError())
        return std::nullopt;
    // Reading on to the end lets the parser report errors in what follows the dictionary.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return std::nullopt;
    }
    if (xml.hasError())
        return std::nullopt;
    return found;
}

// ---- binary form ----

class BinaryList {
public:
    // Only a pointer to the bytes is kept, so the array must outlive this object and stay
    // unchanged. open() must have returned true before the other methods are used.
    explicit BinaryList(const QByteArray &bytes)
        : m_data(reinterpret_cast<const std::uint8_t *>(bytes.constData()))
        , m_size(static_cast<std::uint64_t>(bytes.size()))
    {
    }

    bool open()
    {
        static constexpr std::uint64_t kHeader = 8;
        static constexpr std::uint64_t kTrailer = 32;
        if (m_size < kHeader + kTrailer + 1)
            return false;
        // The trailer is the last 32 bytes. It gives the width of an offset, the width of an
        // object reference, the object count, the top object's number and where the offset table
        // starts.
        const std::uint64_t t = m_size - kTrailer;
        m_offsetSize = m_data[t + 6];
        m_refSize = m_data[t + 7];
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        m_count = readUInt(t + 8, 8);
        m_top = readUInt(t + 16, 8);
        m_table = readUInt(t + 24, 8);
        if (m_count == 0 || m_top >= m_count)
            return false;
        // This also keeps the subtraction below from wrapping around.
        if (m_table < kHeader || m_table >= t)
            return false;
        // Dividing avoids the overflow that count times width could have. In a 100-byte file the
        // trailer starts at 68; with a table at 60 and one-byte offsets, at most 8 objects fit.
        if (m_count > (t - m_table) / m_offsetSize)
            return false;
        return true;
    }

    // The offset of object ref, or nothing when it points outside the objects.
    std::optional<std::uint64_t> objectOffset(std::uint64_t ref) const
    {
        if (ref >= m_count)
            return std::nullopt;
        // The reference is below the count, so open() has already shown that this table entry lies
        // before the trailer.
        const std::uint64_t offset = readUInt(m_table + ref * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_table)
            return std::nullopt;
        return offset;
    }

    std::uint64_t top() const { return m_top; }

    struct Header {
        std::uint8_t type = 0;
        // The unit depends on the type: bytes for ASCII text, 16-bit units for UTF-16, key and
        // value pairs for a dictionary.
        std::uint64_t count = 0;
        std::uint64_t body = 0; // where the object's contents start
    };

    // The marker and length of the object at offset; the length may follow
    // the marker as an integer object when the marker's low nibble is 0xF.
    std::optional<Header> header(std::uint64_t offset) const
    {
        if (offset >= m_table)
            return std::nullopt;
        const std::uint8_t marker = m_data[offset];
        Header h;
        h.type = marker >> 4;
        h.count = marker & 0x0f;
        h.body = offset + 1;
        if (h.count == 0x0f) {
            if (h.body >= m_table)
                return std::nullopt;
            const std::uint8_t intMarker = m_data[h.body];
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0f) > 3)
                return std::nullopt;
            // The low nibble is a power of two, giving 1, 2, 4 or 8 bytes. For the bytes 5F 10 14
            // the type is 5, the width 1 and the count 20, and the body starts three bytes after
            // the marker.
            const unsigned width = 1u << (intMarker & 0x0f);
            if (h.body + 1 + width > m_table)
                return std::nullopt;
            h.count = readUInt(h.body + 1, width);
            h.body += 1 + width;
        }
        // The body is never past the table here, so callers can subtract it from m_table without
        // wrapping. Whether the contents fit is left to them.
        return h;
    }

    // The text of a string object (ASCII or UTF-16), or nothing.
    std::optional<QString> string(std::uint64_t ref) const
    {
        const auto offset = objectOffset(ref);
        if (!offset)
            return std::nullopt;
        const auto h = header(*offset);
        if (!h)
            return std::nullopt;
        const std::uint64_t room = m_table - h->body;
        if (h->type == 0x5) {
            if (h->count > room)
                return std::nullopt;
            for (std::uint64_t i = 0; i < h->count; ++i) {
                if (m_data[h->body + i] >= 0x80)
                    return std::nullopt;
            }
            return QString::fromLatin1(reinterpret_cast<const char *>(m_data + h->body), static_cast<qsizetype>(h->count));
        }
        if (h->type == 0x6) {
            // Halving the room rather than doubling the count keeps a huge count from overflowing.
            if (h->count > room / 2)
                return std::nullopt;
            QString text;
            text.reserve(static_cast<qsizetype>(h->count));
            for (std::uint64_t i = 0; i < h->count; ++i)
                text.append(QChar(static_cast<char16_t>(readUInt(h->body + 2 * i, 2))));
            return text;
        }
        return std::nullopt;
    }

    std::optional<QString> dictionaryString(const QString &key) const
    {
        const auto offset = objectOffset(m_top);
        if (!offset)
            return std::nullopt;
        const auto h = header(*offset);
        if (!h || h->type != 0xd)
            return std::nullopt;
        const std::uint64_t room = m_table - h->body;
        // All key references come first, then all value references. With three entries and
        // one-byte references, the keys are at body + 0 to 2 and the values at body + 3 to 5, so
        // the second entry's value is at body + 4.
        if (h->count > room / (2u * m_refSize))
            return std::nullopt;
        std::optional<QString> found;
        for (std::uint64_t i = 0; i < h->count; ++i) {
            const std::uint64_t keyRef = readUInt(h->body + i * m_refSize, m_refSize);
            const auto name = string(keyRef);
            if (!name)
                return std::nullopt; // dictionary keys are always strings
            if (*name != key)
                continue;
            const std::uint64_t valueRef = readUInt(h->body + (h->count + i) * m_refSize, m_refSize);
            if (!objectOffset(valueRef))
                return std::nullopt;
            // A value of another type gives nothing here, which also clears an earlier match.
            found = string(valueRef);
        }
        return found;
    }

private:
    // A big-endian unsigned integer; callers have checked the bounds.
    std::uint64_t readUInt(std::uint64_t at, unsigned width) const
    {
        // The first byte is the most significant: 01 2C gives 300. Widths go up to 8, which just
        // fills the result.
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    const std::uint8_t *m_data;
    std::uint64_t m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_table = 0;
};

std::optional<QString> binaryString(const QByteArray &bytes, const QString &key)
{
    BinaryList list(bytes);
    if (!list.open())
        return std::nullopt;
    return list.dictionaryString(key);
}

bool looksLikeXml(const QByteArray &bytes)
{
    QByteArray start = bytes.left(256);
    // The byte order mark has to go first, because trimming strips only white space and would stop
    // at it.
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    start = start.trimmed();
    return start.startsWith("<?xml") || start.startsWith("<!DOCTYPE") || start.startsWith("<plist");
}

} // namespace

std::optional<QString> propertyListString(const QByteArray &bytes, const QString &key)
{
    if (bytes.startsWith("bplist00"))
        return binaryString(bytes, key);
    if (looksLikeXml(bytes))
        return xmlString(bytes, key);
    return std::nullopt;
}

std::optional<QString> propertyListFileString(const QString &path, const QString &key, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asking for one byte more than allowed shows that a file is too large without reading the
    // rest of it. A file of exactly maxBytes still passes.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return propertyListString(bytes, key);
}

} // namespace brimtile
