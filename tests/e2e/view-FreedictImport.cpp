/*
 * Walks the dictd index line by line, decodes where each article lies, cuts that slice out of the
 * data file that gzip has unpacked into memory, and flattens it to one line of translations. The
 * pairs gather in a term map, and the dictionary is saved in one go after the last index line. A
 * missing index, a failed gzip or an empty result returns -1 before that save.
 */
#include "view-FreedictImport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "TermFile.h"
#include "core/MapStringToString.h"

namespace view_e2e {

namespace {

// dictd's offsets and lengths: base 64 numbers, most significant digit first.
qint64 DecodeNumber(const QByteArray& digits)
{
    // A digit's position in this string is its value: "BA" gives 1 * 64 + 0 = 64.
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qint64 n = 0;
    for (char c : digits) {
        const qsizetype d = alphabet.indexOf(c);
        if (d < 0)
            return -1;
        n = n * 64 + d;
    }
    return n;
}

// "1. азиатский\n2. азиат" -> "1. азиатский; 2. азиат"
QString Translation(const QString& article)
{
    QStringList lines = article.split('\n', Qt::SkipEmptyParts);
    // A headword with nothing below it yields an empty string, which the import skips.
    if (!lines.isEmpty())
        lines.removeFirst(); // the headword with its pronunciation
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.join(QStringLiteral("; "));
}

} // namespace

int ImportFreedict(const QString& dictionaryPath)
{
    QFile index(kFreedictIndex);
    if (!index.open(QIODevice::ReadOnly))
        return -1;
    // The data file is gzip-compatible (dictzip).
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), kFreedictData});
    if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
        return -1;
    const QByteArray data = gzip.readAllStandardOutput();

    CMapStringToString terms;
    while (!index.atEnd()) {
        const QList<QByteArray> fields = index.readLine().trimmed().split('\t');
        if (fields.size() != 3 || fields[0].startsWith("00database"))
            continue;
        const qint64 offset = DecodeNumber(fields[1]);
        const qint64 length = DecodeNumber(fields[2]);
        // Undecodable numbers arrive here as -1. A slice past the end of the data is dropped too.
        if (offset < 0 || length <= 0 || offset + length > data.size())
            continue;
        const QString translation = Translation(QString::fromUtf8(data.mid(offset, length)));
        if (translation.isEmpty())
            continue;
        const CString term = QString::fromUtf8(fields[0]).toStdString();
        CString value = translation.toStdString();
        // A headword listed again gains further translations; SetAt alone would replace the
        // earlier ones.
        if (const auto earlier = terms.Find(term))
            value = *earlier + "; " + value;
        terms.SetAt(term, value);
    }
    if (terms.IsEmpty())
        return -1;
    SaveTermFile(dictionaryPath.toStdString(), terms);
    return terms.GetCount();
}

} // namespace view_e2e
