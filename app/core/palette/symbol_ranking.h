// Turning a classifier's scores into symbol names: class indices by score, best first, equal
// scores keeping the lower index, the first `limit` mapped to their names. Pure; any thread.
#pragma once

#include <QList>
#include <QStringList>

// Indices at or beyond the end of `classNames` give no name, so the result may be shorter than
// `limit`. A NaN score ranks below every number.
QStringList rankedClassNames(const QList<float>& logits, const QStringList& classNames, qsizetype limit);
