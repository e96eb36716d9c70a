/*
 * Gathers the standard error of several processes into one buffer each and judges it line by line
 * against the allowed patterns. Bytes come in by two paths, the ready-read signal and collect(),
 * which append to the same buffer; of(), unexpected() and report() therefore drain the processes
 * first and then read only the buffers. Patterns are applied when unexpected() runs, so allow()
 * may also follow the line it permits.
 */
#include "ErrorOutput.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace e2e {

void ErrorOutput::watch(QProcess* p, const QString& name)
{
    m_watched.push_back({p, name, {}});
    // Read as it arrives too, so that nothing is lost when the process object goes first.
    const std::size_t index = m_watched.size() - 1;
    // The slot keeps an index, not a reference, because a later watch() may reallocate the vector;
    // entries are not removed, so the index stays valid.
    QObject::connect(p, &QProcess::readyReadStandardError, &m_context, [this, index] {
        if (QProcess* q = m_watched[index].process)
            m_watched[index].text += q->readAllStandardError();
    });
}

void ErrorOutput::allow(const QString& pattern)
{
    m_allowed << pattern;
}

void ErrorOutput::collect()
{
    for (Watched& w : m_watched)
        if (w.process)
            w.text += w.process->readAllStandardError();
}

QString ErrorOutput::of(QProcess* p)
{
    collect();
    QByteArray text;
    for (const Watched& w : m_watched)
        if (w.process == p)
            text += w.text;
    return QString::fromUtf8(text);
}

QStringList ErrorOutput::unexpected()
{
    collect();
    QStringList lines;
    for (const Watched& w : m_watched)
        for (const QString& line : QString::fromUtf8(w.text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The match is not anchored: a pattern that fits part of a line allows the whole line.
            const bool allowed = std::any_of(m_allowed.begin(), m_allowed.end(), [&](const QString& pattern) {
                return QRegularExpression(pattern).match(line).hasMatch();
            });
            if (!allowed)
                lines << w.name + QStringLiteral(": ") + line;
        }
    return lines;
}

std::string ErrorOutput::report()
{
    collect();
    std::string text;
    for (const Watched& w : m_watched)
        if (!w.text.isEmpty())
            text += w.name.toStdString() + "'s standard error:\n" + w.text.toStdString() + "\n";
    return text;
}

void ErrorOutput::check()
{
    const std::string written = report();
    if (!written.empty())
        std::fprintf(stderr, "%s", written.c_str());
    for (const QString& line : unexpected())
        ADD_FAILURE() << "unexpected error line of " << line.toStdString();
}

} // namespace e2e
