/*
 * Builds a small Word document in memory. sampleDocx turns each string into a paragraph, adds the
 * fixed XML parts and hands all three to storedZip, which lays out the archive. There the local
 * headers and file data go straight to the output while the matching central directory records
 * gather in a second buffer, which is appended last together with the end record that locates it.
 */
#include "docx_sample.h"

#include <QList>

#include <array>

namespace {

// The table is built on the first call and reused afterwards. Bits are processed lowest first, so
// the polynomial is in its reflected form and the register shifts right. Empty data gives 0,
// because the start value and the final inversion cancel out.
quint32 crc32Of(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) crc = table[(crc ^ quint8(byte)) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// Low half first, and put16 writes the low byte first, so 0x04034b50 comes out as 50 4b 03 04, the
// order ZIP expects.
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

struct Entry {
    QByteArray name;
    QByteArray data;
};

// ZIP with stored entries only: every reader opens it.
QByteArray storedZip(const QList<Entry>& entries) {
    QByteArray out;
    QByteArray directory;
    for (const Entry& e : entries) {
        // Taken before anything of this entry is written, so it points at the first byte of the
        // local header; the directory record below repeats it.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32Of(e.data);
        const quint32 size = quint32(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 20);  // version needed
        put16(out, 0);   // flags
        put16(out, 0);   // stored
        put16(out, 0);   // time
        put16(out, 0x21);  // date: 1980-01-01
        put32(out, crc);
        // Compressed and uncompressed size are the same because the data is stored as it is.
        put32(out, size);
        put32(out, size);
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        out.append(e.name);
        out.append(e.data);

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, quint16(e.name.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory.append(e.name);
    }
    // Must be read before the directory is appended, since the end record has to give where the
    // directory starts.
    const quint32 directoryOffset = quint32(out.size());
    out.append(directory);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk, then entries in the whole archive: equal, as there is only one disk.
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Escaping comes before the text is placed in the XML: "a<b" becomes "a&lt;b", so a paragraph
// cannot break the markup.
QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

}  // namespace

QByteArray sampleDocx(const QStringList& paragraphs) {
    const QByteArray contentTypes =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" )"
        R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(</Types>)";
    const QByteArray rels =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" )"
        R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
        R"(Target="word/document.xml"/>)"
        R"(</Relationships>)";
    QByteArray body;
    // An empty string still gives an empty paragraph. The space attribute keeps leading and
    // trailing blanks.
    for (const QString& p : paragraphs) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escaped(p) + "</w:t></w:r></w:p>";
    const QByteArray document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
        body + "</w:body></w:document>";
    // The part name word/document.xml must match the Override in contentTypes and the Target in
    // rels; renaming it means changing all three.
    return storedZip({{"[Content_Types].xml", contentTypes}, {"_rels/.rels", rels}, {"word/document.xml", document}});
}
