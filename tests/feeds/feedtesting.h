#pragma once

#include <string>

#include <QByteArray>
#include <QString>

#include "feeds/feedstore.h"
#include "base/jsoncoding.h"

namespace brimtile::test {

// The stored JSON of a value with every date member removed, for comparing
// what a merge kept without depending on the clock.
inline Json withoutDates(Json json)
{
    if (json.is_object()) {
        json.erase("receivedAt");
        json.erase("since");
        for (auto &member : json)
            member = withoutDates(member);
    } else if (json.is_array()) {
        for (auto &element : json)
            element = withoutDates(element);
    }
    return json;
}

inline const FeedSource *findSource(const FeedStore &store, const QString &id)
{
    for (const FeedSource &source : store.sources()) {
        if (source.id == id)
            return &source;
    }
    return nullptr;
}

inline QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

} // namespace brimtile::test
