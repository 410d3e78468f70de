/*
 * Reads and writes the display defaults record: a small byte writer and reader handle the header's
 * little-endian integers and length-prefixed UTF-8 texts. EncodeDisplayDefaults and
 * DecodeDisplayDefaults put the fields of a CDisplaySettings into one fixed order, and each must
 * read back exactly what the other writes. LoadDisplayDefaults and StoreDisplayDefaults join that
 * record to the file in a given directory. A load changes the caller's settings only when the
 * whole file decodes.
 */
#include "CDisplayDefaults.h"

#include <QDir>
#include <QFile>

#include "CFile.h"
#include "FileReplacement.h"

namespace qs::project {
namespace {

// Appends to m_out, which the encoder moves out once the record is complete.
class DisplayRecordWriter {
public:
    // The length prefix grows with the text. For a 300-byte text (0x012C) the prefix is 255
    // followed by 2C 01. For a 70000-byte text it is 255, FF FF, then four bytes. A text of 65534
    // bytes therefore takes the long form, which keeps 65535 free as the marker.
    void Text(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        const auto n = std::uint32_t(bytes.size());
        if (n < 255) {
            Int(n, 1);
        } else if (n < 65534) {
            Int(255, 1);
            Int(n, 2);
        } else {
            Int(255, 1);
            Int(65535, 2);
            Int(n, 4);
        }
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    }
    // Writes the lowest `size` bytes, least significant first, so 0x0102 with size 2 becomes 02
    // 01.
    void Int(std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) m_out.push_back(std::uint8_t(value >> (8 * i)));
    }
    std::vector<std::uint8_t> m_out;
};

// Keeps a reference to the bytes, so the vector must outlive the reader. Every read checks the
// remaining length first and returns false rather than run past the end.
class DisplayRecordReader {
public:
    explicit DisplayRecordReader(const std::vector<std::uint8_t>& in) : m_in(in) {}
    bool Int(std::uint32_t& value, int size) {
        if (m_pos + std::size_t(size) > m_in.size()) return false;
        value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint32_t(m_in[m_pos++]) << (8 * i);
        return true;
    }
    bool Text(QString& text) {
        std::uint32_t n = 0;
        if (!Int(n, 1)) return false;
        if (n == 255) {
            if (!Int(n, 2)) return false;
            if (n == 65535 && !Int(n, 4)) return false;
        }
        // m_pos never exceeds the size, so this subtraction cannot wrap. A length longer than what
        // remains fails here.
        if (n > m_in.size() - m_pos) return false;
        text = QString::fromUtf8(reinterpret_cast<const char*>(m_in.data() + m_pos), qsizetype(n));
        m_pos += n;
        return true;
    }
    // Lets the decoder refuse trailing bytes, so only an exact record is accepted.
    bool AtEnd() const { return m_pos == m_in.size(); }

private:
    const std::vector<std::uint8_t>& m_in;
    std::size_t m_pos = 0;
};

QString DefaultsPath(const QString& directory) {
    return QDir(directory).filePath(QString::fromLatin1(kDisplayDefaultsFile));
}

}  // namespace

// The field order is the file format; DecodeDisplayDefaults reads the same sequence. With "$" and
// "-" the record is 2+2+1 text bytes plus 20 bytes of integers, 25 bytes in all.
std::vector<std::uint8_t> EncodeDisplayDefaults(const CDisplaySettings& s) {
    DisplayRecordWriter w;
    w.Text(s.currencySymbol);
    w.Text(s.NegativeSymbol());
    // An empty text and, below, a zero integer hold their places in the record; nothing in
    // CDisplaySettings feeds them.
    w.Text(QString());
    w.Int(std::uint8_t(s.thousandsSeparator), 1);
    w.Int(std::uint8_t(s.decimalSeparator), 1);
    w.Int(std::uint32_t(s.currencyPosition), 4);
    w.Int(std::uint32_t(s.NegativeLeading()), 4);
    w.Int(0, 4);
    w.Int(std::uint32_t(s.useThousands), 4);
    // A decimals value of -1 is written as 65535 and becomes -1 again when the decoder narrows it
    // to int16. A currencyPosition of -1 likewise round-trips through 0xFFFFFFFF.
    w.Int(std::uint16_t(s.decimals), 2);
    return std::move(w.m_out);
}

std::optional<CDisplaySettings> DecodeDisplayDefaults(const std::vector<std::uint8_t>& bytes) {
    DisplayRecordReader r(bytes);
    CDisplaySettings s;
    QString negative, unused;
    std::uint32_t thousands = 0, decimal = 0, position = 0, leading = 0, zero = 0, useThousands = 0, decimals = 0;
    if (!r.Text(s.currencySymbol) || !r.Text(negative) || !r.Text(unused) || !r.Int(thousands, 1) ||
        !r.Int(decimal, 1) || !r.Int(position, 4) || !r.Int(leading, 4) || !r.Int(zero, 4) ||
        !r.Int(useThousands, 4) || !r.Int(decimals, 2) || !r.AtEnd())
        return std::nullopt;
    s.thousandsSeparator = char(thousands);
    s.decimalSeparator = char(decimal);
    s.currencyPosition = std::int32_t(position);
    // An empty symbol gives 0 and "-" with lead 1 gives 1; anything else gives 2. An unchosen -1
    // was written as "-" with lead 0, so it reads back as 2.
    s.negativeFormat = CDisplaySettings::NegativeFormatOf(negative, int(leading));
    s.useThousands = int(useThousands);
    s.decimals = std::int16_t(decimals);
    return s;
}

bool LoadDisplayDefaults(const QString& directory, CDisplaySettings& settings) {
    // An empty directory name fails before any path is built.
    if (directory.isEmpty()) return false;
    // The record is a few dozen bytes. Only a regular file is read: a pipe
    // or a device named like the defaults would hold the program (the set-up
    // sheet reads them at start-up) until something writes to it.
    constexpr std::uint64_t kLargestFile = 1u << 20;
    std::vector<std::uint8_t> bytes;
    // 1u << 20 caps the read at 1 MiB (1,048,576 bytes).
    if (!ReadRegularFile(QFile::encodeName(DefaultsPath(directory)).toStdString(), bytes, kLargestFile)) return false;
    const auto decoded = DecodeDisplayDefaults(bytes);
    if (!decoded) return false;
    settings = *decoded;
    return true;
}

bool StoreDisplayDefaults(const QString& directory, const CDisplaySettings& settings, QString* error) {
    // On an empty directory this fails without setting *error.
    if (directory.isEmpty()) return false;
    const auto bytes = EncodeDisplayDefaults(settings);
    std::string why;
    if (qs::storage::ReplaceFile(QFile::encodeName(DefaultsPath(directory)).toStdString(), bytes.data(), bytes.size(),
                                 &why))
        return true;
    // The reason arrives as local 8-bit bytes and is decoded as a file name would be.
    if (error) *error = QFile::decodeName(QByteArray::fromStdString(why));
    return false;
}

}  // namespace qs::project
