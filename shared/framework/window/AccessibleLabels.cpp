#include "window/AccessibleLabels_p.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "window/AccessibleFactory_p.h"

namespace {

// In pixels: how far a label may stand from the field it names.
constexpr int kMaxGapBeside = 30;
constexpr int kMaxGapAbove = 12;
constexpr int kTolerance = 2;

bool isField(const QWidget* w)
{
    return w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QAbstractButton*>(w)
        && !qobject_cast<const QLabel*>(w) && !qobject_cast<const QGroupBox*>(w) && w->accessibleName().isEmpty();
}

bool canLabel(const QLabel* label)
{
    return !label->buddy() && label->text().trimmed().endsWith(u':') && !label->text().contains(u'&');
}

// The gap between a label and the field it would name, or -1 when it does
// not stand before the field on its row or above it.
int gapBetween(const QRect& label, const QRect& field)
{
    const bool sameRow = label.top() <= field.bottom() && label.bottom() >= field.top();
    if (sameRow && label.right() <= field.left() + kTolerance) {
        const int gap = std::max(0, field.left() - label.right() - 1);
        return gap <= kMaxGapBeside ? gap : -1;
    }
    const bool sameColumn = label.left() <= field.right() && label.right() >= field.left();
    if (sameColumn && label.bottom() <= field.top() + kTolerance) {
        const int gap = std::max(0, field.top() - label.bottom() - 1);
        return gap <= kMaxGapAbove ? gap : -1;
    }
    return -1;
}

QString readable(const QString& caption)
{
    QString text = caption;
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.trimmed();
}

// The caption of a check box ending in a colon before the field, else of the
// group box around it; empty when neither.
QString captionNaming(const QWidget* dialog, const QWidget* field)
{
    int bestGap = -1;
    QString best;
    for (QObject* child : dialog->children()) {
        auto* box = qobject_cast<QCheckBox*>(child);
        if (!box || !readable(box->text()).endsWith(u':'))
            continue;
        const int gap = gapBetween(box->geometry(), field->geometry());
        if (gap >= 0 && (bestGap < 0 || gap < bestGap))
            bestGap = gap, best = readable(box->text());
    }
    if (!best.isEmpty())
        return best;
    for (QObject* child : dialog->children()) {
        auto* group = qobject_cast<QGroupBox*>(child);
        if (group && !readable(group->title()).isEmpty() && group->geometry().contains(field->geometry()))
            return readable(group->title());
    }
    return {};
}

} // namespace

namespace afx {

void labelFieldsByPosition(QWidget* dialog)
{
    installAccessibleFactory();
    std::vector<QLabel*> labels;
    std::vector<QWidget*> fields;
    for (QObject* child : dialog->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (canLabel(label))
                labels.push_back(label);
        } else if (isField(w)) {
            fields.push_back(w);
        }
    }
    for (QObject* child : dialog->children())
        if (auto* label = qobject_cast<QLabel*>(child); label && label->buddy())
            std::erase(fields, label->buddy());

    struct Pair {
        int gap;
        QLabel* label;
        QWidget* field;
    };
    std::vector<Pair> pairs;
    for (QLabel* label : labels)
        for (QWidget* field : fields)
            if (const int gap = gapBetween(label->geometry(), field->geometry()); gap >= 0)
                pairs.push_back({gap, label, field});
    // The closest pairs first; each label names one field, each field has one label.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.gap < b.gap; });
    std::vector<QWidget*> named;
    for (const Pair& p : pairs) {
        if (p.label->buddy() || std::find(named.begin(), named.end(), p.field) != named.end())
            continue;
        p.label->setBuddy(p.field);
        named.push_back(p.field);
    }

    for (QWidget* field : fields) {
        if (std::find(named.begin(), named.end(), field) != named.end())
            continue;
        const QString name = captionNaming(dialog, field);
        if (!name.isEmpty())
            field->setAccessibleName(name);
    }
}

} // namespace afx
