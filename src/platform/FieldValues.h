#pragma once
// Values of one row of a result by field name. Field names are compared
// ignoring case, as Qt's own look-ups by name (QSqlRecord::indexOf,
// QSqlQuery::value) and the grid's do: the engines give a statement's
// unquoted names back in a case of their own (the file as the statement
// spells them, a server folded to lower case), so "ID", "id" and "Id" name
// one field on every engine.
//
//   FieldValues row;
//   for (int i = 0; i < rec.count(); ++i) row.insert(rec.fieldName(i), q.value(i));   // "id" from a server
//   row.value("ID");                                                                    // its value

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

template <class T>
class FieldMap {
public:
    FieldMap() = default;
    FieldMap(std::initializer_list<std::pair<QString, T>> values) {
        for (const auto& v : values) insert(v.first, v.second);
    }
    // From a map by name (totals handed over as a QVariantMap).
    FieldMap(const QMap<QString, T>& values) {  // NOLINT: converting on purpose
        for (auto it = values.cbegin(); it != values.cend(); ++it) insert(it.key(), it.value());
    }

    // A field of the same name (ignoring case) is replaced.
    void insert(const QString& field, const T& value) { values_.insert(key(field), value); }
    T value(const QString& field, const T& fallback = T()) const { return values_.value(key(field), fallback); }
    bool contains(const QString& field) const { return values_.contains(key(field)); }
    bool isEmpty() const { return values_.isEmpty(); }
    qsizetype size() const { return values_.size(); }

private:
    static QString key(const QString& field) { return field.toCaseFolded(); }
    QHash<QString, T> values_;
};

using FieldValues = FieldMap<QVariant>;
using FieldTexts = FieldMap<QString>;
