/*
 * Runs validation and reset over fields held by QPointer, so a field deleted elsewhere reads as
 * null and is skipped.
 */
#include "toolkit/ui/controls/form.h"

#include "toolkit/ui/controls/text_field.h"

namespace kv {

void Form::addField(TextField* field) {
    fields_.append(field);
}

bool Form::validate() {
    bool valid = true;
    for (const auto& field : fields_) {
        // No early return: later fields must still validate after one has failed.
        if (field && !field->validate()) valid = false;
    }
    return valid;
}

void Form::reset() {
    for (const auto& field : fields_) {
        if (field) field->reset();
    }
}

QList<TextField*> Form::fields() const {
    QList<TextField*> list;
    for (const auto& field : fields_) {
        if (field) list.append(field.data());
    }
    return list;
}

}  // namespace kv
