#pragma once

#include <QString>

namespace kv::media {

// `text` with the query and fragment of every URL in it removed: a signed URL's query is
// its credential, and error texts from the media stack quote the URLs they opened.
[[nodiscard]] QString withoutUrlQueries(const QString& text);

}  // namespace kv::media
