/*
 * Gives each new entry a fresh UUID written without braces, and tells by non-empty strings whether
 * it is filled in.
 */
#include "app/screens/admin/collection_upload/movie_upload_data.h"

#include <QUuid>

MovieUploadData MovieUploadData::create() {
    MovieUploadData entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return entry;
}

bool MovieUploadData::isComplete() const {
    return !title.isEmpty() && !posterPath.isEmpty() && !videoPath.isEmpty();
}
