#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace kv {

class TextField;

// Groups fields so they validate and reset together.
class Form : public QObject {
    Q_OBJECT
public:
    explicit Form(QObject* parent = nullptr) : QObject(parent) {}

    void addField(TextField* field);
    // Validates every field (each shows its message); answers whether all are valid.
    bool validate();
    void reset();
    [[nodiscard]] QList<TextField*> fields() const;

private:
    QList<QPointer<TextField>> fields_;
};

}  // namespace kv
